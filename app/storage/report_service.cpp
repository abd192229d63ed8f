#include "app/storage/report_service.h"

#include "app/core/app_error.h"
#include "app/core/app_logger.h"
#include "app/core/file_logging.h"

namespace parlavox::storage {

using core::AppLogger;
using core::ReportPtr;
using core::TranscriptionPtr;

ReportService::ReportService(ReportRepository& repository, core::AppNotices* notices,
    StoreTakeAudio storeTakeAudio, QObject* parent)
    : QObject(parent), repository_(repository), notices_(notices),
      storeTakeAudio_(std::move(storeTakeAudio))
{
}

ReportService::~ReportService()
{
    dispose();
}

void ReportService::dispose()
{
    if (flushTimer_) {
        flushTimer_->stop();
        flushTimer_->deleteLater();
        flushTimer_ = nullptr;
    }
    ReactiveController::dispose();
}

bool ReportService::isDeleted(const ReportPtr& report) const
{
    return deletedReports_.contains(report->id);
}

void ReportService::noteFailure()
{
    if (failing_) return;
    failing_ = true;
    if (notices_) notices_->pushError(failureTitleKey, failureDescriptionKey);
}

void ReportService::keepReport(const ReportPtr& report)
{
    if (!isDeleted(report)) dirtyReports_.putIfAbsent(report->id, report);
}

void ReportService::keepTake(const ReportPtr& report, const TranscriptionPtr& take)
{
    if (isDeleted(report) || deletedTakes_.contains(take->id)) return;
    pendingTakes_.putIfAbsent(take->id, PendingTakeWrite{report, take});
}

QCoro::Task<bool> ReportService::runPersistence(QString name, QCoro::Task<> write)
{
    try {
        co_await std::move(write);
        failing_ = false;
        co_return true;
    } catch (...) {
        const QString error = core::failureText(std::current_exception());
        AppLogger::instance().error(QStringLiteral("Report persistence failed during ") + name
            + QStringLiteral(": ") + error + QStringLiteral("\n") + core::currentStackTrace());
    }
    noteFailure();
    co_return false;
}

QCoro::Task<> ReportService::save(ReportPtr report)
{
    dirtyReports_.remove(report->id);
    if (isDeleted(report)) co_return;
    auto write = repository_.saveReport(report);
    auto persisted = runPersistence(QStringLiteral("save"), std::move(write));
    const bool ok = co_await std::move(persisted);
    if (!ok) keepReport(report);
}

QCoro::Task<> ReportService::create(ReportPtr report)
{
    deletedReports_.remove(report->id);
    auto write = repository_.saveReport(report);
    auto persisted = runPersistence(QStringLiteral("create"), std::move(write));
    const bool ok = co_await std::move(persisted);
    if (!ok) keepReport(report);
}

QCoro::Task<> ReportService::saveTranscription(QString wavPath, ReportPtr report, TranscriptionPtr take)
{
    dirtyReports_.remove(report->id);
    if (isDeleted(report)) co_return;
    auto write = storeTakeAudio_
        ? storeTakeAudio_(wavPath, report, take)
        : repository_.saveTranscription(std::nullopt, report, take);
    auto persisted = runPersistence(QStringLiteral("saveTranscription"), std::move(write));
    const bool ok = co_await std::move(persisted);
    // The text is written again by the next flush; the audio stays in its file until then.
    if (!ok) keepTake(report, take);
}

QCoro::Task<> ReportService::saveTranscriptionText(ReportPtr report, TranscriptionPtr take)
{
    dirtyReports_.remove(report->id);
    pendingTakes_.remove(take->id);
    if (isDeleted(report) || deletedTakes_.contains(take->id)) co_return;
    auto write = repository_.saveTranscriptionText(report, take);
    auto persisted = runPersistence(QStringLiteral("saveTranscriptionText"), std::move(write));
    const bool ok = co_await std::move(persisted);
    if (!ok) keepTake(report, take);
}

QCoro::Task<> ReportService::deleteTranscription(ReportPtr report, QString takeId)
{
    dirtyReports_.remove(report->id);
    pendingTakes_.remove(takeId);
    deletedTakes_.insert(takeId);
    if (isDeleted(report)) co_return;
    auto write = repository_.deleteTranscription(report, takeId);
    auto persisted = runPersistence(QStringLiteral("deleteTranscription"), std::move(write));
    const bool ok = co_await std::move(persisted);
    if (!ok) keepReport(report);
}

QCoro::Task<> ReportService::deleteReport(QString reportId)
{
    dirtyReports_.remove(reportId);
    pendingTakes_.removeIf([&](const PendingTakeWrite& w) { return w.report->id == reportId; });
    deletedReports_.insert(reportId);
    auto write = repository_.deleteReport(reportId);
    auto persisted = runPersistence(QStringLiteral("delete"), std::move(write));
    co_await std::move(persisted);
}

QCoro::Task<> ReportService::deleteEverything()
{
    if (flushTimer_) flushTimer_->stop();
    for (const ReportPtr& report : dirtyReports_.takeAll()) deletedReports_.insert(report->id);
    for (const PendingTakeWrite& w : pendingTakes_.takeAll()) deletedReports_.insert(w.report->id);
    auto write = repository_.deleteAllReports();
    auto persisted = runPersistence(QStringLiteral("deleteEverything"), std::move(write));
    co_await std::move(persisted);
}

QCoro::Task<> ReportService::flush()
{
    if (flushTimer_) flushTimer_->stop();
    if (!pendingTakes_.isEmpty()) {
        const QList<PendingTakeWrite> takes = pendingTakes_.takeAll();
        for (const PendingTakeWrite& w : takes) {
            // A delete may have come while an earlier write of this flush ran.
            if (isDeleted(w.report) || deletedTakes_.contains(w.take->id)) continue;
            auto write = repository_.saveTranscriptionText(w.report, w.take);
            auto persisted = runPersistence(QStringLiteral("flushTranscription"), std::move(write));
            if (!co_await std::move(persisted))
                keepTake(w.report, w.take);
        }
    }
    if (!dirtyReports_.isEmpty()) {
        QList<ReportPtr> reports;
        for (const ReportPtr& report : dirtyReports_.takeAll()) {
            if (!isDeleted(report)) reports.append(report);
        }
        if (!reports.isEmpty()) {
            auto write = repository_.saveReportsBatch(reports);
            auto persisted = runPersistence(QStringLiteral("flush"), std::move(write));
            if (!co_await std::move(persisted)) {
                for (const ReportPtr& report : reports) keepReport(report);
            }
        }
    }
}

QCoro::Task<QList<ReportPtr>> ReportService::loadAll()
{
    try {
        auto load = repository_.loadAll();
        QList<ReportPtr> reports = co_await std::move(load);
        co_return reports;
    } catch (...) {
        const core::AppError error = core::toAppError(std::current_exception());
        AppLogger::instance().error(QStringLiteral("Could not load stored reports: ")
            + error.error().value_or(error.code()) + QStringLiteral("\n") + core::currentStackTrace());
        // The screens show the notice; an empty list alone would look like no reports.
        if (notices_) notices_->pushError(loadFailureTitleKey, error.code());
    }
    co_return QList<ReportPtr>();
}

void ReportService::restartTimer()
{
    if (!flushTimer_) {
        flushTimer_ = new QTimer(this);
        flushTimer_->setSingleShot(true);
        flushTimer_->setInterval(flushDelayMs);
        connect(flushTimer_, &QTimer::timeout, this, [this] {
            // Not awaited: the flush completes on its own.
            [](ReportService* self) -> QCoro::Task<> { co_await self->flush(); }(this);
        });
    }
    flushTimer_->start();
}

void ReportService::scheduleReportWrite(ReportPtr report)
{
    dirtyReports_.put(report->id, report);
    restartTimer();
}

void ReportService::scheduleTranscriptionWrite(ReportPtr report, TranscriptionPtr take)
{
    deletedTakes_.remove(take->id);
    pendingTakes_.put(take->id, PendingTakeWrite{report, take});
    restartTimer();
}

} // namespace parlavox::storage
