/*
 * Turns edits and deletions of reports and takes into repository writes, and keeps writes that
 * failed in maps keyed by id for a later flush. Scheduling an edit fills a map and restarts the
 * debounce timer; the timer starts flush(), which repeats writePending() and writesSettled() until
 * no new edit has come in. Single writes go through runPersistence(), which counts them as in
 * flight and turns an exception into false plus a failure reason. The sets of deleted ids and
 * stopped_ are checked again after a co_await, because other calls can run while a write is
 * suspended. The maps, sets and counters have no lock, so calls must come from one thread.
 */
#include "app/storage/report_service.h"

#include "app/audio/staged_recording.h"
#include "app/core/async.h"
#include "app/core/app_error.h"
#include "app/core/app_logger.h"
#include "app/core/file_logging.h"
#include "app/storage/sqlite_error.h"

#include <QCoroFuture>

namespace parlavox::storage {

using core::AppLogger;
using core::ReportPtr;
using core::TranscriptionPtr;

// Counts a write (or a whole flush) as in flight for as long as it lives.
class ReportService::InFlight {
public:
    // Tied to scope, so the count also drops when a coroutine leaves by an exception or an early
    // co_return.
    explicit InFlight(ReportService& service) : service_(service) { service_.writeStarted(); }
    ~InFlight() { service_.writeEnded(); }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    ReportService& service_;
};

ReportService::ReportService(ReportRepository& repository, core::AppNotices* notices, StoreTakeAudio storeTakeAudio,
                             std::unique_ptr<DebounceTimer> flushTimer, QObject* parent)
    : QObject(parent), repository_(repository), notices_(notices), storeTakeAudio_(std::move(storeTakeAudio)),
      flushTimer_(flushTimer ? std::move(flushTimer) : std::make_unique<QtDebounceTimer>(flushDelay))
{
    // An unset function is refused at construction, so it cannot surface later as a take that
    // fails to save.
    if (!storeTakeAudio_) {
        throw core::ArgumentError("ReportService needs storeTakeAudio to save takes with their audio");
    }
    flushTimer_->setAction([this] {
        // Not awaited: the flush completes on its own.
        core::startDetached(flush(), QStringLiteral("Flushing the reports"));
    });
}

ReportService::~ReportService()
{
    dispose();
}

// Pending entries stay in their maps, so a flush() called after this still writes them, unlike
// after discardPendingAndStop().
void ReportService::dispose()
{
    flushTimer_->cancel();
    ReactiveController::dispose();
}

// A write already handed to the repository is not cancelled; await writesSettled() to know that it
// has ended. If it fails, stopped_ makes keepReport() and keepTake() drop it.
void ReportService::discardPendingAndStop()
{
    stopped_ = true;
    flushTimer_->cancel();
    dirtyReports_.clear();
    pendingTakes_.clear();
    pendingDeletions_.clear();
    // This forgets the paths and leaves the staged files on disk, so read unstoredAudioFiles()
    // before the call if they are needed.
    unstoredAudio_.clear();
}

void ReportService::writeStarted()
{
    ++inFlight_;
}

void ReportService::writeEnded()
{
    // Counts nest: a flush holds 1 and its current write makes it 2, so the end of that write
    // returns here and the waiters go on waiting for the flush.
    if (--inFlight_ > 0) return;
    // Taken out of the member first, so a waiter that registers from now on waits for the next
    // drop to zero.
    const auto waiters = std::move(settledWaiters_);
    settledWaiters_.clear();
    for (const auto& waiter : waiters) waiter->finish();
}

// A coroutine that holds an InFlight must not await this: its own count would keep the loop
// waiting.
QCoro::Task<> ReportService::writesSettled()
{
    // A waiter resumes from the event loop: by then another write may have started.
    while (inFlight_ > 0) {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        // The future has to be taken before the promise moves into the list, which leaves the
        // local pointer null.
        QFuture<void> settled = promise->future();
        settledWaiters_.push_back(std::move(promise));
        co_await settled;
    }
}

bool ReportService::isDeleted(const ReportPtr& report) const
{
    return deletedReports_.contains(report->id);
}

std::optional<QString> ReportService::writeFailure() const
{
    if (!failing_) return std::nullopt;
    return failureReason_;
}

void ReportService::noteFailure(const QString& reason)
{
    if (failing_ && failureReason_ == reason) return;
    failing_ = true;
    failureReason_ = reason;
    // Emitted after both fields are set, so a slot that calls writeFailure() reads the new reason.
    emit writeFailureChanged();
}

void ReportService::noteSuccess()
{
    if (!failing_) return;
    failing_ = false;
    failureReason_.clear();
    emit writeFailureChanged();
}

// A newer edit may have been scheduled while the failed write ran. If version B is pending when
// the write of version A fails, putIfAbsent leaves B in place.
void ReportService::keepReport(const ReportPtr& report)
{
    if (!isDeleted(report) && !stopped_) dirtyReports_.putIfAbsent(report->id, report);
}

// Like keepReport(), this leaves scheduled_ and the timer alone. Otherwise flush() would take the
// kept write for a new edit and repeat it for as long as it fails.
void ReportService::keepTake(const ReportPtr& report, const TranscriptionPtr& take)
{
    if (isDeleted(report) || deletedTakes_.contains(take->id) || stopped_) return;
    pendingTakes_.putIfAbsent(take->id, PendingTakeWrite{report, take});
}

void ReportService::forgetTake(const QString& takeId)
{
    pendingTakes_.remove(takeId);
    unstoredAudio_.remove(takeId);
}

QCoro::Task<bool> ReportService::runPersistence(QString name, QCoro::Task<> write)
{
    // QCoro tasks start at once, so the write is counted before the caller first suspends and
    // writesSettled() cannot miss it.
    InFlight counted(*this);
    QString reason = failureDescriptionKey;
    try {
        co_await std::move(write);
        noteSuccess();
        co_return true;
    } catch (const std::exception& e) {
        if (isDiskFullError(e)) reason = diskFullDescriptionKey;
        AppLogger::instance().error(QStringLiteral("Report persistence failed during ") + name + QStringLiteral(": ")
                                    + core::failureText(e) + QStringLiteral("\n") + core::currentStackTrace());
    } catch (...) {
        AppLogger::instance().error(QStringLiteral("Report persistence failed during ") + name + QStringLiteral(": ")
                                    + core::failureText(std::current_exception()) + QStringLiteral("\n")
                                    + core::currentStackTrace());
    }
    // Runs while the write still counts as in flight, so the reason is up to date when
    // writesSettled() completes.
    noteFailure(reason);
    co_return false;
}

QCoro::Task<bool> ReportService::storeTakeWithAudio(QString name, ReportPtr report, TranscriptionPtr take)
{
    const QString wavPath = unstoredAudio_.value(take->id);
    auto write = storeTakeAudio_(wavPath, report, take);
    auto persisted = runPersistence(name, std::move(write));
    const bool ok = co_await std::move(persisted);
    // Another saveTranscription() may have replaced the path during the write. If a.wav was
    // committed but the take now maps to b.wav, the entry stays, because b.wav is still to be
    // stored.
    if (ok && unstoredAudio_.value(take->id) == wavPath) {
        unstoredAudio_.remove(take->id);
        // Committed: the database holds the audio now, the staged copy can go.
        audio::removeStagedRecording(wavPath);
    }
    co_return ok;
}

QCoro::Task<> ReportService::save(ReportPtr report)
{
    // This write carries the report, so a pending one would be redundant. It is removed before the
    // co_await, so an edit scheduled during the write stays pending.
    dirtyReports_.remove(report->id);
    if (isDeleted(report) || stopped_) co_return;
    auto write = repository_.saveReport(report);
    auto persisted = runPersistence(QStringLiteral("save"), std::move(write));
    const bool ok = co_await std::move(persisted);
    if (!ok) keepReport(report);
}

QCoro::Task<> ReportService::create(ReportPtr report)
{
    if (stopped_) co_return;
    // Lets a report whose id was deleted earlier be stored again; otherwise later saves and the
    // retry in keepReport() would ignore it.
    deletedReports_.remove(report->id);
    auto write = repository_.saveReport(report);
    auto persisted = runPersistence(QStringLiteral("create"), std::move(write));
    const bool ok = co_await std::move(persisted);
    if (!ok) keepReport(report);
}

QCoro::Task<> ReportService::saveTranscription(QString wavPath, ReportPtr report, TranscriptionPtr take)
{
    dirtyReports_.remove(report->id);
    if (isDeleted(report) || stopped_) co_return;
    // Recorded before the write starts, so a text edit that arrives meanwhile, or a retry, finds
    // the path and goes out with the audio.
    unstoredAudio_.insert(take->id, wavPath);
    auto write = storeTakeWithAudio(QStringLiteral("saveTranscription"), report, take);
    const bool ok = co_await std::move(write);
    // Written again, with its audio, by the next flush.
    if (!ok) keepTake(report, take);
}

QCoro::Task<> ReportService::saveTranscriptionText(ReportPtr report, TranscriptionPtr take)
{
    dirtyReports_.remove(report->id);
    pendingTakes_.remove(take->id);
    if (isDeleted(report) || deletedTakes_.contains(take->id) || stopped_) co_return;
    bool ok = false;
    // A path still listed here means the audio is not known to be committed, so the text goes
    // through the store that writes both.
    if (unstoredAudio_.contains(take->id)) {
        auto write = storeTakeWithAudio(QStringLiteral("saveTranscriptionText"), report, take);
        ok = co_await std::move(write);
    } else {
        auto write = repository_.saveTranscriptionText(report, take);
        auto persisted = runPersistence(QStringLiteral("saveTranscriptionText"), std::move(write));
        ok = co_await std::move(persisted);
    }
    if (!ok) keepTake(report, take);
}

QCoro::Task<std::optional<QByteArray>> ReportService::readTakeAudio(QString takeId)
{
    try {
        // Reads bypass runPersistence(): they are not counted in flight and do not change
        // writeFailure().
        auto reading = repository_.readRecordingAudio(takeId);
        co_return co_await reading;
    } catch (...) {
        AppLogger::instance().warning(QStringLiteral("Could not read stored audio: ")
                                      + core::failureText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<> ReportService::deleteTranscription(ReportPtr report, QString takeId)
{
    dirtyReports_.remove(report->id);
    forgetTake(takeId);
    // Marked before the first suspension, so a save of this take that is already running and then
    // fails is not kept by keepTake().
    deletedTakes_.insert(takeId);
    if (isDeleted(report)) co_return;
    pendingDeletions_.remove(takeId);
    auto write = repository_.deleteTranscription(report, takeId);
    auto persisted = runPersistence(QStringLiteral("deleteTranscription"), std::move(write));
    const bool ok = co_await std::move(persisted);
    // Deleted again by the next flush: a take row left behind would come back at the next start.
    if (!ok && !isDeleted(report) && !stopped_) pendingDeletions_.put(takeId, report);
}

QCoro::Task<> ReportService::deleteReport(QString reportId)
{
    dirtyReports_.remove(reportId);
    // Removing entries from inside the walk is possible because removeIf() iterates over a copy of
    // the keys. The predicate also drops the audio path of each take it matches.
    pendingTakes_.removeIf([&](const PendingTakeWrite& w) {
        if (w.report->id != reportId) return false;
        unstoredAudio_.remove(w.take->id);
        return true;
    });
    pendingDeletions_.removeIf([&](const ReportPtr& report) { return report->id == reportId; });
    // Set before the write, so a save of this report that fails during the deletion is not queued
    // again.
    deletedReports_.insert(reportId);
    auto write = repository_.deleteReport(reportId);
    auto persisted = runPersistence(QStringLiteral("delete"), std::move(write));
    co_await std::move(persisted);
}

QCoro::Task<> ReportService::deleteEverything()
{
    flushTimer_->cancel();
    // takeAll() empties the map while the ids are marked deleted, so a late save of one of these
    // reports is dropped.
    for (const ReportPtr& report : dirtyReports_.takeAll()) deletedReports_.insert(report->id);
    for (const PendingTakeWrite& w : pendingTakes_.takeAll()) deletedReports_.insert(w.report->id);
    pendingDeletions_.clear();
    unstoredAudio_.clear();
    auto write = repository_.deleteAllReports();
    auto persisted = runPersistence(QStringLiteral("deleteEverything"), std::move(write));
    co_await std::move(persisted);
}

QCoro::Task<> ReportService::flush()
{
    flushTimer_->cancel();
    for (;;) {
        // Tells new edits from kept failures. With seen at 5, an edit during the write makes
        // scheduled_ 6 and the loop runs again; a failed write leaves it at 5 and the loop ends.
        const quint64 seen = scheduled_;
        auto writing = writePending();
        co_await std::move(writing);
        auto settling = writesSettled();
        co_await std::move(settling);
        // Edits scheduled meanwhile are written too; writes kept after a failure are not
        // tried again before the next flush.
        if (stopped_ || scheduled_ == seen || pendingWriteCount() == 0) break;
    }
}

QCoro::Task<> ReportService::writePending()
{
    if (stopped_) co_return;
    // Holds the count for the whole pass. Without it the count could reach zero between two single
    // writes and release the waiters too early.
    InFlight counted(*this);
    QList<PendingTakeWrite> withAudio;
    QList<PendingTakeWrite> takes;
    // The map is emptied up front, so edits made during the awaits below become new entries and
    // are not mixed with this pass.
    for (const PendingTakeWrite& w : pendingTakes_.takeAll()) {
        if (isDeleted(w.report) || deletedTakes_.contains(w.take->id)) continue;
        (unstoredAudio_.contains(w.take->id) ? withAudio : takes).append(w);
    }
    // Take deletions that failed before run first, one by one, so that no edit below can
    // write a deleted take's report without it.
    const QStringList deletions = pendingDeletions_.keys();
    for (const QString& takeId : deletions) {
        // The keys are a copy, so another call may have removed this entry during an earlier
        // await; value() then gives a null report, which is skipped.
        const ReportPtr report = pendingDeletions_.value(takeId);
        pendingDeletions_.remove(takeId);
        if (!report || isDeleted(report) || stopped_) continue;
        auto write = repository_.deleteTranscription(report, takeId);
        auto persisted = runPersistence(QStringLiteral("deleteTranscription"), std::move(write));
        if (!co_await std::move(persisted) && !isDeleted(report) && !stopped_) pendingDeletions_.put(takeId, report);
    }
    QList<ReportPtr> reports;
    // Taken after the deletions have run, so report edits that came in meanwhile join this pass.
    for (const ReportPtr& report : dirtyReports_.takeAll()) {
        if (!isDeleted(report)) reports.append(report);
    }
    // Takes whose first save failed go again with their audio, one by one.
    for (const PendingTakeWrite& w : std::as_const(withAudio)) {
        if (isDeleted(w.report) || deletedTakes_.contains(w.take->id) || stopped_) continue;
        auto write = storeTakeWithAudio(QStringLiteral("flushTranscription"), w.report, w.take);
        if (!co_await std::move(write)) keepTake(w.report, w.take);
    }
    // An empty batch would reach noteSuccess() and clear a reported failure although nothing was
    // written.
    if (takes.isEmpty() && reports.isEmpty()) co_return;
    // Everything in one transaction; when that fails, each write on its own, so that one bad
    // row does not hold back the others and each failure is logged with its operation.
    try {
        // Awaited without runPersistence(), so a failed batch sets no failure reason by itself;
        // the single writes below decide that.
        auto batch = repository_.saveEdits(takes, reports);
        co_await std::move(batch);
        noteSuccess();
        co_return;
    } catch (...) {
    }
    // With three takes of which one cannot be written, the other two are stored here and that one
    // goes back to pendingTakes_.
    for (const PendingTakeWrite& w : std::as_const(takes)) {
        // A delete may have come while an earlier write of this flush ran.
        if (isDeleted(w.report) || deletedTakes_.contains(w.take->id) || stopped_) continue;
        auto write = repository_.saveTranscriptionText(w.report, w.take);
        auto persisted = runPersistence(QStringLiteral("flushTranscription"), std::move(write));
        if (!co_await std::move(persisted)) keepTake(w.report, w.take);
    }
    QList<ReportPtr> remaining;
    for (const ReportPtr& report : std::as_const(reports)) {
        if (!isDeleted(report)) remaining.append(report);
    }
    if (remaining.isEmpty() || stopped_) co_return;
    // The reports go in one call, so a failure here keeps all the remaining ones for the next
    // flush.
    auto write = repository_.saveReportsBatch(remaining);
    auto persisted = runPersistence(QStringLiteral("flush"), std::move(write));
    if (!co_await std::move(persisted)) {
        for (const ReportPtr& report : std::as_const(remaining)) keepReport(report);
    }
}

QCoro::Task<QList<ReportPtr>> ReportService::loadAll(FirstScreen firstScreen)
{
    try {
        if (!firstScreen) {
            auto load = repository_.loadAll();
            QList<ReportPtr> reports = co_await std::move(load);
            co_return reports;
        }
        auto loadRows = repository_.loadReportRows();
        QList<ReportPtr> reports = co_await std::move(loadRows);
        // Runs inside the try block, so an exception from the callback is also handled as a failed
        // load.
        firstScreen(reports);
        if (reports.isEmpty()) co_return reports;
        auto loadTakes = repository_.loadTakesByReport();
        const QHash<QString, QList<TranscriptionPtr>> takes = co_await std::move(loadTakes);
        for (const ReportPtr& report : std::as_const(reports)) {
            // A take added since the first screen comes after the stored ones.
            report->transcriptions = takes.value(report->id) + report->transcriptions;
        }
        co_return reports;
    } catch (...) {
        const core::AppError error = core::toAppError(std::current_exception());
        AppLogger::instance().error(QStringLiteral("Could not load stored reports: ")
                                    + error.error().value_or(error.code()) + QStringLiteral("\n")
                                    + core::currentStackTrace());
        // The screens show the notice; an empty list alone would look like no reports.
        if (notices_) notices_->pushError(loadFailureTitleKey, error.code());
    }
    co_return QList<ReportPtr>();
}

void ReportService::restartTimer()
{
    flushTimer_->restart();
}

void ReportService::scheduleReportWrite(ReportPtr report)
{
    if (stopped_) return;
    // Tells a flush that is already running to make another pass for this edit.
    ++scheduled_;
    dirtyReports_.put(report->id, report);
    // Each edit starts the delay anew: with 750 ms, edits at 0, 500 and 1000 ms lead to one flush
    // at 1750 ms.
    restartTimer();
}

void ReportService::scheduleTranscriptionWrite(ReportPtr report, TranscriptionPtr take)
{
    if (stopped_) return;
    ++scheduled_;
    // Scheduling a take that was deleted brings it back; with its id still in the set,
    // writePending() would skip it.
    deletedTakes_.remove(take->id);
    // The report travels with the take, so it needs no entry of its own in dirtyReports_.
    pendingTakes_.put(take->id, PendingTakeWrite{report, take});
    restartTimer();
}

} // namespace parlavox::storage
