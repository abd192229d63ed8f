/*
 * Keeps the rail's rows in step with the app's state: store signals queue one rebuild, while a
 * typed query or a language change rebuilds at once. A rebuild takes the sorted reports from
 * newestFirst(), filters them by title, splits them into age groups and hands the new rows to
 * applyRows(). The sorted list points into a cache with one entry per report id, so the two must
 * be cleared or refilled together. Row taps go the other way, through a coroutine that may discard
 * the recorder's take before it changes the selection.
 */
#include "app/screens/dashboard/report_rail_model.h"

#include "app/core/async.h"
#include "app/core/liveness_guard.h"
#include "app/core/text_folding.h"
#include "app/kit/translator.h"
#include "app/screens/dashboard/dashboard_shortcuts.h"

#include <QMetaObject>
#include <QSet>

#include <array>

namespace parlavox::screens {

ReportRailModel::ReportRailModel(application::AppState& state, kit::Translator& translator,
                                 std::function<QDateTime()> now, QObject* parent)
    : KeyedListModel(parent), state_(state), translator_(translator),
      now_(now ? std::move(now) : std::function<QDateTime()>([] { return QDateTime::currentDateTime(); }))
{
    const auto rebuildLater = [this] { scheduleRebuild(); };
    addSubscription(connect(&state_, &application::AppState::reportsChanged, this, rebuildLater));
    addSubscription(connect(&state_, &application::AppState::selectedReportChanged, this, rebuildLater));
    addSubscription(connect(&state_, &application::AppState::currentOperationChanged, this, rebuildLater));
    addSubscription(connect(&state_, &application::AppState::operationQueueChanged, this, rebuildLater));
    addSubscription(
        connect(&state_, &application::AppState::showShortcutHintsChanged, this, &ReportRailModel::textsChanged));
    // The recorder is followed only if the session has one when the model is made.
    if (audio::RecorderSession* recorder = state_.sessionRecorder())
        addSubscription(connect(recorder, &audio::RecorderSession::stateChanged, this, rebuildLater));
    addSubscription(connect(&translator_, &kit::Translator::localeChanged, this, [this] {
        // Cached take summaries hold translated words. Without emptying the cache, takesTextFor()
        // would find count and seconds unchanged and return the text of the previous language.
        forgetReports();
        emit textsChanged();
        rebuild();
    }));
    rebuild();
}

int ReportRailModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ReportRailModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const ReportRailEntry& row = rows_[size_t(index.row())];
    switch (role) {
    case KeyRole: return row.key;
    case HeaderRole: return row.header;
    case Qt::DisplayRole:
    case LabelRole: return row.label;
    case ReportIdRole: return row.reportId;
    case TakesTextRole: return row.takesText;
    // A heading has no creation time; its 0 would otherwise be shown as the clock time of the
    // epoch.
    case TimeTextRole: return row.header ? QString() : hourMinuteText(QDateTime::fromMSecsSinceEpoch(row.createdAtMs));
    case ActivityRole: return row.activity;
    case SelectedRole: return row.selected;
    default: return {};
    }
}

QHash<int, QByteArray> ReportRailModel::roleNames() const
{
    return {{KeyRole, "key"},           {HeaderRole, "header"},       {LabelRole, "label"},
            {ReportIdRole, "reportId"}, {TakesTextRole, "takesText"}, {TimeTextRole, "timeText"},
            {ActivityRole, "activity"}, {SelectedRole, "selected"}};
}

void ReportRailModel::setQuery(const QString& query)
{
    // The raw text is compared, so a change that normalises to the same query still emits
    // queryChanged() and rebuilds.
    if (query == query_) return;
    query_ = query;
    normalisedQuery_ = core::normaliseSearchText(query);
    emit queryChanged();
    rebuild();
}

bool ReportRailModel::canCreate() const
{
    const audio::RecorderSession* recorder = state_.sessionRecorder();
    // A recorder that has stopped but still has a current path blocks creation too; with no
    // recorder at all, creation is allowed.
    return !recorder || (!recorder->isRecording() && !recorder->currentPath().has_value());
}

QString ReportRailModel::emptyText() const
{
    if (!rows_.empty()) return {};
    // With no rows left, anyReport_ tells a query that matched nothing from a store without
    // reports, because rebuild() sets it from the unfiltered list.
    return translate(anyReport_ ? QStringLiteral("dashboardRailNoMatches") : QStringLiteral("dashboardRailEmpty"));
}

QString ReportRailModel::newReportLabel() const
{
    return translate(QStringLiteral("dashboardNewReport"));
}
QString ReportRailModel::newReportHint() const
{
    // The hint is empty when shortcutHint() gives none for the current setting, so the property
    // always has a string.
    return shortcutHint(chords::newReport, state_.showShortcutHints()).value_or(QString());
}
QString ReportRailModel::searchPlaceholder() const
{
    return translate(QStringLiteral("dashboardSearchPlaceholder"));
}
QString ReportRailModel::searchClearLabel() const
{
    return translate(QStringLiteral("dashboardSearchClear"));
}
QString ReportRailModel::settingsLabel() const
{
    return translate(QStringLiteral("dashboardSettings"));
}
QString ReportRailModel::settingsHint() const
{
    return shortcutHint(chords::openSettings, state_.showShortcutHints()).value_or(QString());
}
QString ReportRailModel::deleteLabel() const
{
    return translate(QStringLiteral("recordInfoDeleteReportTitle"));
}
QString ReportRailModel::queuedLabel() const
{
    return translate(QStringLiteral("dashboardRowQueued"));
}

QString ReportRailModel::translate(const QString& key, const QVariantMap& named) const
{
    return translator_.translate(key, named);
}

void ReportRailModel::scheduleRebuild()
{
    // Further signals before the queued call runs are covered by it, as it reads the state only
    // then.
    if (rebuildPending_) return;
    rebuildPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct rebuild() in the meantime has cleared the flag, and this call then has
            // nothing left to do.
            if (rebuildPending_) rebuild();
        },
        Qt::QueuedConnection);
}

ReportRailModel::Cached& ReportRailModel::cachedFor(const core::ReportPtr& report, const QTimeZone& zone)
{
    Cached& cached = cache_[report->id];
    // Another object under the same id replaces the whole entry, which also resets the title and
    // the take counts, so those texts are made anew. The row key is copied out first and carried
    // over, so the row keeps its identity.
    if (cached.object != report) {
        const QString key = cached.key.isEmpty() ? QStringLiteral("report:") + report->id : cached.key;
        cached = Cached{report, key, report->createdAt.toMSecsSinceEpoch(),
                        (zone.isValid() ? report->createdAt.toTimeZone(zone) : report->createdAt.toLocalTime()).date()};
    }
    refreshTitle(cached, *report);
    return cached;
}

void ReportRailModel::refreshTitle(Cached& cached, const core::Report& report)
{
    // The normalised title is dropped only when the title really changed, so repeated searches
    // reuse it.
    if (cached.title == report.title) return;
    cached.title = report.title;
    cached.normalisedTitle.reset();
}

void ReportRailModel::forgetReports()
{
    // The sorted list holds raw pointers into the cache and must not outlive it. Clearing listed_
    // as well makes newestFirst() build everything again for any list that is not empty.
    newestFirst_.clear();
    listed_.clear();
    cache_.clear();
}

const std::vector<std::pair<core::ReportPtr, ReportRailModel::Cached*>>& ReportRailModel::newestFirst()
{
    const QList<core::ReportPtr> listed = state_.reports().value().value_or(QList<core::ReportPtr>());
    // Compares which report objects are listed, in which order, not their contents. A title edited
    // inside the same object goes unnoticed here, hence the refresh on this short path.
    if (listed == listed_ && qsizetype(newestFirst_.size()) == listed.size()) {
        for (auto& [report, cached] : newestFirst_) refreshTitle(*cached, *report); // renamed in place
        return newestFirst_;
    }
    // The order of AppState.reportsNewestFirst: by creation time, newest first, stable.
    newestFirst_.clear();
    newestFirst_.reserve(size_t(listed.size()));
    cache_.reserve(size_t(listed.size()));
    // The system zone's own rules: a conversion to local time asks the C library, which looks
    // at the zone file again for every one of thousands of reports.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // Pointers to entries stay valid while more are added, since a rehash of an unordered_map
    // moves no elements. The entry must be filled before the sort, which reads its creation time.
    for (const core::ReportPtr& report : listed) newestFirst_.emplace_back(report, &cachedFor(report, zone));
    std::stable_sort(newestFirst_.begin(), newestFirst_.end(),
                     [](const auto& a, const auto& b) { return a.second->createdAtMs > b.second->createdAtMs; });
    listed_ = listed;
    // More entries than reports means that some id has left the list. Going from A, B to A, C
    // leaves three entries for two reports, and B is erased; pointers to A and C stay valid.
    if (cache_.size() > newestFirst_.size()) {
        QSet<QString> ids;
        ids.reserve(listed.size());
        for (const core::ReportPtr& report : listed) ids.insert(report->id);
        std::erase_if(cache_, [&](const auto& entry) { return !ids.contains(entry.first); });
    }
    return newestFirst_;
}

const QString& ReportRailModel::takesTextFor(const core::Report& report, Cached& cached,
                                             QHash<int, QString>& countTexts) const
{
    const qsizetype count = report.transcriptions.size();
    const DurationParts parts = durationParts(totalTakeDuration(report));
    const qint64 seconds = parts.minutes * 60 + parts.seconds;
    // Take count and whole seconds are all that the text depends on within one language. Both
    // start at -1 in a new entry, which no real report matches, so the first call always builds
    // the text.
    if (count == cached.takeCount && seconds == cached.takeSeconds) return cached.takesText;
    cached.takeCount = count;
    cached.takeSeconds = seconds;
    // Reports with the same number of takes share one translation during a build.
    auto it = countTexts.find(int(count));
    if (it == countTexts.end())
        it = countTexts.insert(int(count),
                               translate(QStringLiteral("dashboardRowTakes"), {{QStringLiteral("count"), int(count)}}));
    cached.takesText = *it;
    // A total under one second shows the count alone. Three takes of 65 s in all give the count
    // text, then " · " and 1 and 5 with their units.
    if (!parts.hasMinutes && parts.seconds == 0) return cached.takesText;
    QString duration;
    if (parts.hasMinutes)
        duration = QString::number(parts.minutes) + QLatin1Char(' ') + translate(QStringLiteral("unitMinute"))
            + QLatin1Char(' ');
    duration += QString::number(parts.seconds) + QLatin1Char(' ') + translate(QStringLiteral("unitSecond"));
    cached.takesText += QStringLiteral(" · ") + duration;
    return cached.takesText;
}

void ReportRailModel::rebuild()
{
    // Cleared first, so a change signalled during this build can queue another one.
    rebuildPending_ = false;
    const auto& reports = newestFirst();
    // One reading of the clock for the whole build keeps all reports grouped against the same day,
    // even across midnight.
    const QDate today = now_().toLocalTime().date();

    const core::ReportPtr selected = state_.selectedReport().value().value_or(nullptr);
    const QString selectedId = selected ? selected->id : QString();
    const audio::RecorderSession* recorder = state_.sessionRecorder();
    const bool recording = recorder && recorder->isRecording();
    const core::PendingOperationPtr running = state_.currentOperation();
    const QString runningId = running && running->report ? running->report->id : QString();
    QSet<QString> queuedIds;
    for (const core::PendingOperationPtr& job : state_.operationQueue())
        if (job && job->report) queuedIds.insert(job->report->id);

    // Buckets in display order, each with its reports in the order of the passing list.
    std::array<std::vector<const std::pair<core::ReportPtr, Cached*>*>, 5> buckets;
    for (const auto& entry : reports) {
        Cached& cached = *entry.second;
        if (!normalisedQuery_.isEmpty()) {
            // Titles are normalised only while a query is set, then kept in the cache for the next
            // keystroke.
            if (!cached.normalisedTitle) cached.normalisedTitle = core::normaliseSearchText(cached.title);
            if (!matchesSearch(*cached.normalisedTitle, normalisedQuery_)) continue;
        }
        // The enum's value is the array index, so the array needs one slot per ReportBucket value,
        // and the enum's order is the display order. The stored addresses point into newestFirst_,
        // which must not change until the rows are made.
        buckets[size_t(reportBucketForDays(cached.localDate.daysTo(today)))].push_back(&entry);
    }

    std::vector<ReportRailEntry> next;
    next.reserve(reports.size() + buckets.size());
    QHash<int, QString> countTexts;
    for (size_t b = 0; b < buckets.size(); ++b) {
        if (buckets[b].empty()) continue;
        const auto bucket = ReportBucket(b);
        QString label = translate(QStringLiteral("dashboardGroup_") + reportBucketName(bucket));
        // This group covers a single day, so the date of its first report holds for all of them;
        // in English the label ends in " — December 16", for example.
        if (bucket == ReportBucket::yesterday)
            label += QStringLiteral(" — ")
                + monthDayText(buckets[b].front()->second->localDate, translator_.currentLanguageCode());
        next.push_back({QStringLiteral("group:") + reportBucketName(bucket),
                        true,
                        label,
                        {},
                        {},
                        0,
                        int(ReportRowActivity::idle),
                        false});
        for (const auto* entry : buckets[b]) {
            const core::Report& report = *entry->first;
            Cached& cached = *entry->second;
            ReportRowActivity activity = ReportRowActivity::idle;
            // The first match wins: a report that is recorded into, processed and queued at once
            // shows as recording. Recording is credited to the selected report.
            if (recording && report.id == selectedId)
                activity = ReportRowActivity::recording;
            else if (report.id == runningId)
                activity = ReportRowActivity::working;
            else if (queuedIds.contains(report.id))
                activity = ReportRowActivity::queued;
            next.push_back({cached.key, false, cached.title, report.id, takesTextFor(report, cached, countTexts),
                            cached.createdAtMs, int(activity), report.id == selectedId});
        }
    }
    applyRows(rows_, std::move(next));
    // Set before the signal, because emptyText() reads both this and the rows when the view asks
    // again.
    anyReport_ = !reports.empty();
    emit stateChanged();
}

void ReportRailModel::selectReport(const QString& reportId)
{
    // The tap returns without waiting for the result; the selection may change later, once the
    // recorder has discarded its take.
    core::startDetached(selectReportById(reportId), QStringLiteral("Selecting a report"));
}

// The id is taken by value, so the coroutine owns its copy across the wait below; a reference
// could outlive the caller's string.
QCoro::Task<> ReportRailModel::selectReportById(QString reportId)
{
    core::ReportPtr found;
    for (const core::ReportPtr& report : state_.reportsNewestFirst()) {
        if (report->id == reportId) {
            found = report;
            break;
        }
    }
    if (!found) co_return;
    audio::RecorderSession* recorder = state_.sessionRecorder();
    // Checked before the discard, so a tap cannot throw away a take that is still being recorded.
    if (recorder && recorder->isRecording()) co_return;
    if (recorder) {
        // The task is held in a local variable, so it lives until the wait is over.
        QCoro::Task<> discarding = recorder->discard();
        co_await core::whileAlive(this, discarding);
    }
    // The report may have gone while the recorder stopped.
    bool stillThere = false;
    for (const core::ReportPtr& report : state_.reportsNewestFirst()) stillThere = stillThere || report->id == reportId;
    if (!stillThere) co_return;
    state_.setSelectedReport(state_.selectedReport().loaded(found));
}

} // namespace parlavox::screens
