#pragma once

#include "page_module.h"

#include <QPointer>
#include <QUrl>

#include <memory>

namespace parlavox::application {
class ReportsController;
}
namespace parlavox::desktop {
class AccessibilityActions;
class RichClipboardClient;
} // namespace parlavox::desktop
namespace parlavox::exporting {
class ReportServiceAdapter;
}

namespace parlavox::screens {

class DashboardEditorController;
class DashboardPageState;
class DashboardScaffold;
class KeptTakesOffer;
class ModelsViewController;
class ReportDialogs;
class RootModule;
class SettingsController;
class SettingsPageState;
class SplashController;

// The QML page of a route: the screens module's file when it is part of the build, otherwise
// an empty page.
QUrl screenPage(const QString& fileName);

// "/": the splash controller, created when the route is entered; creating it starts the
// application's start-up.
class SplashModule : public PageModule {
    Q_OBJECT
public:
    explicit SplashModule(RootModule& root, QObject* parent = nullptr);
    QVariantMap pageProperties(const QVariant& argument) override;
    SplashController* controller() const { return controller_; }

private:
    SplashController* controller_;
};

// "/dashboard/": the dashboard's controllers over the shared services: the reports loader,
// the editor, the page's state with its export flows, the frame's view state and the dialogs.
// The page gets the last three.
class DashboardModule : public PageModule {
    Q_OBJECT
public:
    explicit DashboardModule(RootModule& root, QObject* parent = nullptr);
    ~DashboardModule() override;
    QVariantMap pageProperties(const QVariant& argument) override;

    DashboardEditorController& editor() const { return *editor_; }
    DashboardPageState& pageState() const { return *pageState_; }
    DashboardScaffold& scaffold() const { return *scaffold_; }
    ReportDialogs& dialogs() const { return *dialogs_; }
    KeptTakesOffer& keptTakes() const { return *keptTakes_; }

private:
    RootModule& root_;
    std::unique_ptr<exporting::ReportServiceAdapter> exports_;
    std::unique_ptr<desktop::RichClipboardClient> clipboard_;
    std::unique_ptr<application::ReportsController> reports_;
    std::unique_ptr<DashboardEditorController> editor_;
    std::unique_ptr<DashboardScaffold> scaffold_;
    std::unique_ptr<DashboardPageState> pageState_;
    std::unique_ptr<ReportDialogs> dialogs_;
    std::unique_ptr<KeptTakesOffer> keptTakes_;
};

// "/settings/": the settings controller, the models view and the accessibility row over the
// shared services, and for each navigation a page state opening on the section the argument
// names. Its close action pops the route; when the route leaves, the page state goes with the
// module and dismisses the dialogs the page opened.
class SettingsModule : public PageModule {
    Q_OBJECT
public:
    explicit SettingsModule(RootModule& root, QObject* parent = nullptr);
    ~SettingsModule() override;
    QVariantMap pageProperties(const QVariant& argument) override;
    // The page state of the last navigation, while it lives.
    SettingsPageState* pageState() const;

private:
    RootModule& root_;
    SettingsController* settings_;
    ModelsViewController* models_;
    desktop::AccessibilityActions* accessibility_;
    QPointer<SettingsPageState> page_;
};

} // namespace parlavox::screens
