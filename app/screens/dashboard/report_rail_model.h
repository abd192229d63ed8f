#pragma once

#include "app/application/app_state.h"
#include "app/core/reactive_controller.h"
#include "app/screens/keyed_list_model.h"
#include "app/screens/dashboard/report_rail.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <unordered_map>
#include <vector>

namespace parlavox::kit {
class Translator;
}

namespace parlavox::screens {

// One row of the rail: a group heading or a report.
struct ReportRailEntry {
    QString key;
    bool header = false;
    QString label; // the group's label, or the report's title
    QString reportId;
    QString takesText;
    qint64 createdAtMs = 0; // shown as the time text, formatted when a view asks
    int activity = int(ReportRowActivity::idle);
    bool selected = false;
    bool operator==(const ReportRailEntry&) const = default;
};

// The report rail's view store: every report newest first, filtered by the typed query and
// grouped by age, as heading and report rows keyed by id (one change = one row changed). It
// follows the store (reports, selection, recorder, queue, hints) and the interface language.
class ReportRailModel : public KeyedListModel, public core::ReactiveController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dashboard")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool anyReport READ anyReport NOTIFY stateChanged)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY stateChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY stateChanged)
    Q_PROPERTY(QString newReportLabel READ newReportLabel NOTIFY textsChanged)
    Q_PROPERTY(QString newReportHint READ newReportHint NOTIFY textsChanged)
    Q_PROPERTY(QString searchPlaceholder READ searchPlaceholder NOTIFY textsChanged)
    Q_PROPERTY(QString searchClearLabel READ searchClearLabel NOTIFY textsChanged)
    Q_PROPERTY(QString settingsLabel READ settingsLabel NOTIFY textsChanged)
    Q_PROPERTY(QString settingsHint READ settingsHint NOTIFY textsChanged)
    Q_PROPERTY(QString deleteLabel READ deleteLabel NOTIFY textsChanged)
    Q_PROPERTY(QString queuedLabel READ queuedLabel NOTIFY textsChanged)

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        HeaderRole,
        LabelRole,
        ReportIdRole,
        TakesTextRole,
        TimeTextRole,
        ActivityRole,
        SelectedRole,
    };
    Q_ENUM(Role)

    // `now` is read once per build (the system clock when none is given).
    ReportRailModel(application::AppState& state, kit::Translator& translator, std::function<QDateTime()> now = {},
                    QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString query() const { return query_; }
    void setQuery(const QString& query);
    bool anyReport() const { return anyReport_; }
    bool canCreate() const;
    QString emptyText() const;
    QString newReportLabel() const;
    QString newReportHint() const;
    QString searchPlaceholder() const;
    QString searchClearLabel() const;
    QString settingsLabel() const;
    QString settingsHint() const;
    QString deleteLabel() const;
    QString queuedLabel() const;

    const std::vector<ReportRailEntry>& rows() const { return rows_; }

    // A row tap: ignored while recording or for an unknown id; otherwise the recorder's take
    // is discarded (a paused take is dropped) and the report becomes the selected one.
    Q_INVOKABLE void selectReport(const QString& reportId);
    QCoro::Task<> selectReportById(QString reportId);

    // Rebuilds the rows now (otherwise after each change of what it reads).
    void rebuild();

signals:
    void queryChanged();
    void stateChanged();
    void textsChanged();

private:
    // What a build needs of one report, kept from build to build: a report object's creation
    // time never changes, so its day and sort key are worked out once per object; the title and
    // the takes' summary are checked on every build, as they change in place.
    struct Cached {
        core::ReportPtr object; // held, so that no other report takes its address
        QString key;
        qint64 createdAtMs = 0;
        QDate localDate;
        QString title;
        std::optional<QString> normalisedTitle; // made on the first search
        qsizetype takeCount = -1;
        qint64 takeSeconds = -1;
        QString takesText;
    };
    Cached& cachedFor(const core::ReportPtr& report, const QTimeZone& zone);
    static void refreshTitle(Cached& cached, const core::Report& report);
    const QString& takesTextFor(const core::Report& report, Cached& cached, QHash<int, QString>& countTexts) const;
    // The reports newest first, sorted again only when the list holds other objects.
    const std::vector<std::pair<core::ReportPtr, Cached*>>& newestFirst();

    QString translate(const QString& key, const QVariantMap& named = {}) const;
    void scheduleRebuild();

    application::AppState& state_;
    kit::Translator& translator_;
    std::function<QDateTime()> now_;
    QString query_;
    QString normalisedQuery_;
    bool anyReport_ = false;
    bool rebuildPending_ = false;
    std::vector<ReportRailEntry> rows_;
    std::unordered_map<QString, Cached> cache_; // by report id; entries stay where they are
    QList<core::ReportPtr> listed_;             // the store's list the order below was made from
    std::vector<std::pair<core::ReportPtr, Cached*>> newestFirst_;
    void forgetReports();
};

} // namespace parlavox::screens
