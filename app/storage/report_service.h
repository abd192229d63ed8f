#pragma once

#include "app/core/app_notices.h"
#include "app/core/reactive_controller.h"
#include "app/core/report.h"
#include "app/storage/debounce_timer.h"
#include "app/storage/report_repository.h"
#include "app/storage/store_take_audio.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QPromise>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace parlavox::storage {

// Keys in insertion order; replacing the value of a key keeps its place.
template<typename T>
class InsertionOrderedMap {
public:
    void put(const QString& key, T value)
    {
        if (!values_.contains(key)) order_.append(key);
        values_.insert(key, std::move(value));
    }
    void putIfAbsent(const QString& key, T value)
    {
        if (!values_.contains(key)) put(key, std::move(value));
    }
    void remove(const QString& key)
    {
        if (values_.remove(key)) order_.removeOne(key);
    }
    template<typename Predicate>
    void removeIf(Predicate predicate)
    {
        for (const QString& key : QStringList(order_)) {
            if (predicate(values_.value(key))) remove(key);
        }
    }
    // The values in order; the map is empty afterwards.
    QList<T> takeAll()
    {
        QList<T> values;
        values.reserve(order_.size());
        for (const QString& key : std::as_const(order_)) values.append(values_.value(key));
        order_.clear();
        values_.clear();
        return values;
    }
    QStringList keys() const { return order_; }
    T value(const QString& key) const { return values_.value(key); }
    bool isEmpty() const { return order_.isEmpty(); }
    qsizetype size() const { return order_.size(); }
    bool contains(const QString& key) const { return values_.contains(key); }
    void clear()
    {
        order_.clear();
        values_.clear();
    }

private:
    QStringList order_;
    QHash<QString, T> values_;
};

// The persistence facade for reports. Every write is a named operation whose failure is
// logged and never reaches the caller; edits are written behind a 750 ms debounce. A write
// that fails stays pending for the next flush; while writes fail, writeFailure says why (once,
// and again when the reason changes) until a write succeeds.
// Writes of reports (and takes) deleted since they were asked for are dropped.
//
// A new take's staged WAV belongs to the service from saveTranscription on: it is deleted
// once the take's audio is committed, and kept (and written again with the take) until then.
class ReportService : public QObject, public core::ReactiveController {
    Q_OBJECT

public:
    using StoreTakeAudio = storage::StoreTakeAudio;

    static constexpr std::chrono::milliseconds flushDelay{750};
    static inline const QString failureTitleKey = QStringLiteral("reportPersistenceFailedTitle");
    static inline const QString failureDescriptionKey = QStringLiteral("reportPersistenceFailedDescription");
    static inline const QString diskFullDescriptionKey = QStringLiteral("reportPersistenceFailedDiskFullDescription");
    static inline const QString loadFailureTitleKey = QStringLiteral("reportLoadFailedTitle");

    // `storeTakeAudio` is required (see takeAudioStore); the flush timer is a QtDebounceTimer of
    // flushDelay unless one is given.
    ReportService(ReportRepository& repository, core::AppNotices* notices, StoreTakeAudio storeTakeAudio,
                  std::unique_ptr<DebounceTimer> flushTimer = nullptr, QObject* parent = nullptr);
    ~ReportService() override;

    QCoro::Task<> save(core::ReportPtr report);
    QCoro::Task<> create(core::ReportPtr report);
    // Stores a new take with its audio read from `wavPath`; the file is deleted once committed.
    QCoro::Task<> saveTranscription(QString wavPath, core::ReportPtr report, core::TranscriptionPtr take);
    QCoro::Task<> saveTranscriptionText(core::ReportPtr report, core::TranscriptionPtr take);
    QCoro::Task<> deleteTranscription(core::ReportPtr report, QString takeId);
    QCoro::Task<> deleteReport(QString reportId);
    QCoro::Task<> deleteEverything();
    // A take's stored WAV, or none when it has none or it cannot be read (logged).
    QCoro::Task<std::optional<QByteArray>> readTakeAudio(QString takeId);
    // Writes everything pending (take edits and reports in one transaction), then waits until
    // no write of this service is in flight any more, also one started by the timer.
    QCoro::Task<> flush();
    // Completes once no write of this service is in flight.
    QCoro::Task<> writesSettled();

    // Receives the stored reports as soon as their own rows are read, before their takes.
    using FirstScreen = std::function<void(const QList<core::ReportPtr>& reports)>;

    // The stored reports; an empty list (and a notice) when they cannot be read. With
    // `firstScreen`, the report rows are read first and handed to it without their takes;
    // the takes are then attached to the same objects, and the complete list is the result.
    QCoro::Task<QList<core::ReportPtr>> loadAll(FirstScreen firstScreen = {});

    void scheduleReportWrite(core::ReportPtr report);
    void scheduleTranscriptionWrite(core::ReportPtr report, core::TranscriptionPtr take);

    // Cancels the flush timer without writing what is pending.
    void dispose();
    // For an erase: drops everything pending, cancels the timer and ignores every later save,
    // edit or flush. Deletions still run.
    void discardPendingAndStop();
    bool isStopped() const { return stopped_; }

    // Writes waiting for a flush (scheduled, or kept after a failure).
    qsizetype pendingWriteCount() const
    {
        return dirtyReports_.size() + pendingTakes_.size() + pendingDeletions_.size();
    }
    bool isFailing() const { return failing_; }
    // While writes fail: why, as the key of its description (diskFullDescriptionKey when the
    // database's disk has no room left, else failureDescriptionKey). None once a write succeeds.
    std::optional<QString> writeFailure() const;
    // Takes whose audio waits to be stored with them.
    qsizetype unstoredAudioCount() const { return unstoredAudio_.size(); }
    // Their staged WAV files.
    QStringList unstoredAudioFiles() const { return unstoredAudio_.values(); }

Q_SIGNALS:
    void writeFailureChanged();

private:
    class InFlight;

    // Runs a write; logs a failure with the operation's name. True when it succeeded.
    QCoro::Task<bool> runPersistence(QString name, QCoro::Task<> write);
    // A take with the audio still to store: storeTakeAudio, then the staged file goes.
    QCoro::Task<bool> storeTakeWithAudio(QString name, core::ReportPtr report, core::TranscriptionPtr take);
    QCoro::Task<> writePending();
    void restartTimer();
    bool isDeleted(const core::ReportPtr& report) const;
    void noteFailure(const QString& reason);
    void noteSuccess();
    void keepReport(const core::ReportPtr& report);
    void keepTake(const core::ReportPtr& report, const core::TranscriptionPtr& take);
    void forgetTake(const QString& takeId);
    void writeStarted();
    void writeEnded();

    ReportRepository& repository_;
    core::AppNotices* notices_;
    StoreTakeAudio storeTakeAudio_;
    std::unique_ptr<DebounceTimer> flushTimer_;
    InsertionOrderedMap<core::ReportPtr> dirtyReports_;
    InsertionOrderedMap<PendingTakeWrite> pendingTakes_;
    InsertionOrderedMap<core::ReportPtr> pendingDeletions_; // take id -> its report, after a failed delete
    QHash<QString, QString> unstoredAudio_;                 // take id -> staged WAV
    QSet<QString> deletedReports_;
    QSet<QString> deletedTakes_;
    bool failing_ = false;
    QString failureReason_;
    bool stopped_ = false;
    int inFlight_ = 0;
    quint64 scheduled_ = 0;
    std::vector<std::shared_ptr<QPromise<void>>> settledWaiters_;
};

} // namespace parlavox::storage
