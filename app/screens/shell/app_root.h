#pragma once

#include "app/application/close_sequence.h"
#include "app/core/reactive_controller.h"
#include "app_router.h"
#include "app_shortcuts.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class QQmlEngine;

namespace parlavox::application {
class OverlayHost;
class UnsavedEditsAtClose;
class WindowBoundsWatcher;
} // namespace parlavox::application
namespace parlavox::kit {
class PxDialogRoute;
}
namespace parlavox::desktop {
class OverlayClient;
}

namespace parlavox::screens {

class QtTranslations;
class RootModule;
class UpdateOffer;

// The main window's root: the theme pair it shows the pages in, the keyboard shortcuts, the
// desktop services that live as long as the window, the window's events turned into overlay
// actions, and the close sequence, run once when the window's close button is pressed.
class AppRoot : public QObject, public core::ReactiveController {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppRootState)
    QML_UNCREATABLE("Built by the start-up")
    Q_PROPERTY(QString theme READ theme NOTIFY themeInputsChanged)
    Q_PROPERTY(double interfaceScale READ interfaceScale NOTIFY themeInputsChanged)
    Q_PROPERTY(parlavox::screens::AppRouter* router READ router CONSTANT)
    Q_PROPERTY(parlavox::screens::AppShortcuts* shortcuts READ shortcuts CONSTANT)

public:
    AppRoot(RootModule& modules, QWindow& window, QQmlEngine& engine, QObject* parent = nullptr);
    ~AppRoot() override;

    // Starts listening to the window, the bounds watcher, the theme reaction, the overlay host
    // and the global hot key.
    void initState();
    // The overlay panel's host, once initState has started it.
    application::OverlayHost* overlayHost() const { return overlayHost_.get(); }

    QString theme() const { return theme_; }
    double interfaceScale() const { return interfaceScale_; }
    AppRouter* router() const;
    AppShortcuts* shortcuts() const { return shortcuts_; }

    bool isOnDashboard() const;
    // The main window has the focus and is not minimised.
    bool isMainWindowInFront() const;
    QString dictationLanguage() const;
    QString defaultReportTitle() const;
    void applyThemeInputs();

    void onWindowMinimize();
    void onWindowBlur();
    void onWindowFocus();
    // The close sequence, once the files being imported are converted and edits that could not
    // be saved were written or given up by the user; a second call meanwhile does nothing.
    QCoro::Task<> handleWindowClose();
    bool isClosing() const { return closing_ && closing_->isClosing(); }
    UpdateOffer* updateOffer() const { return updateOffer_; }
    // The page the stack shows now.
    QQuickItem* currentPage() const;

signals:
    void themeInputsChanged();
    // The close sequence has ended and the window is gone.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<application::CloseSequence> makeCloseSequence();
    std::unique_ptr<application::UnsavedEditsAtClose> makeUnsavedEditsCheck();
    // Shows why the window stays while dropped files are still being converted, until they are.
    QCoro::Task<> waitForImports();
    // Stops the decodes under way and, while queued work is cut short, says that the window
    // is closing (nullptr: nothing to say).
    QPointer<kit::PxDialogRoute> stopWorkForClose();

    RootModule& modules_;
    QPointer<QWindow> window_;
    QQmlEngine& engine_;
    AppShortcuts* shortcuts_;
    std::unique_ptr<application::WindowBoundsWatcher> watcher_;
    std::unique_ptr<application::CloseSequence> closing_;
    std::unique_ptr<application::UnsavedEditsAtClose> unsavedEdits_;
    bool checkingUnsavedEdits_ = false;
    void startOfferOnFirstDashboardFrame();

    UpdateOffer* updateOffer_ = nullptr;
    bool offerStarted_ = false;
    std::unique_ptr<desktop::OverlayClient> overlayClient_;
    std::unique_ptr<application::OverlayHost> overlayHost_;
    std::unique_ptr<QtTranslations> qtTranslations_;
    QString theme_ = QStringLiteral("light");
    double interfaceScale_ = 1.0;
    bool listening_ = false;
    bool mayClose_ = false;
};

// The scale of an interface size: compact 0.9, standard 1.0, large 1.15.
double interfaceScaleOf(int interfaceSize);

} // namespace parlavox::screens
