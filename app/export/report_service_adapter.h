#pragma once

#include "app/core/report.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <optional>
#include <stdexcept>

namespace parlavox::exporting {

// What an archive holds: takes whose audio went in, takes without stored audio.
struct ExportArchiveSummary {
    int written = 0;
    int missing = 0;
    bool operator==(const ExportArchiveSummary&) const = default;
};

// An export that could not be written (the message says why; no file is left behind).
// `fullFolder` is the destination folder when its disk had no room left for it.
class ExportException : public std::runtime_error {
public:
    explicit ExportException(const std::string& message, std::optional<QString> fullFolder = std::nullopt)
        : std::runtime_error(message), fullFolder_(std::move(fullFolder))
    {}

    const std::optional<QString>& fullFolder() const { return fullFolder_; }

private:
    std::optional<QString> fullFolder_;
};

// The two exports of a report: one take's stored WAV, and the zip archive of the report.
// Both write a temporary file beside the destination and rename it into place; a path that
// gets its extension added here never replaces an existing file (the user chose another).
// The audio is read one take at a time on the UI thread; files are written on a worker.
class ReportServiceAdapter {
public:
    // A take's stored audio: none (or empty) when it has none or it cannot be read.
    using TakeAudioReader = std::function<QCoro::Task<std::optional<QByteArray>>(QString takeId)>;

    explicit ReportServiceAdapter(TakeAudioReader readTakeAudio, QThreadPool* pool = QThreadPool::globalInstance());

    // True when a file was written; false when the take has no stored audio. Throws
    // ExportException when the file cannot be written.
    QCoro::Task<bool> writeTakeAudio(QString path, core::TranscriptionPtr take);

    // Writes the archive; on failure logs, removes what was written and throws ExportException.
    QCoro::Task<ExportArchiveSummary> writeReportArchive(QString path, core::ReportPtr report);

    // The destination of a chosen path: with the extension; throws ExportException when the
    // extension had to be added and a file of that name exists.
    static QString destinationFor(const QString& chosenPath, const QString& extension);

private:
    TakeAudioReader readTakeAudio_;
    QThreadPool* pool_;
};

} // namespace parlavox::exporting
