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
    if (audio::RecorderSession* recorder = state_.sessionRecorder())
        addSubscription(connect(recorder, &audio::RecorderSession::stateChanged, this, rebuildLater));
    addSubscription(connect(&translator_, &kit::Translator::localeChanged, this, [this] {
        cache_.clear();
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
    case TimeTextRole: return row.header ? QString() : hourMinuteText(row.createdAt);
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
    if (query == query_) return;
    query_ = query;
    normalisedQuery_ = core::normaliseSearchText(query);
    emit queryChanged();
    rebuild();
}

bool ReportRailModel::canCreate() const
{
    const audio::RecorderSession* recorder = state_.sessionRecorder();
    return !recorder || (!recorder->isRecording() && !recorder->currentPath().has_value());
}

QString ReportRailModel::emptyText() const
{
    if (!rows_.empty()) return {};
    return translate(anyReport_ ? QStringLiteral("dashboardRailNoMatches") : QStringLiteral("dashboardRailEmpty"));
}

QString ReportRailModel::newReportLabel() const
{
    return translate(QStringLiteral("dashboardNewReport"));
}
QString ReportRailModel::newReportHint() const
{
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
    if (rebuildPending_) return;
    rebuildPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (rebuildPending_) rebuild();
        },
        Qt::QueuedConnection);
}

ReportRailModel::Cached& ReportRailModel::cachedFor(const core::Report& report)
{
    auto it = cache_.find(report.id);
    if (it == cache_.end() || it->title != report.title || it->createdAt != report.createdAt)
        it = cache_.insert(report.id, Cached{report.title, report.createdAt, std::nullopt});
    return *it;
}

QString ReportRailModel::takesTextFor(const core::Report& report, QHash<int, QString>& countTexts) const
{
    const int count = int(report.transcriptions.size());
    auto it = countTexts.find(count);
    if (it == countTexts.end())
        it = countTexts.insert(count,
                               translate(QStringLiteral("dashboardRowTakes"), {{QStringLiteral("count"), count}}));
    const DurationParts parts = durationParts(totalTakeDuration(report));
    if (!parts.hasMinutes && parts.seconds == 0) return *it;
    QString duration;
    if (parts.hasMinutes)
        duration = QString::number(parts.minutes) + QLatin1Char(' ') + translate(QStringLiteral("unitMinute"))
            + QLatin1Char(' ');
    duration += QString::number(parts.seconds) + QLatin1Char(' ') + translate(QStringLiteral("unitSecond"));
    return *it + QStringLiteral(" · ") + duration;
}

void ReportRailModel::rebuild()
{
    rebuildPending_ = false;
    const QList<core::ReportPtr> reports = state_.reportsNewestFirst();
    const QDateTime now = now_();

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
    std::array<std::vector<const core::Report*>, 5> buckets;
    for (const core::ReportPtr& report : reports) {
        if (!normalisedQuery_.isEmpty()) {
            Cached& cached = cachedFor(*report);
            if (!cached.normalisedTitle) cached.normalisedTitle = core::normaliseSearchText(cached.title);
            if (!matchesSearch(*cached.normalisedTitle, normalisedQuery_)) continue;
        }
        buckets[size_t(reportBucketFor(report->createdAt, now))].push_back(report.get());
    }

    std::vector<ReportRailEntry> next;
    QHash<int, QString> countTexts;
    for (size_t b = 0; b < buckets.size(); ++b) {
        if (buckets[b].empty()) continue;
        const auto bucket = ReportBucket(b);
        QString label = translate(QStringLiteral("dashboardGroup_") + reportBucketName(bucket));
        if (bucket == ReportBucket::yesterday)
            label += QStringLiteral(" — ")
                + monthDayText(buckets[b].front()->createdAt.toLocalTime().date(), translator_.currentLanguageCode());
        next.push_back({QStringLiteral("group:") + reportBucketName(bucket),
                        true,
                        label,
                        {},
                        {},
                        {},
                        int(ReportRowActivity::idle),
                        false});
        for (const core::Report* report : buckets[b]) {
            ReportRowActivity activity = ReportRowActivity::idle;
            if (recording && report->id == selectedId)
                activity = ReportRowActivity::recording;
            else if (report->id == runningId)
                activity = ReportRowActivity::working;
            else if (queuedIds.contains(report->id))
                activity = ReportRowActivity::queued;
            next.push_back({QStringLiteral("report:") + report->id, false, report->title, report->id,
                            takesTextFor(*report, countTexts), report->createdAt, int(activity),
                            report->id == selectedId});
        }
    }
    applyRows(rows_, std::move(next));
    anyReport_ = !reports.isEmpty();
    emit stateChanged();
}

void ReportRailModel::selectReport(const QString& reportId)
{
    core::startDetached(selectReportById(reportId), QStringLiteral("Selecting a report"));
}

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
    if (recorder && recorder->isRecording()) co_return;
    if (recorder) {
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
