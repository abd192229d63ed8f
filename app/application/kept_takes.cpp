/*
 * Works out which kept audio files still await a decision and where they would go, then imports or
 * deletes them. files() is the base of the rest: it filters the controller's list against the
 * queue and the disk at each call, so nothing is cached here. Adding runs in a fixed order:
 * headers first, then the grouping by destination, then one import per group.
 */
#include "app/application/kept_takes.h"

#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/application/operation_queue_runner.h"
#include "app/application/startup_purge.h"
#include "app/audio/wav_format.h"
#include "app/audio/wav_header_repair.h"
#include "app/core/app_logger.h"
#include "app/core/app_notices.h"
#include "app/core/pending_operation.h"

#include <QFile>
#include <QFileInfo>

namespace parlavox::application {

namespace {

// The take's own rate when it is the recorder's kind of file (16-bit mono PCM): its sizes
// can then be set from the samples on disk.
std::optional<int> recordedRate(const QString& path)
{
    // Only the first 64 KiB are parsed, with the full file size passed beside them. A file that
    // cannot be opened or parsed gives no rate, and addToReport then skips its header check but
    // still imports it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    try {
        const audio::WavInfo info = audio::parseWavHeader(file.read(65536), file.size());
        if (info.formatTag != audio::kWavFormatPcm || info.channels != 1 || info.bitsPerSample != 16)
            return std::nullopt;
        return int(info.sampleRate);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

KeptTakes::KeptTakes(AppState& state, AppController& controller, ImportFiles importFiles)
    : state_(state), controller_(controller), importFiles_(std::move(importFiles))
{
    for (const QString& path : takesLeftInAudioCache()) controller_.keepTakeFile(path);
}

void KeptTakes::announceLeftTakes(const QStringList& left, core::AppNotices& notices)
{
    if (left.isEmpty()) return;
    notices.push(core::AppNotice{
        leftTitleKey, leftDescriptionKey, core::AppNoticeTone::info, {{QStringLiteral("count"), int(left.size())}}});
}

QStringList KeptTakes::files() const
{
    // Queued paths and kept paths are both made absolute before they are compared, so two
    // spellings of one file match. Queue entries that are not a PendingTranscription fail the cast
    // and are passed over.
    QStringList queued;
    for (const core::PendingOperationPtr& operation : state_.operationQueue()) {
        if (const auto* take = dynamic_cast<const core::PendingTranscription*>(operation.get()))
            queued << QFileInfo(take->audioPath).absoluteFilePath();
    }
    QStringList files;
    for (const QString& path : controller_.keptTakeFiles()) {
        const QFileInfo file(path);
        if (file.isFile() && !queued.contains(file.absoluteFilePath())) files << path;
    }
    return files;
}

QList<KeptTakes::Destination> KeptTakes::destinations() const
{
    const auto& selected = state_.selectedReport().value();
    const core::ReportPtr fallback = selected && *selected ? *selected : nullptr;
    QList<Destination> destinations;
    // Groups by report and by ownReport together. With report 1 selected, takes A (report 1), B
    // (no report) and C (report 1) give two groups: report 1 as own with A and C, and report 1 as
    // fallback with B. The returned reference must be used at once, as a later append can move the
    // elements.
    const auto into = [&destinations](const core::ReportPtr& report, bool ownReport) -> Destination& {
        for (Destination& destination : destinations) {
            if (destination.report == report && destination.ownReport == ownReport) return destination;
        }
        destinations.append(Destination{report, ownReport, {}});
        return destinations.last();
    };
    for (const QString& path : files()) {
        const std::optional<QString> reportId = controller_.keptTakeReportId(path);
        const core::ReportPtr own = reportId ? state_.findReport(*reportId) : nullptr;
        into(own ? own : fallback, own != nullptr).files << path;
    }
    return destinations;
}

QList<audio::KeptImport> KeptTakes::imports() const
{
    QList<audio::KeptImport> imports;
    for (const QString& path : files()) {
        if (std::optional<audio::KeptImport> kept = audio::keptImportOf(path)) imports << *kept;
    }
    return imports;
}

bool KeptTakes::concerns(const core::AppNotice& notice) const
{
    const QStringList keys{leftTitleKey, AppController::takeNotQueuedTitleKey, OperationQueueRunner::failureTitleKey};
    return keys.contains(notice.titleKey) && !files().isEmpty();
}

QCoro::Task<> KeptTakes::addToReport(QString language, QString newReportTitle)
{
    const QStringList takes = files();
    if (takes.isEmpty() || !importFiles_) co_return;
    for (const QString& path : takes) {
        // Made again from its file: the part staged before the cut stays as it was until then.
        const std::optional<audio::KeptImport> kept = audio::keptImportOf(path);
        if (kept && kept->convertedAgain) continue;
        const std::optional<int> rate = recordedRate(path);
        if (!rate) continue;
        auto repairing = audio::checkRecordingHeader(path, std::nullopt, *rate);
        co_await repairing;
    }
    // Decided before a new report is made: making it selects it.
    QList<Destination> destinations = this->destinations();
    for (Destination& destination : destinations) {
        // At most one destination lacks a report: that happens only when nothing is selected, and
        // then every take without a report of its own shares the same null fallback. So one call
        // makes at most one new report.
        if (!destination.report) {
            auto creating = controller_.createReport(newReportTitle);
            destination.report = co_await creating;
        }
        auto importing = importFiles_(destination.files, language, destination.report);
        co_await importing;
    }
}

void KeptTakes::discard()
{
    for (const QString& path : files()) {
        // A file that cannot be removed keeps its import record as well, so imports() can still
        // describe it, and the loop goes on with the next file.
        if (!QFile::remove(path)) {
            core::AppLogger::instance().warning(QStringLiteral("Could not discard a kept take: ") + path);
            continue;
        }
        audio::removeImportSourceRecord(path);
    }
}

} // namespace parlavox::application
