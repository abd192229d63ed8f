/*
 * Saves one take's audio as a WAV file, or a whole report as a zip archive. Both exports settle
 * the destination path, read audio through the injected reader, and hand the finished bytes to a
 * worker that does the blocking write. The lambdas given to the worker capture by value, so it
 * shares no mutable state with the coroutine.
 */
#include "app/export/report_service_adapter.h"

#include "app/core/app_error.h"
#include "app/core/app_logger.h"
#include "app/core/async.h"
#include "app/export/export_names.h"
#include "app/export/zip_archive_writer.h"

#include <QFileInfo>

namespace parlavox::exporting {

ReportServiceAdapter::ReportServiceAdapter(TakeAudioReader readTakeAudio, QThreadPool* pool)
    : readTakeAudio_(std::move(readTakeAudio)), pool_(pool)
{}

QString ReportServiceAdapter::destinationFor(const QString& chosenPath, const QString& extension)
{
    const QString target = ensureExtension(chosenPath, extension);
    // Only a name changed here is checked: "notes" becomes "notes.zip" and throws if that exists,
    // while a chosen "notes.ZIP" is returned as it is and may be replaced.
    if (target != chosenPath && QFileInfo::exists(target)) {
        throw ExportException(("Not replacing " + target + ": it is not the file that was chosen").toStdString());
    }
    return target;
}

QCoro::Task<bool> ReportServiceAdapter::writeTakeAudio(QString path, core::TranscriptionPtr take)
{
    auto reading = readTakeAudio_(take->id);
    const std::optional<QByteArray> audio = co_await reading;
    // A take without audio ends here, before the destination is checked, so it gives false and not
    // an exception even when the target exists.
    if (!audio || audio->isEmpty()) co_return false;
    const QString target = destinationFor(path, QStringLiteral("wav"));
    const QByteArray bytes = *audio;
    auto writing = core::runOnWorker(pool_, [target, bytes] { writeFileAtomically(target, bytes); });
    co_await writing;
    co_return true;
}

QCoro::Task<ExportArchiveSummary> ReportServiceAdapter::writeReportArchive(QString path, core::ReportPtr report)
{
    ExportArchiveSummary summary;
    // Carries the exception out of the catch block, so it can be logged and then rethrown with its
    // own type.
    std::exception_ptr failure;
    try {
        // Inside the try, so a refused destination is logged too, and before the loop, so no audio
        // is read for it.
        const QString target = destinationFor(path, QStringLiteral("zip"));
        // A copy: the report may change while its audio is read.
        const QList<core::TranscriptionPtr> takes = report->transcriptions;
        // Both texts are taken before the first co_await, like the list of takes.
        const QString text = reportText(*report);
        const QString laidOut = report->llmContent.trimmed();
        QList<ZipEntry> entries;
        for (int j = 0; j < takes.size(); ++j) {
            // Numbers follow the position among all takes, not the files written: with three takes
            // and no audio for the second, the archive holds audio_01 and audio_03, and
            // transcript_02 still belongs to the second take.
            const QString number = takeNumber(j, int(takes.size()));
            auto reading = readTakeAudio_(takes[j]->id);
            const std::optional<QByteArray> audio = co_await reading;
            if (!audio || audio->isEmpty()) {
                ++summary.missing;
            } else {
                entries.append({QStringLiteral("audio_%1.wav").arg(number), *audio});
                ++summary.written;
            }
            const QString transcript = takes[j]->content.trimmed();
            if (!transcript.isEmpty()) {
                entries.append({QStringLiteral("transcript_%1.txt").arg(number), transcript.toUtf8()});
            }
        }
        entries.append({QStringLiteral("report.txt"), text.toUtf8()});
        if (!laidOut.isEmpty()) entries.append({QStringLiteral("report_formatted.txt"), laidOut.toUtf8()});
        auto writing = core::runOnWorker(pool_, [target, entries] { writeZipArchive(target, entries); });
        co_await writing;
        co_return summary;
    } catch (...) {
        failure = std::current_exception();
    }
    // The writer removed its temporary file; the destination was never touched.
    core::AppLogger::instance().error(QStringLiteral("Could not write the report archive: ")
                                      + core::failureText(failure));
    std::rethrow_exception(failure);
}

} // namespace parlavox::exporting
