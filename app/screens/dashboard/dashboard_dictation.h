#pragma once

#include "app/core/report.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace parlavox::screens {

// What the editor asks of the dictation workflow: start, pause or resume a take (answering an
// error key or none), stop it and queue its transcription, drop it, and import audio files
// into a report (posting a notice for each file that could not be queued).
struct DashboardDictation {
    std::function<QCoro::Task<std::optional<QString>>(QString language)> toggle;
    std::function<QCoro::Task<>(QString language)> stopAndTranscribe;
    std::function<QCoro::Task<>()> cancel;
    std::function<QCoro::Task<>(QStringList paths, QString language, core::ReportPtr report)> importAudioFiles;
};

} // namespace parlavox::screens
