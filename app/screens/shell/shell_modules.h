#pragma once

#include "page_module.h"

#include <QPointer>
#include <QUrl>

#include <memory>

namespace parlavox::application {
class ReportsController;
}
namespace parlavox::desktop {
class RichClipboardClient;
}
namespace parlavox::exporting {
class ReportServiceAdapter;
}

namespace parlavox::screens {

class DashboardEditorController;
class DashboardPageState;
class DashboardScaffold;
class ReportDialogs;
class RootModule;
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

private:
    RootModule& root_;
    std::unique_ptr<exporting::ReportServiceAdapter> exports_;
    std::unique_ptr<desktop::RichClipboardClient> clipboard_;
    std::unique_ptr<application::ReportsController> reports_;
    std::unique_ptr<DashboardEditorController> editor_;
    std::unique_ptr<DashboardScaffold> scaffold_;
    std::unique_ptr<DashboardPageState> pageState_;
    std::unique_ptr<ReportDialogs> dialogs_;
};

// "/settings/": the settings page's controllers; the argument names the section to open.
class SettingsModule : public PageModule {
    Q_OBJECT
public:
    explicit SettingsModule(RootModule& root, QObject* parent = nullptr);
    QVariantMap pageProperties(const QVariant& argument) override;

private:
    RootModule& root_;
};

} // namespace parlavox::screens
