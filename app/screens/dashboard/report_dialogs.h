#pragma once

#include "app/application/app_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace parlavox::kit {
class Translator;
}

namespace parlavox::screens {

// The choice of the report's more-actions menu.
enum class MoreAction { exportArchive, retranscribe, deleteReport };
// "_MoreAction.export"
QString toString(MoreAction action);

// What the dashboard's dialogs lead to, given by the page: the store and editor operations
// they end in. A missing operation makes its flow do nothing.
struct DashboardPageActions {
    // Adds a report with that title to the store, selects it and stores it.
    std::function<QCoro::Task<>(QString title)> addReport;
    // Starts, pauses or resumes the dictation take in the current language.
    std::function<void()> toggleDictation;
    std::function<QCoro::Task<>(QString takeId)> deleteTake;
    // None: the selected report.
    std::function<QCoro::Task<>(std::optional<QString> reportId)> deleteReport;
    std::function<void()> exportReportArchive;
    std::function<void()> retranscribeSelectedReport;
    // How many kept takes wait to go back to the report.
    std::function<qsizetype(const QString& reportId)> keptTakesFor;
};

// The dashboard's modal steps: creating a report (asking for its title when configured),
// confirming the deletion of a take or a report, and the report's more-actions menu. The page
// attaches itself and the dialog components it declares; every flow stops silently when the
// page has gone or is hidden by the time a dialog answers (its dialogs end with it).
class ReportDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dashboard")
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY confirmChanged)
    Q_PROPERTY(QString confirmDescription READ confirmDescription NOTIFY confirmChanged)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY confirmChanged)
    Q_PROPERTY(QString createTitle READ createTitle NOTIFY textsChanged)
    Q_PROPERTY(QString createDescription READ createDescription NOTIFY textsChanged)
    Q_PROPERTY(QString createSkipLabel READ createSkipLabel NOTIFY textsChanged)
    Q_PROPERTY(QString createConfirmLabel READ createConfirmLabel NOTIFY textsChanged)
    Q_PROPERTY(QString proposedTitle READ proposedTitle NOTIFY textsChanged)
    Q_PROPERTY(QString cancelLabel READ cancelLabel NOTIFY textsChanged)
    Q_PROPERTY(QString exportLabel READ exportLabel NOTIFY textsChanged)
    Q_PROPERTY(QString retranscribeAllLabel READ retranscribeAllLabel NOTIFY textsChanged)
    Q_PROPERTY(QString deleteReportLabel READ deleteReportLabel NOTIFY textsChanged)

public:
    ReportDialogs(application::AppState& state, kit::Translator& translator, DashboardPageActions actions,
                  QObject* parent = nullptr);

    // The page and the components of its create, confirm and menu dialogs.
    Q_INVOKABLE void attach(QQuickItem* page, QQmlComponent* createReport, QQmlComponent* confirm,
                            QQmlComponent* reportActions);
    // The page is in its window and shown, not under another page.
    bool pageMounted() const;

    // The entered title trimmed, or none (skip, empty, barrier).
    QCoro::Task<std::optional<QString>> showCreateReportDialog(QString proposedTitle);
    // True only when the user confirmed.
    QCoro::Task<bool> confirmAction(QString title, QString description, QString confirmLabel);
    QCoro::Task<std::optional<MoreAction>> chooseReportAction();

    // The page's flows, each started from a handler.
    Q_INVOKABLE void createReportFromShortcut();
    Q_INVOKABLE void createReportAndRecord();
    Q_INVOKABLE void confirmDeleteTake(const QString& takeId);
    Q_INVOKABLE void confirmDeleteReport(const QString& reportId);
    Q_INVOKABLE void confirmDeleteSelectedReport();
    Q_INVOKABLE void showReportActions();

    QCoro::Task<> createReportFromShortcutFlow();
    QCoro::Task<> createReportAndRecordFlow();
    QCoro::Task<> confirmDeleteTakeFlow(QString takeId);
    QCoro::Task<> confirmDeleteReportFlow(std::optional<QString> reportId);
    QCoro::Task<> showReportActionsFlow();
    // Ignored while recording; a held take (paused) is discarded first.
    QCoro::Task<> createReport(QString title);

    QString confirmTitle() const { return confirmTitle_; }
    QString confirmDescription() const { return confirmDescription_; }
    QString confirmLabel() const { return confirmLabel_; }
    QString createTitle() const;
    QString createDescription() const;
    QString createSkipLabel() const;
    QString createConfirmLabel() const;
    QString proposedTitle() const;
    QString cancelLabel() const;
    QString exportLabel() const;
    QString retranscribeAllLabel() const;
    QString deleteReportLabel() const;

signals:
    void confirmChanged();
    void textsChanged();

private:
    QString translate(const QString& key) const;

    application::AppState& state_;
    kit::Translator& translator_;
    DashboardPageActions actions_;
    QPointer<QQuickItem> page_;
    QPointer<QQmlComponent> createComponent_;
    QPointer<QQmlComponent> confirmComponent_;
    QPointer<QQmlComponent> actionsComponent_;
    QString confirmTitle_;
    QString confirmDescription_;
    QString confirmLabel_;
};

} // namespace parlavox::screens
