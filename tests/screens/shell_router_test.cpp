/*
 * Drives AppRouter without any QML: the fixture supplies a three-route table, a clock set by hand
 * and slots that replay the router's signals into a list of page URLs. The tests compare that
 * list, the router's path and depth, and how often each route's module was built. The router takes
 * the time from the hand-set clock, yet a postponed navigation lands while that clock stands
 * still, so such calls are followed by waitUntil, which lets real time pass.
 */
#include "app/screens/shell/app_router.h"
#include "support/async.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

using namespace parlavox::screens;
using parlavox::testing::waitUntil;

namespace {

// Counts constructions, not live modules: the number never drops when a module is destroyed. The
// page argument comes back under the key the fixture's pushPage slot reads.
class CountingModule : public PageModule {
public:
    explicit CountingModule(int& started) { ++started; }
    QVariantMap pageProperties(const QVariant& argument) override { return {{"argument", argument}}; }
};

struct RouterFixture {
    qint64 now = 0;
    int splashStarted = 0;
    int dashboardStarted = 0;
    int settingsStarted = 0;
    QStringList shown;
    QVariantList arguments;
    // Declared after the clock and the counters, so they are initialised before the router
    // receives lambdas that reach them through this.
    AppRouter router{
        {
            {"/", QUrl("qrc:/splash.qml"), [this] { return new CountingModule(splashStarted); }},
            {"/dashboard/", QUrl("qrc:/dashboard.qml"), [this] { return new CountingModule(dashboardStarted); }},
            {"/settings/", QUrl("qrc:/settings.qml"), [this] { return new CountingModule(settingsStarted); }},
        },
        [this] { return now; }};

    RouterFixture()
    {
        // The three slots mirror a page stack: replace leaves one entry, push appends, pop drops
        // the last. Arguments are recorded for pushes alone.
        QObject::connect(&router, &AppRouter::replaceStack,
                         [this](const QUrl& page, const QVariantMap&) { shown = {page.toString()}; });
        QObject::connect(&router, &AppRouter::pushPage, [this](const QUrl& page, const QVariantMap& properties) {
            shown << page.toString();
            arguments << properties.value("argument");
        });
        QObject::connect(&router, &AppRouter::popPage, [this] { shown.removeLast(); });
    }
};

} // namespace

TEST(AppRouter, TheRouteTableAndItsPageStack)
{
    RouterFixture f;
    f.router.navigateTo("/");
    EXPECT_EQ(f.router.currentPath(), "/");
    // 1000 ms after the navigation at 0, so this one takes effect within the call and needs no
    // wait.
    f.now = 1000;
    f.router.navigateTo("/dashboard");
    EXPECT_EQ(f.router.currentPath(), "/dashboard/") << "\"/dashboard\" is reached as \"/dashboard/\"";
    EXPECT_EQ(f.shown, QStringList{"qrc:/dashboard.qml"});
    QPointer<PageModule> dashboard = f.router.moduleOf("/dashboard/");
    ASSERT_TRUE(dashboard);

    f.now = 2000;
    f.router.pushRoute("/settings/", "microphone");
    EXPECT_EQ(f.shown, (QStringList{"qrc:/dashboard.qml", "qrc:/settings.qml"}));
    EXPECT_EQ(f.arguments, QVariantList{"microphone"}) << "the section argument reaches the page";
    EXPECT_EQ(f.router.depth(), 2);
    f.now = 3000;
    f.router.pop();
    EXPECT_EQ(f.router.currentPath(), "/dashboard/");
    EXPECT_EQ(f.router.moduleOf("/dashboard/"), dashboard.data()) << "the page below keeps its module";
    EXPECT_EQ(f.splashStarted, 1);
    EXPECT_EQ(f.dashboardStarted, 1);
    EXPECT_EQ(f.settingsStarted, 1);

    // A module leaves with its route.
    f.now = 4000;
    f.router.navigateTo("/");
    EXPECT_TRUE(waitUntil([&] {
        // Deferred deletions are sent explicitly, since ordinary event processing at this level
        // can leave them pending and the QPointer would not turn null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dashboard.isNull();
    }));
    f.router.navigateTo("/nowhere/");
    EXPECT_EQ(f.router.currentPath(), "/");
}

TEST(AppRouter, NavigationsAreHalfASecondApart)
{
    RouterFixture f;
    f.router.navigateTo("/");
    f.now = 100;
    f.router.navigateTo("/dashboard/");
    EXPECT_EQ(f.router.currentPath(), "/") << "too soon: waits out the 500 ms";
    EXPECT_TRUE(waitUntil([&] { return f.router.currentPath() == "/dashboard/"; }));
    EXPECT_EQ(f.dashboardStarted, 1);

    // Two navigations to the same page within 500 ms: one navigation.
    f.now = 1000;
    f.router.navigateTo("/");
    f.now = 1100;
    f.router.navigateTo("/dashboard/");
    // The dashboard is asked for at 1100 and 1200, both within 500 ms of the navigation at 1000.
    // Its count goes from 1 to 2, not 3.
    f.now = 1200;
    f.router.navigateTo("/dashboard/");
    EXPECT_TRUE(waitUntil([&] { return f.router.currentPath() == "/dashboard/"; }));
    EXPECT_EQ(f.dashboardStarted, 2);

    // A waiting navigation is dropped when another one is asked for.
    f.now = 2000;
    f.router.navigateTo("/");
    f.now = 2100;
    f.router.pushRoute("/settings/");
    f.now = 2200;
    f.router.navigateTo("/dashboard/");
    EXPECT_TRUE(waitUntil([&] { return f.router.currentPath() == "/dashboard/"; }));
    EXPECT_EQ(f.settingsStarted, 0);

    // The path already shown: nothing.
    f.now = 5000;
    // At 5000 nothing would be postponed, so an unchanged count right after the call means the
    // request was ignored.
    const int before = f.dashboardStarted;
    f.router.navigateTo("/dashboard/");
    EXPECT_EQ(f.dashboardStarted, before);
}
