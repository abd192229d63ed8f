#pragma once

#include "app/core/report.h"
#include "app/storage/report_repository.h"

#include <QString>

#include <QCoroTask>

#include <functional>

namespace parlavox::storage {

// Saves a new take with its audio: reads the WAV (up to the size cap), sets the take's audio
// state from what was read (stored, oversize or missing), then writes the report, the take
// and, when bytes were read, its recording in one transaction. Completes when that transaction
// is committed; its failure reaches the caller.
QCoro::Task<> storeTakeAudio(ReportRepository& repository, QString wavPath, core::ReportPtr report,
    core::TranscriptionPtr take);

// storeTakeAudio bound to a repository, as ReportService takes it.
using StoreTakeAudio = std::function<QCoro::Task<>(QString wavPath, core::ReportPtr report,
    core::TranscriptionPtr take)>;
StoreTakeAudio takeAudioStore(ReportRepository& repository);

} // namespace parlavox::storage
