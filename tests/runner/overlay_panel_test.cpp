/*
 * Drives the overlay panel through the "parlavox/overlay" channel and compares what the controller
 * reports with what the X server shows. SetUp registers the bridge on a messenger and controller
 * of the test's own, so each test begins without a panel. A reply comes before the server has
 * mapped or moved the window, so server state is polled with waitUntil and not read once. Tests
 * that need the window id go through showAndWait first, since the panel exists only after a show.
 */
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "runner/overlay_bridge.h"
#include "runner/overlay_panel_controller.h"
#include "support/async.h"
#include "x11_fixtures.h"

#include <QGuiApplication>
#include <QQuickView>
#include <QScreen>

#include <gtest/gtest.h>

using parlavox::engine::BinaryMessenger;
using parlavox::engine::ChannelReply;
using parlavox::engine::MethodChannel;
using parlavox::runner::OverlayPanelController;
using parlavox::testing::await;
using parlavox::testing::TargetApp;
using parlavox::testing::TestKeyboard;
using parlavox::testing::waitUntil;

namespace {

// The origin need not be (0, 0) when a desktop bar reserves space at the top or left, so the
// expected positions below add area.x() and area.y().
QRect workArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Expected place of a 400 by 92 panel kept 24 pixels from the right and bottom edges. A work area
// of 1920 by 1080 at (0, 0) gives (1496, 964).
QPoint bottomRightCorner()
{
    const QRect area = workArea();
    return {area.x() + area.width() - 400 - 24, area.y() + area.height() - 92 - 24};
}

class OverlayPanelWindow : public ::testing::Test {
protected:
    void SetUp() override { parlavox::runner::OverlayBridge::registerOn(messenger_, panel_); }

    // A client channel made for one call is enough: the handler is found through messenger_ by the
    // channel's name, so successive calls reach the same panel_.
    ChannelReply call(const QString& method, QVariantMap arguments = {})
    {
        MethodChannel channel(messenger_, QStringLiteral("parlavox/overlay"));
        return await(channel.invokeMethod(method, arguments));
    }

    // Shows the panel through the channel and waits until the server shows it where asked.
    void showAndWait(QVariantMap arguments = {})
    {
        ASSERT_EQ(call("show", arguments).kind(), ChannelReply::Kind::Value);
        // Checked before the wait, whose lambda dereferences panel() on every poll.
        ASSERT_NE(panel_.panel(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return x11_.isViewable(panel_.panel()->winId()); }));
    }

    // Without a panel the result is invalid, its map is empty and this gives (0, 0). Tests for a
    // missing panel therefore look at isValid() on the reply instead.
    QPointF reportedPosition()
    {
        const QVariantMap position = call("getPosition").result().toMap();
        return {position.value("x").toDouble(), position.value("y").toDouble()};
    }

    // Members are destroyed in reverse order: the panel goes first, while the messenger and the
    // test's X connection still exist.
    TestKeyboard x11_;
    BinaryMessenger messenger_;
    OverlayPanelController panel_;
};

TEST_F(OverlayPanelWindow, ShowsOnTopWithoutTakingTheFocus)
{
    TargetApp target;
    ASSERT_TRUE(target.waitReady());
    // The target has to be active before the panel shows; otherwise finding it active afterwards
    // would prove nothing about the show.
    ASSERT_TRUE(x11_.waitActive(target.window()));

    showAndWait();
    // Kept for the whole test, because the wait after the hide asks the server about this same
    // window.
    const unsigned long panelWindow = panel_.panel()->winId();
    ASSERT_TRUE(waitUntil([&] { return x11_.netWmState(panelWindow).contains("_NET_WM_STATE_ABOVE"); }))
        << x11_.netWmState(panelWindow).join(' ').toStdString();
    // Whatever the window manager did with the new window, it has done it once the panel shows
    // its content: the application in front is still the target.
    ASSERT_TRUE(waitUntil([&] { return panel_.panel()->isExposed(); }));
    // Delivers focus events already queued, so that Qt's focusWindow() below is up to date. The
    // focus is then checked from both sides: the server's active window and Qt's own view.
    QCoreApplication::processEvents();
    EXPECT_EQ(x11_.activeWindow(), target.window());
    EXPECT_NE(QGuiApplication::focusWindow(), panel_.panel());
    EXPECT_TRUE(panel_.panel()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel_.panel()->flags().testFlag(Qt::FramelessWindowHint));

    // Shown again (a second present) it still leaves the focus where it is.
    ASSERT_EQ(call("hide").kind(), ChannelReply::Kind::Value);
    // Without this wait the next showAndWait could be satisfied by the first mapping, before the
    // hide has taken effect.
    ASSERT_TRUE(waitUntil([&] { return !x11_.isViewable(panelWindow); }));
    showAndWait();
    EXPECT_EQ(x11_.activeWindow(), target.window());
}

TEST_F(OverlayPanelWindow, RunsTheOverlayAppInItsOwnEngine)
{
    showAndWait();
    ASSERT_NE(panel_.engine(), nullptr);
    EXPECT_EQ(panel_.engine()->entryArguments(), QStringList{"--parlavox-overlay"});
    EXPECT_EQ(panel_.panel()->source().toString(), "qrc:/qt/qml/Parlavox/Screens/OverlayAppRoot.qml");
    // Ready means that the QML was loaded and its root created; the source URL alone would match
    // even if loading had failed.
    EXPECT_EQ(panel_.panel()->status(), QQuickView::Ready);
    EXPECT_EQ(panel_.panel()->size(), QSize(400, 92));
    // A second show moves the same panel; no second engine.
    parlavox::engine::Engine* first = panel_.engine();
    showAndWait({{"x", 10}, {"y", 20}});
    EXPECT_EQ(panel_.engine(), first);
}

TEST_F(OverlayPanelWindow, GoesToTheBottomRightOfTheWorkAreaWithoutAPosition)
{
    // A size without a position still goes to the corner. The size is the default one, so
    // bottomRightCorner() holds, and it is sent as doubles.
    showAndWait({{"width", 400.0}, {"height", 92.0}});
    EXPECT_EQ(reportedPosition(), QPointF(bottomRightCorner()));
    EXPECT_TRUE(waitUntil([&] { return x11_.rootPosition(panel_.panel()->winId()) == bottomRightCorner(); }))
        << x11_.rootPosition(panel_.panel()->winId()).x() << "," << x11_.rootPosition(panel_.panel()->winId()).y();
}

TEST_F(OverlayPanelWindow, PlacesAndClampsAsAsked)
{
    const QRect area = workArea();
    struct Case {
        const char* why;
        QVariantMap arguments;
        QPoint position;
        QSize size;
    };
    // The cases run in order on one panel, each moving it from where the last one left it. x and y
    // count only as a pair, and so do width and height: a lone or non-numeric value drops the pair
    // to its default. Clamping keeps the whole panel inside the work area but adds no margin: with
    // 1920 by 1080 at (0, 0), x and y of 100000 become (1520, 988), while the default corner is
    // (1496, 964).
    const Case cases[] = {
        {"only x: the corner", {{"x", 300}}, bottomRightCorner(), {400, 92}},
        {"width without height: the default size", {{"width", 600}, {"x", 40}, {"y", 50}}, {40, 50}, {400, 92}},
        {"integers and floating-point numbers alike", {{"x", 40.0}, {"y", 50}}, {40, 50}, {400, 92}},
        {"a text is no number", {{"x", "40"}, {"y", 50}}, bottomRightCorner(), {400, 92}},
        {"far up-left: the work area's corner", {{"x", -500}, {"y", -500}}, area.topLeft(), {400, 92}},
        {"far down-right: inside the edges",
         {{"x", 100000}, {"y", 100000}},
         {area.x() + area.width() - 400, area.y() + area.height() - 92},
         {400, 92}},
        {"a given size", {{"x", 10}, {"y", 10}, {"width", 300}, {"height", 80}}, {10, 10}, {300, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        showAndWait(c.arguments);
        EXPECT_EQ(reportedPosition(), QPointF(c.position)) << "at once, before the server has moved it";
        EXPECT_TRUE(waitUntil([&] { return x11_.rootPosition(panel_.panel()->winId()) == c.position; }));
        // The panel's own window catches up with the server's moves from its events; the next
        // show starts once it has, so that no late move of this one reaches it.
        EXPECT_TRUE(
            waitUntil([&] { return panel_.panel()->position() == c.position && panel_.panel()->size() == c.size; }));
        // Asked again once the window's own events are handled: they must not have changed the
        // reported position.
        EXPECT_EQ(reportedPosition(), QPointF(c.position));
    }
}

TEST_F(OverlayPanelWindow, ComesBackWhereItWasLeftAfterARestart)
{
    showAndWait({{"x", 123}, {"y", 456}});
    const QPointF saved = reportedPosition();
    EXPECT_EQ(saved, QPointF(123, 456));
    ASSERT_EQ(call("destroy").kind(), ChannelReply::Kind::Value);
    // Destroying the panel ends its engine too, so the controller is back to its state before the
    // first show.
    EXPECT_EQ(panel_.engine(), nullptr);
    EXPECT_FALSE(call("getPosition").result().isValid()) << "no panel, no position";

    // A new process would start from the position the App saved.
    OverlayPanelController restarted;
    // A messenger of its own, since the channel name on messenger_ still leads to panel_.
    BinaryMessenger messenger;
    parlavox::runner::OverlayBridge::registerOn(messenger, restarted);
    MethodChannel channel(messenger, QStringLiteral("parlavox/overlay"));
    // The saved doubles go back unchanged. The point (123, 456) must come through without the
    // default margin or a clamp altering it.
    await(channel.invokeMethod("show", QVariantMap{{"x", saved.x()}, {"y", saved.y()}}));
    ASSERT_TRUE(waitUntil([&] { return x11_.isViewable(restarted.panel()->winId()); }));
    EXPECT_TRUE(waitUntil([&] { return x11_.rootPosition(restarted.panel()->winId()) == QPoint(123, 456); }));
    EXPECT_EQ(await(channel.invokeMethod("getPosition")).result().toMap(), (QVariantMap{{"x", 123.0}, {"y", 456.0}}));
}

TEST_F(OverlayPanelWindow, WithoutAPanelOnlyShowCreatesOne)
{
    // With no panel these methods succeed and do nothing, so a caller need not know whether one is
    // shown.
    for (const char* method : {"hide", "startDrag", "destroy"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(call(method).kind(), ChannelReply::Kind::Value);
    }
    EXPECT_FALSE(call("getPosition").result().isValid());
    // A method the channel does not know gets a different reply from a known one with nothing to
    // do.
    EXPECT_EQ(call("resize").kind(), ChannelReply::Kind::NotImplemented);
    // Checked last, so it covers all the calls above: none of them built an engine.
    EXPECT_EQ(panel_.engine(), nullptr);
}

} // namespace
