#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace parlavox::screens {

// What the editor asks of the dictation workflow: start, pause or resume a take (answering an
// error key or none), stop it and queue its transcription, or drop it.
struct DashboardDictation {
    std::function<QCoro::Task<std::optional<QString>>(QString language)> toggle;
    std::function<QCoro::Task<>(QString language)> stopAndTranscribe;
    std::function<QCoro::Task<>()> cancel;
};

} // namespace parlavox::screens
