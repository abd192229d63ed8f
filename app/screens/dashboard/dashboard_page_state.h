#pragma once

#include "app/core/reactive_controller.h"
#include "app/kit/px_enums.h"
#include "app/screens/dashboard/save_file_dialog.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <exception>
#include <functional>

#include <optional>

namespace parlavox::application {
class AppState;
class ReportsController;
} // namespace parlavox::application
namespace parlavox::core {
class AppNotices;
}
namespace parlavox::exporting {
class ReportServiceAdapter;
}

namespace parlavox::screens {

class DashboardEditorController;

// Where the page's intents lead outside the page: the settings route (with its argument,
// "SettingsSection.formatting", or none) and the rich copy of a text. A missing one makes its intent do nothing.
struct DashboardPageLinks {
    std::function<void(const QString& argument)> openSettings;
    std::function<QCoro::Task<>(QString text)> copyRich;
};

// The dashboard page's own state, one per navigation: its services, the start-up steps and
// the page-level flows (exports here), whose results go to the page's notice row through
// `showNotice`. The page view mounts it with itself as the context for dialogs and
// translations; flows that wait check afterwards that the page is still mounted and stop
// quietly otherwise.
class DashboardPageState : public QObject, public core::ReactiveController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dashboard's module")
    Q_PROPERTY(parlavox::screens::DashboardEditorController* editor READ editor CONSTANT)
    Q_PROPERTY(bool mounted READ isMounted NOTIFY mountedChanged)

public:
    // Shows a transient message of the page (the notice row's local notice).
    using NoticeSink = std::function<void(const QString& message, kit::PxBannerTone tone)>;

    DashboardPageState(application::AppState& appState, core::AppNotices& notices,
                       application::ReportsController& reports, DashboardEditorController& editor,
                       exporting::ReportServiceAdapter& exports, NoticeSink showNotice,
                       SaveFileDialog saveDialog = showDesktopSaveDialog, DashboardPageLinks links = {},
                       QObject* parent = nullptr);
    ~DashboardPageState() override;

    application::AppState& appState() const { return appState_; }
    core::AppNotices& notices() const { return notices_; }
    application::ReportsController& reports() const { return reports_; }
    DashboardEditorController* editor() const { return &editor_; }

    // The page view shows itself (start-up runs on the first mount) and goes away.
    Q_INVOKABLE void mount(QQuickItem* view);
    Q_INVOKABLE void unmount();
    bool isMounted() const { return !view_.isNull(); }
    QQuickItem* view() const { return view_; }
    // The interface language, which is the dictation language.
    QString language() const;

    void showNotice(const QString& message, kit::PxBannerTone tone) const;
    // The translation of `key` as the page's error notice.
    void showError(const QString& key) const;

    // Export flows: save dialog, writer, result notice.
    QCoro::Task<> exportReportArchive();
    QCoro::Task<> downloadTakeAudio(QString takeId);
    Q_INVOKABLE void requestExportReportArchive();
    Q_INVOKABLE void requestDownloadTakeAudio(const QString& takeId);

    // The page's keyboard and button intents, in the interface language. Starting, pausing or
    // resuming the take shows a failure (the microphone's, say) as the page's error notice.
    QCoro::Task<> toggleDictationFlow();
    Q_INVOKABLE void toggleDictation();
    Q_INVOKABLE void transcribeTake();
    Q_INVOKABLE void layOutReport();
    // The rich copy of the text the editor shows (the note or the dictated text).
    Q_INVOKABLE void copyNote();
    // The settings route, at that section when one is named.
    Q_INVOKABLE void openSettings(const QString& section = QString());
    Q_INVOKABLE void openFormattingSettings();
    // The store banner's retry: the keychain is asked again and the reports loaded anew, or,
    // when the store is open but its writes fail, what waits is written again.
    Q_INVOKABLE void retryReportStore();

Q_SIGNALS:
    void mountedChanged();

private:
    QString tr(const QString& key, const QVariantMap& named = {}) const;
    // What a failed export tells: nothing was saved, and that the chosen folder's disk is full
    // when it is.
    QString exportFailureText(std::exception_ptr failure) const;

    application::AppState& appState_;
    core::AppNotices& notices_;
    application::ReportsController& reports_;
    DashboardEditorController& editor_;
    exporting::ReportServiceAdapter& exports_;
    NoticeSink showNotice_;
    SaveFileDialog saveDialog_;
    DashboardPageLinks links_;
    QPointer<QQuickItem> view_;
    bool started_ = false;
};

} // namespace parlavox::screens
