#pragma once

#include "app/core/app_notices.h"
#include "app/core/reactive_controller.h"
#include "app/core/report.h"
#include "app/storage/report_repository.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <QCoroTask>

#include <functional>

namespace parlavox::storage {

// A take edit waiting to be written with its report.
struct PendingTakeWrite {
    core::ReportPtr report;
    core::TranscriptionPtr take;
};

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
// that fails stays pending for the next flush, and the user hears once that saving fails.
// Writes of reports (and takes) deleted since they were asked for are dropped.
class ReportService : public QObject, public core::ReactiveController {

public:
    // Reads a new take's WAV, sets its audio state and saves report, take and audio together.
    using StoreTakeAudio = std::function<QCoro::Task<>(QString wavPath, core::ReportPtr report,
        core::TranscriptionPtr take)>;

    static constexpr int flushDelayMs = 750;
    static inline const QString failureTitleKey = QStringLiteral("reportPersistenceFailedTitle");
    static inline const QString failureDescriptionKey =
        QStringLiteral("reportPersistenceFailedDescription");
    static inline const QString loadFailureTitleKey = QStringLiteral("reportLoadFailedTitle");

    ReportService(ReportRepository& repository, core::AppNotices* notices,
        StoreTakeAudio storeTakeAudio, QObject* parent = nullptr);
    ~ReportService() override;

    QCoro::Task<> save(core::ReportPtr report);
    QCoro::Task<> create(core::ReportPtr report);
    QCoro::Task<> saveTranscription(QString wavPath, core::ReportPtr report, core::TranscriptionPtr take);
    QCoro::Task<> saveTranscriptionText(core::ReportPtr report, core::TranscriptionPtr take);
    QCoro::Task<> deleteTranscription(core::ReportPtr report, QString takeId);
    QCoro::Task<> deleteReport(QString reportId);
    QCoro::Task<> deleteEverything();
    // Pending take edits one by one, then the dirty reports in one batch.
    QCoro::Task<> flush();

    // The stored reports; an empty list (and a notice) when they cannot be read.
    QCoro::Task<QList<core::ReportPtr>> loadAll();

    void scheduleReportWrite(core::ReportPtr report);
    void scheduleTranscriptionWrite(core::ReportPtr report, core::TranscriptionPtr take);

    // Cancels the flush timer without writing what is pending.
    void dispose();

    // Writes waiting for a flush (scheduled, or kept after a failure).
    qsizetype pendingWriteCount() const { return dirtyReports_.size() + pendingTakes_.size(); }
    bool isFailing() const { return failing_; }

private:
    // Runs a write; logs a failure with the operation's name. True when it succeeded.
    QCoro::Task<bool> runPersistence(QString name, QCoro::Task<> write);
    void restartTimer();
    bool isDeleted(const core::ReportPtr& report) const;
    void noteFailure();
    void keepReport(const core::ReportPtr& report);
    void keepTake(const core::ReportPtr& report, const core::TranscriptionPtr& take);

    ReportRepository& repository_;
    core::AppNotices* notices_;
    StoreTakeAudio storeTakeAudio_;
    InsertionOrderedMap<core::ReportPtr> dirtyReports_;
    InsertionOrderedMap<PendingTakeWrite> pendingTakes_;
    QTimer* flushTimer_ = nullptr;
    QSet<QString> deletedReports_;
    QSet<QString> deletedTakes_;
    bool failing_ = false;
};

} // namespace parlavox::storage
