#pragma once

#include "page_module.h"

#include <QPointer>
#include <QUrl>

namespace parlavox::screens {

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

// "/dashboard/": the dashboard's controllers, over the shared services.
class DashboardModule : public PageModule {
    Q_OBJECT
public:
    explicit DashboardModule(RootModule& root, QObject* parent = nullptr);
    QVariantMap pageProperties(const QVariant& argument) override;

private:
    RootModule& root_;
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
