#pragma once

#include "app/application/app_state.h"
#include "app/core/app_notices.h"
#include "app/core/reactive_controller.h"
#include "app/screens/dashboard/dashboard_notice_row.h"
#include "app/screens/dashboard/queue_status_model.h"
#include "app/screens/dashboard/report_rail_model.h"
#include "app/screens/dashboard/report_store_banner.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace parlavox::kit {
class Translator;
}

namespace parlavox::screens {

// The view state of the dashboard's frame: the rail, the notice row, the queue status bar
// and its panel, the first-run card, and the keyboard shortcuts (whether each is enabled now,
// and the hints on the buttons). DashboardPage.qml binds to it.
class DashboardScaffold : public QObject, public core::ReactiveController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dashboard")
    Q_PROPERTY(parlavox::screens::ReportRailModel* rail READ rail CONSTANT)
    Q_PROPERTY(parlavox::screens::QueueStatusModel* queue READ queue CONSTANT)
    Q_PROPERTY(parlavox::screens::DashboardNoticeRow* notice READ notice CONSTANT)
    Q_PROPERTY(parlavox::screens::ReportStoreBanner* storeBanner READ storeBanner CONSTANT)
    Q_PROPERTY(bool showsFirstRunCard READ showsFirstRunCard NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap firstRunTexts READ firstRunTexts NOTIFY textsChanged)
    Q_PROPERTY(QVariantList firstRunSteps READ firstRunSteps NOTIFY textsChanged)

    Q_PROPERTY(bool canCreateReport READ canCreateReport NOTIFY stateChanged)
    Q_PROPERTY(bool canTranscribeTake READ canTranscribeTake NOTIFY stateChanged)
    Q_PROPERTY(bool canLayOutReport READ canLayOutReport NOTIFY stateChanged)
    Q_PROPERTY(bool canCopyNote READ canCopyNote NOTIFY stateChanged)
    Q_PROPERTY(QString toggleDictationHint READ toggleDictationHint NOTIFY stateChanged)
    Q_PROPERTY(QString transcribeTakeHint READ transcribeTakeHint NOTIFY stateChanged)
    Q_PROPERTY(QString layOutReportHint READ layOutReportHint NOTIFY stateChanged)
    Q_PROPERTY(QString copyNoteHint READ copyNoteHint NOTIFY stateChanged)

public:
    DashboardScaffold(application::AppState& state, core::AppNotices& notices, kit::Translator& translator,
                      QObject* parent = nullptr);

    ReportRailModel* rail() { return &rail_; }
    QueueStatusModel* queue() { return &queue_; }
    DashboardNoticeRow* notice() { return &notice_; }
    ReportStoreBanner* storeBanner() { return &storeBanner_; }

    // While the stored reports load, and while there are none.
    bool showsFirstRunCard() const;
    QVariantMap firstRunTexts() const;
    QVariantList firstRunSteps() const;

    // Neither recording nor holding a take (a paused take counts).
    bool canCreateReport() const;
    // A take is held and the transcription model is ready (the focus is checked apart).
    bool canTranscribeTake() const;
    // Layout is on and nothing of the selected report waits or runs in the queue.
    bool canLayOutReport() const;
    bool canCopyNote() const;

    // Empty when hints are off.
    QString toggleDictationHint() const;
    QString transcribeTakeHint() const;
    QString layOutReportHint() const;
    QString copyNoteHint() const;

signals:
    void stateChanged();
    void textsChanged();

private:
    std::optional<QString> selectedReportId() const;
    QString translateKey(const QString& key) const;

    application::AppState& state_;
    kit::Translator& translator_;
    ReportRailModel rail_;
    QueueStatusModel queue_;
    DashboardNoticeRow notice_;
    ReportStoreBanner storeBanner_;
    std::optional<QString> storeRefusal_; // why new work is refused, while it is
};

} // namespace parlavox::screens
