/*
 * Loads small QML snippets and checks the items they give: enabled state, colours, geometry,
 * pixels and reactions to the mouse. Mouse positions are scene coordinates, so tests that click or
 * grab a frame call `show` first. Lookup and clamping functions are checked from tables, some of
 * them also through the control that uses them. The dialog tests share one QML host and follow a
 * PxDialogRoute from opening to its `finished` signal. The last tests count paints and scene graph
 * nodes with C++ subclasses, whose Q_OBJECT macros are why the moc output is included at the end.
 */
#include "support/qml_fixture.h"

#include "app/kit/px_dialogs.h"
#include "app/kit/px_painted_items.h"
#include "app/kit/px_style.h"

#include <QCoroTask>
#include <QPainter>
#include <QSignalSpy>

#include <cmath>

#include "support/async.h"

using namespace parlavox::kit;

using Controls = QmlFixture;

TEST_F(Controls, ButtonsAreEnabledExactlyWhenTheyHaveAHandler)
{
    // The %1 marks where the handler goes: each control is loaded once with nothing there and once
    // with a handler.
    const char* const controls[] = {"PxButton { label: \"x\"; %1 }", "PxGlyphButton { %1 }", "PxRecordButton { %1 }",
                                    "PxPlayButton { %1 }",           "PxSelectField { %1 }", "PxToggle { %1 }"};
    for (const char* control : controls) {
        SCOPED_TRACE(control);
        // The handler property differs by control: changeHandler for the toggle, tapHandler for
        // the select field, pressHandler for the others. QML refuses a property that the type does
        // not have, so the right one must be chosen.
        const bool toggle = QByteArray(control).contains("Toggle");
        const bool select = QByteArray(control).contains("Select");
        const QString handler = toggle ? "changeHandler: (v) => {}"
            : select                   ? "tapHandler: () => {}"
                                       : "pressHandler: () => {}";
        QQuickItem* without = load(QString::fromLatin1(control).arg(QString()));
        QQuickItem* with = load(QString::fromLatin1(control).arg(handler));
        ASSERT_TRUE(without && with);
        EXPECT_FALSE(without->isEnabled());
        EXPECT_TRUE(with->isEnabled());
    }
    // The record button also fades when it has no handler.
    QQuickItem* disabledRecord = load("PxRecordButton { }");
    EXPECT_DOUBLE_EQ(disabledRecord->opacity(), 0.45);
    // `placeholder` outweighs the handler: the button has one and is still disabled.
    QQuickItem* placeholder = load("PxPlayButton { placeholder: true; pressHandler: () => {} }");
    EXPECT_FALSE(placeholder->isEnabled());
}

TEST_F(Controls, ButtonColoursFollowKindAndHandler)
{
    // Colours are held as token names and not as RGB values, so the rows do not depend on the
    // current theme. An empty border means that none is drawn.
    struct Row {
        PxButtonKind kind;
        bool enabled;
        const char* fill;
        const char* border;
        bool keepWeight;
    };
    const Row rows[] = {
        {PxButtonKind::Document, true, "accent.docFill", "", true},
        {PxButtonKind::Neutral, true, "surface.card", "border.button", false},
        {PxButtonKind::Danger, true, "surface.card", "banner.error.border", true},
        {PxButtonKind::Document, false, "surface.disabled", "", true}, // no border without a handler
        {PxButtonKind::App, false, "surface.disabled", "", true},
        {PxButtonKind::Accent, false, "surface.disabled", "border.strong", true},
        {PxButtonKind::Neutral, false, "surface.disabled", "border.strong", true},
    };
    for (const Row& row : rows) {
        // Kind times ten plus the enabled flag, so one number identifies the row: 21 is kind 2,
        // enabled.
        SCOPED_TRACE(int(row.kind) * 10 + row.enabled);
        const PxButtonColors colors = buttonColors(row.kind, row.enabled);
        EXPECT_EQ(colors.fill, QLatin1String(row.fill));
        EXPECT_EQ(colors.border, QLatin1String(row.border));
        EXPECT_EQ(colors.keepWeight, row.keepWeight);
    }
    EXPECT_EQ(glyphButtonColors(PxGlyphButtonKind::Primary, false).fill, QStringLiteral("surface.disabled"));
    // The same tone looks different by place: an inline notice for Absence has a mark that is not
    // square, and a banner for it has no mark at all.
    EXPECT_EQ(inlineNoticeColors(PxBannerTone::Absence).mark, QStringLiteral("accent.warn"));
    EXPECT_FALSE(inlineNoticeColors(PxBannerTone::Absence).squareMark);
    EXPECT_TRUE(bannerColors(PxBannerTone::Absence).mark.isEmpty());
    EXPECT_EQ(statusLook(PxStatus::Verifying).defaultSize, 11);
    EXPECT_EQ(statusLook(PxStatus::Ready).defaultSize, 8);
}

namespace {

// Searches the visual children depth first, the given item included, and returns null when nothing
// matches. It compares only the start of the class name, because QML appends a generated suffix to
// the class names of types written in QML.
QQuickItem* findItemOfType(QQuickItem* item, const char* type)
{
    if (QByteArray(item->metaObject()->className()).startsWith(type)) return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItemOfType(child, type)) return found;
    }
    return nullptr;
}

} // namespace

TEST_F(Controls, BusyIndicatorStandsOutFromTheButtonFill)
{
    struct Row {
        const char* kind;
        const char* indicator; // the spinner's colour token inside the button
    };
    const Row rows[] = {
        {"App", "text.onAccent"},
        {"Document", "text.onDoc"},
        {"Neutral", "accent.app"}, // on a card fill the spinner keeps its accent colour
        {"Danger", "accent.app"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        QQuickItem* button = load(QStringLiteral("PxButton { label: \"x\"; kind: PxButtonKind.%1; hint: \"Ctrl+N\"; "
                                                 "pressHandler: () => {}; busyIndicator: Component { PxSpinner {} } }")
                                      .arg(QLatin1String(row.kind)));
        ASSERT_TRUE(button);
        QQuickItem* spinner = findItemOfType(button, "PxSpinner");
        ASSERT_TRUE(spinner);
        EXPECT_EQ(spinner->property("colorToken").toString(), QLatin1String(row.indicator));
        // The button holds its fill as a token name, so the theme resolves it before the
        // comparison. Two different tokens could still give the same colour, which would make the
        // spinner invisible.
        const QColor fill = theme().colorOf(button->property("colors").toMap().value("fill").toString());
        EXPECT_NE(spinner->property("color").value<QColor>(), fill);
    }
}

TEST_F(Controls, ToggleReportsTheOppositeValueAndKeepsItsOwn)
{
    QQuickItem* toggle = load(
        "PxToggle { property var reported: []; value: true; changeHandler: (v) => reported.push(v) }");
    show();
    // Moves the toggle off the origin and processes events, so that the new position is in place
    // when the click is sent.
    toggle->setPosition({10, 10});
    QCoreApplication::processEvents();
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, toggle->mapToScene({10, 10}).toPoint());
    // A click reports the wanted value but does not apply it: with `value` at true the handler
    // gets false, and `value` is still true afterwards.
    const QVariantList reported = toggle->property("reported").toList();
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported.first().toBool(), false);
    EXPECT_TRUE(toggle->property("value").toBool()) << "the caller rebuilds it with the new value";
}

TEST_F(Controls, ModalSizeClamp)
{
    struct Row {
        QSizeF requested, window, expected;
    };
    // Each side is limited to the window's size minus 52. For the width this limit does not go
    // below 320: a window 300 wide gives 248, so the limit becomes 320 and a request for 460 gets
    // 320, wider than the window itself. In the last row the height is 500 - 52 = 448.
    const Row rows[] = {
        {{460, 240}, {400, 800}, {348, 240}}, // shrinks to leave 26 on each side
        {{460, 240}, {300, 800}, {320, 240}}, // never below 320 when asked for more
        {{300, 240}, {300, 800}, {300, 240}}, // min(300, 320) is larger than 248
        {{460, 600}, {1000, 500}, {460, 448}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.window.width());
        EXPECT_EQ(modalSize(row.requested, row.window), row.expected);
    }
    // The control follows the window it is shown in.
    QQuickItem* modal = load("PxModal { requestedWidth: 460; requestedHeight: 240 }");
    show();
    // The widths of the first two table rows, now reached by resizing the window around a live
    // control.
    resizeWindow(400, 600);
    EXPECT_DOUBLE_EQ(modal->width(), 348);
    resizeWindow(300, 600);
    EXPECT_DOUBLE_EQ(modal->width(), 320);
}

TEST_F(Controls, SurfacesClipTheirContentToTheRoundedShape)
{
    // A fill covering the whole surface: outside the rounded corners the pixels stay what they
    // are without it (backdrop and shadow), inside the content shows, also when it repaints.
    const char* const surfaces[] = {
        "PxCard { x: 20; y: 20; width: 100; height: 60; %1 }",
        "PxPopover { x: 20; y: 20; popoverWidth: 100; Item { width: 100; height: 58; %1 } }",
        "PxModal { x: 20; y: 20; requestedWidth: 100; requestedHeight: 60; %1 }",
    };
    // The fill starts hidden, so that a reference picture of the bare surface can be taken first.
    const QString fill = QStringLiteral("Rectangle { objectName: \"fill\"; anchors.fill: parent; visible: false }");
    // The surface covers pixels 20 to 119 across and 20 to 79 down. These points lie at its
    // corners or one pixel further in, where the rounding cuts the surface away.
    const QPoint corners[] = {{20, 20}, {21, 21}, {119, 20}, {20, 79}, {118, 78}};
    show();
    for (const char* surface : surfaces) {
        SCOPED_TRACE(surface);
        QQuickItem* backdrop = load(QStringLiteral("Rectangle { width: 200; height: 120; color: \"#0000ff\"; %1 }")
                                        .arg(QString::fromLatin1(surface).arg(fill)));
        ASSERT_TRUE(backdrop);
        auto* content = backdrop->findChild<QQuickItem*>(QStringLiteral("fill"));
        ASSERT_TRUE(content);
        // The corners are compared with this picture and not with plain blue, because a shadow may
        // tint them.
        const QImage without = window_->grabWindow();
        content->setVisible(true);
        for (const char* colour : {"#ff0000", "#00ff00"}) {
            content->setProperty("color", QColor(colour));
            const QImage image = window_->grabWindow();
            for (const QPoint corner : corners) {
                EXPECT_EQ(QColor(image.pixel(corner)).name(), QColor(without.pixel(corner)).name())
                    << corner.x() << ',' << corner.y();
            }
            EXPECT_EQ(QColor(image.pixel(70, 50)).name(), QLatin1String(colour));
            EXPECT_EQ(QColor(image.pixel(25, 25)).name(), QLatin1String(colour)) << "inside the curve";
        }
        // Lets go of this surface before the next one is loaded, since they are all placed at the
        // same spot.
        items_.clear();
    }
}

TEST_F(Controls, PopoverPositionClamp)
{
    struct Row {
        const char* why;
        QPointF anchor;
        QSizeF view;
        QPointF expected;
    };
    const QSizeF window(800, 600);
    // The position is held between 8 and the window's size minus the view's size minus 8. For x in
    // the second row that is 800 - 232 - 8 = 560. In the third row the upper limit for y is 600 -
    // 900 - 8 = -308, less than the lower one; the lower limit has to win, or the top of the view
    // would lie outside the window.
    const Row rows[] = {
        {"opens at the anchor", {100, 50}, {232, 100}, {100, 50}},
        {"anchored 20 from the right edge", {780, 50}, {232, 100}, {800 - 240, 50}},
        {"taller than the window: 8 from the top", {100, 300}, {232, 900}, {100, 8}},
        {"never closer than 8 to the left and top", {2, 3}, {232, 100}, {8, 8}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(popoverPosition(row.anchor, row.view, window), row.expected);
    }
}

TEST_F(Controls, SeekAreaReportsClampedFractions)
{
    QQuickItem* wave = load(
        "PxWaveform { property var seen: []; width: 200; peaks: [0.5, 1]; seekHandler: (f) => seen.push(f) }");
    show();
    wave->setPosition({100, 100});
    QCoreApplication::processEvents();
    // The waveform starts at x 100 and is 200 wide, so a press at 150 gives 50 / 200 = 0.25. The
    // move to 20 would give -0.4 and becomes 0; the move to 500 would give 2 and becomes 1. The
    // area keeps following the pointer outside its bounds while the button is held.
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, QPoint(150, 110));
    QTest::mouseMove(window_.get(), QPoint(20, 110));  // left of the waveform
    QTest::mouseMove(window_.get(), QPoint(500, 110)); // right of it
    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, QPoint(500, 110));
    const QVariantList seen = wave->property("seen").toList();
    // One report for the press and one for each move; the release may add another at the same
    // place.
    ASSERT_GE(seen.size(), 3);
    EXPECT_DOUBLE_EQ(seen.first().toDouble(), 0.25);
    EXPECT_TRUE(seen.contains(0.0));
    EXPECT_DOUBLE_EQ(seen.last().toDouble(), 1.0);
    EXPECT_FALSE(seekFraction(10, 0).has_value()) << "nothing while the area has no width";

    QQuickItem* still = load("PxWaveform { width: 200; peaks: [0.5] }");
    // Without a seekHandler the pointer keeps its ordinary shape over the area. The unnamed search
    // takes the first item found below the waveform.
    EXPECT_EQ(still->findChild<QQuickItem*>(QString(), Qt::FindChildrenRecursively)->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(Controls, MeterPanelAndSignalBarsSizes)
{
    QQuickItem* panel = load("PxMeterPanel { width: 200; height: 16; levels: [0.5] }");
    // The meter is the panel's first child and is lower than the panel: 11.2 for a height of 16.
    // The computed sizes here are compared with a tolerance, as such products are not exact in
    // binary floating point.
    QQuickItem* meter = panel->childItems().value(0);
    ASSERT_TRUE(meter);
    EXPECT_NEAR(meter->height(), 11.2, 1e-9);
    QQuickItem* bars = load("PxSignalBars { barHeight: 22 }");
    // The width follows from the bar height in the ratio 43 to 44, so 22 gives 21.5.
    EXPECT_NEAR(bars->width(), 22 * 43.0 / 44.0, 1e-9);
    QQuickItem* grip = load("PxGlyphIcon { glyph: PxGlyph.Grip; size: 10 }");
    // The grip is narrower than its nominal size: 6.2 wide for a size of 10, while the height is
    // the full 10.
    EXPECT_NEAR(grip->implicitWidth(), 6.2, 1e-9);
    EXPECT_DOUBLE_EQ(grip->implicitHeight(), 10);
}

TEST_F(Controls, HeldMeterSwitchesColour)
{
    QQuickItem* meter = load("PxLevelMeter { width: 40; height: 20; levels: [1]; held: true }");
    EXPECT_EQ(meter->property("color").value<QColor>(), theme().colorOf(QStringLiteral("wave.meterHeld")));
    // Changed on the live item, so the colour has to follow the property and not just its value at
    // loading.
    meter->setProperty("held", false);
    EXPECT_EQ(meter->property("color").value<QColor>(), theme().colorOf(QStringLiteral("wave.meter")));
}

TEST_F(Controls, ThemeScopeRebuildsTokensForBrightnessAndScale)
{
    QQuickItem* scope = load(
        "PxThemeScope { theme: \"dark\"; interfaceScale: 0.9; PxText { objectName: \"t\"; text: \"x\"; typeToken: \"type.meta\"; colorToken: \"text.title\" } }");
    ASSERT_TRUE(scope);
    // The scope sets the same theme object that `theme()` returns, so the test can ask it
    // directly.
    EXPECT_TRUE(theme().dark());
    EXPECT_DOUBLE_EQ(theme().tokens().type(QStringLiteral("type.meta")).size, 11.5);
    auto* text = scope->findChild<QQuickItem*>(QStringLiteral("t"));
    EXPECT_EQ(text->property("color").value<QColor>().rgba(), 0xFFE6EEF0u);
    // The text item is not reloaded: its colour has to follow through its token when the scope
    // changes.
    scope->setProperty("theme", QStringLiteral("light"));
    EXPECT_EQ(text->property("color").value<QColor>().rgba(), 0xFF022937u);
    // The Geist faces are registered under their own family names.
    EXPECT_EQ(PxTheme::fontFamily(QStringLiteral("GeistMono")), QStringLiteral("Geist Mono"));
    EXPECT_EQ(text->property("font").value<QFont>().family(), QStringLiteral("Geist"));
    // "system" with no desktop portal answering is light.
    scope->setProperty("theme", QStringLiteral("system"));
    EXPECT_FALSE(theme().dark());
}

namespace {

// `opened` turns true only when the popup's enter transition has ended, so a click sent after this
// meets the popup in its final place. A null popup does not satisfy the condition.
bool opened(QObject* popup)
{
    return parlavox::testing::waitUntil([&] { return popup && popup->property("opened").toBool(); });
}

// Searches from the window's content item, because a popup is not placed below the item that
// opened it. The search is repeated on each try, since the item may not exist at first, and the
// item's QObject parent is taken to be its popup.
QQuickItem* waitForItem(QQuickWindow& window, const QString& name)
{
    QQuickItem* found = nullptr;
    parlavox::testing::waitUntil([&] {
        found = window.contentItem()->findChild<QQuickItem*>(name, Qt::FindChildrenRecursively);
        return found && opened(found->parent());
    });
    return found;
}

// A host with two components to open: `dialog`, whose OK button closes its route with "saved", and
// `menu`, a plain popover 232 wide. Both declare a `route` property, which must be filled in when
// they are opened because the button calls through it.
const char* const kDialogHost = R"(
Item {
    property Component dialog: Component {
        PxModal {
            property PxDialogRoute route
            objectName: "modal"
            requestedWidth: 460
            requestedHeight: 240
            PxButton { objectName: "ok"; label: "OK"; pressHandler: () => route.close("saved") }
        }
    }
    property Component menu: Component {
        PxPopover { property PxDialogRoute route; popoverWidth: 232; Item { implicitHeight: 40; width: 232 } }
    }
}
)";

} // namespace

TEST_F(Controls, DialogResultsAndBarrierDismissal)
{
    QQuickItem* host = load(kDialogHost);
    show();
    auto* builder = host->property("dialog").value<QQmlComponent*>();

    // Closed with a value: the awaiting caller gets it.
    auto task = PxDialogs::showAppDialog(builder, host);
    // The task is awaited only after the click, since `await` blocks this thread until the dialog
    // has closed.
    auto* modal = waitForItem(*window_, QStringLiteral("modal"));
    ASSERT_TRUE(modal);
    auto* ok = modal->findChild<QQuickItem*>(QStringLiteral("ok"));
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, ok->mapToScene({5, 5}).toPoint());
    const std::optional<QVariant> result = parlavox::testing::await(std::move(task));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->toString(), QStringLiteral("saved"));

    // A click on the barrier dismisses it without a value.
    auto dismissed = PxDialogs::showAppDialog(builder, host);
    ASSERT_TRUE(waitForItem(*window_, QStringLiteral("modal")));
    // The modal is centred, so a point this close to the window's corner lies on the barrier.
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(parlavox::testing::await(std::move(dismissed)).has_value());

    // Not dismissible: the barrier is ignored.
    PxDialogRoute* route = PxDialogs::openDialog(builder, host, QStringLiteral("Fermer"), false);
    // openDialog returns the route and not a task, so the test can inspect the dialog while it is
    // open.
    ASSERT_TRUE(route && opened(route->popup()));
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, QPoint(3, 3));
    // Gives an unwanted dismissal the chance to start before the state is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(route->isOpen());
    EXPECT_TRUE(route->popup()->property("opened").toBool());
    // Attached before `dismiss`, so the signal cannot be missed. Dismissing from code works even
    // where a click on the barrier does not.
    QSignalSpy finished(route, &PxDialogRoute::finished);
    route->dismiss();
    EXPECT_TRUE(parlavox::testing::waitUntil([&] { return finished.size() == 1; }));
}

TEST_F(Controls, DialogsAndPopoversEndWithTheViewThatOpenedThem)
{
    QQuickItem* host = load(kDialogHost);
    show();
    struct Case {
        const char* why;
        bool popover;
        bool destroy; // else hidden
    };
    const Case cases[] = {{"dialog, opener hidden", false, false},
                          {"dialog, opener destroyed", false, true},
                          {"popover, opener hidden", true, false},
                          {"popover, opener destroyed", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A bare child of the host serves as the opener, so hiding or deleting it leaves the host
        // and its components for the next case.
        QPointer<QQuickItem> opener = new QQuickItem(host);
        PxDialogRoute* route = c.popover
            ? PxDialogs::openPopover(opener, {100, 100}, host->property("menu").value<QQmlComponent*>())
            : PxDialogs::openDialog(host->property("dialog").value<QQmlComponent*>(), opener);
        ASSERT_TRUE(route && opened(route->popup()));
        // A guarded pointer, since the popup may be destroyed together with its opener and a plain
        // pointer would then dangle.
        QPointer<QObject> popup = route->popup();
        QSignalSpy finished(route, &PxDialogRoute::finished);
        if (c.destroy) {
            // No event is processed between the deletion and the check: the popup has to go within
            // the same call. `finished` may follow later.
            delete opener.data();
            EXPECT_TRUE(popup.isNull()) << "gone at once";
        } else {
            opener->setVisible(false);
        }
        ASSERT_TRUE(parlavox::testing::waitUntil([&] { return finished.size() == 1; }));
        // The first argument of `finished` tells whether there is a value, the second carries it.
        EXPECT_FALSE(finished.first().value(0).toBool()) << "no value";
        // Both ends count: the popup may be destroyed, or still exist and no longer be visible.
        EXPECT_TRUE(parlavox::testing::waitUntil([&] { return !popup || !popup->property("visible").toBool(); }));
        // In the hidden cases the opener still exists and goes here; in the destroyed ones the
        // guarded pointer is null already, and deleting null does nothing.
        delete opener.data();
    }
}

TEST_F(Controls, DialogLayerFollowsResizesAndThemeChanges)
{
    QQuickItem* host = load(kDialogHost);
    show();
    auto* builder = host->property("dialog").value<QQmlComponent*>();
    PxDialogRoute* route = PxDialogs::openDialog(builder, host);
    ASSERT_TRUE(route);
    auto* modal = waitForItem(*window_, QStringLiteral("modal"));
    ASSERT_TRUE(modal);
    // Calculated anew at each call, since the modal's place and size both change with the window.
    const auto centre = [&] { return modal->mapToScene(QPointF(modal->width() / 2, modal->height() / 2)); };
    // The window is 640 wide at this point, so a centred dialog has its middle at 320.
    EXPECT_NEAR(centre().x(), 320, 1);

    resizeWindow(400, 300);
    // 400 - 52 = 348, the same limit as in modalSize, and the middle moves to half of 400 by 300.
    EXPECT_DOUBLE_EQ(modal->width(), 348);
    EXPECT_NEAR(centre().x(), 200, 1);
    EXPECT_NEAR(centre().y(), 150, 1);

    // Switching the theme keeps the dialog usable, and the barrier keeps its colour.
    const QColor scrim = route->popup()->property("scrimColor").value<QColor>();
    // Changes brightness and scale together while the dialog is open. Sizes may shift with the
    // scale, so the button's position is worked out again for the click below.
    theme().setScope(PxBrightness::dark, 1.15);
    QCoreApplication::processEvents();
    EXPECT_EQ(route->popup()->property("scrimColor").value<QColor>(), scrim);
    auto* ok = modal->findChild<QQuickItem*>(QStringLiteral("ok"));
    QSignalSpy finished(route, &PxDialogRoute::finished);
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, ok->mapToScene({5, 5}).toPoint());
    EXPECT_TRUE(parlavox::testing::waitUntil([&] { return finished.size() == 1; }));
    EXPECT_EQ(finished.first().value(1).toString(), QStringLiteral("saved"));

    // A popover is re-clamped into a window that shrinks.
    resizeWindow(800, 600);
    // Anchored at 700 and 232 wide, the popover would end at 932 in a window of 800. It moves to
    // 800 - 232 - 8 = 560, and after the resize the same rule gives 500 - 232 - 8 = 260.
    PxDialogRoute* popover = PxDialogs::openPopover(host, {700, 100}, host->property("menu").value<QQmlComponent*>());
    ASSERT_TRUE(popover && opened(popover->popup()));
    auto* popup = popover->popup();
    EXPECT_DOUBLE_EQ(popup->property("x").toDouble(), 800 - 232 - 8);
    resizeWindow(500, 400);
    EXPECT_DOUBLE_EQ(popup->property("x").toDouble(), 500 - 232 - 8);
    QSignalSpy closed(popover, &PxDialogRoute::finished);
    popover->dismiss();
    EXPECT_TRUE(parlavox::testing::waitUntil([&] { return closed.size() == 1; }));
}

// Choice cards side by side are as high as the tallest; each keeps its title at its top.
TEST_F(Controls, ChoiceCardsSideBySideKeepTheirTitlesLevel)
{
    // Has to come before `load`, which is where the snippet is compiled with its imports.
    imports_ += QStringLiteral("import QtQuick.Layouts\n");
    // The equal preferred widths with fillWidth split the 420 evenly, which makes the longer
    // description wrap over several lines. fillHeight then stretches the shorter card to the same
    // height.
    QQuickItem* row = load(QStringLiteral(
        "RowLayout { width: 420\n"
        "  PxChoiceCard { objectName: 'short'; Layout.fillWidth: true; Layout.preferredWidth: 1; Layout.fillHeight: true;"
        " title: 'Un'; description: 'Court.' }\n"
        "  PxChoiceCard { objectName: 'long'; Layout.fillWidth: true; Layout.preferredWidth: 1; Layout.fillHeight: true;"
        " title: 'Deux'; description: 'Une description assez longue pour aller sur trois lignes au moins.' }\n"
        "}"));
    ASSERT_TRUE(row);
    show();
    auto* shortCard = row->findChild<QQuickItem*>(QStringLiteral("short"));
    auto* longCard = row->findChild<QQuickItem*>(QStringLiteral("long"));
    ASSERT_TRUE(shortCard && longCard);
    // The title comparison only means something once the short card has been stretched, and
    // layouts may settle over several events.
    ASSERT_TRUE(parlavox::testing::waitUntil([&] { return shortCard->height() == longCard->height(); }));
    window_->grabWindow(); // lays out what is still pending
    // Uses the top of the radio mark, measured inside its own card, as the level of the title. -1
    // means that no mark was found; the check for a positive value catches this, as two missing
    // marks would compare as equal.
    const auto titleTop = [](QQuickItem* card) {
        QQuickItem* radio = findItemOfType(card, "PxRadioMark");
        return radio ? radio->mapToItem(card, QPointF(0, 0)).y() : -1.0;
    };
    EXPECT_GT(titleTop(shortCard), 0);
    EXPECT_DOUBLE_EQ(titleTop(shortCard), titleTop(longCard));
}

TEST_F(Controls, ATooltipIsMadeWhenThePointerRestsOnItsControlAndShowsItsLabel)
{
    // The first control has no handler and is therefore disabled, yet its tooltip still has to
    // appear; the second is an enabled one.
    const char* const controls[] = {"PxGlyphButton { showTooltip: true; tooltipLabel: \"Copier\" }",
                                    "PxPlayButton { tooltipLabel: \"Copier\"; pressHandler: () => {} }"};
    for (const char* control : controls) {
        SCOPED_TRACE(control);
        QQuickItem* button = load(QString::fromLatin1(control));
        ASSERT_TRUE(button);
        button->setPosition({100, 100});
        show();
        // Looks the tooltip up anew at each call, because it is created on demand and destroyed
        // again. `inherits` also finds types derived from the Qt Quick class.
        const auto tooltip = [&]() -> QObject* {
            for (QObject* child : button->findChildren<QObject*>())
                if (child->inherits("QQuickToolTip")) return child;
            return nullptr;
        };
        // Moves the pointer far away first, so that a position left over from the previous round
        // does not count as resting on the button.
        QTest::mouseMove(window_.get(), QPoint(400, 400));
        EXPECT_TRUE(parlavox::testing::waitUntil([&] { return tooltip() == nullptr; }))
            << "none while the pointer is elsewhere";

        QTest::mouseMove(window_.get(), QPoint(110, 110));
        ASSERT_TRUE(parlavox::testing::waitUntil([&] { return tooltip() && tooltip()->property("visible").toBool(); }));
        EXPECT_EQ(tooltip()->property("text").toString(), u"Copier"_qs);

        QTest::mouseMove(window_.get(), QPoint(400, 400));
        // Leaving has to remove the object and not merely hide it, so that a button nobody points
        // at carries no tooltip.
        EXPECT_TRUE(parlavox::testing::waitUntil([&] { return tooltip() == nullptr; }));
    }
}

namespace {

// A glyph that counts its paints.
class CountedGlyph : public PxGlyphCanvas {
    Q_OBJECT
public:
    using PxGlyphCanvas::PxGlyphCanvas;
    // Counts and then paints as usual, so that grabbed frames show the real glyph.
    void paint(QPainter* painter) override
    {
        ++paints;
        PxGlyphCanvas::paint(painter);
    }
    int paints = 0;
};

// A card shadow that counts the nodes it makes.
class CountedShadow : public PxShadow {
    Q_OBJECT
public:
    using PxShadow::PxShadow;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override
    {
        QSGNode* node = PxShadow::updatePaintNode(old, data);
        // A node is counted only when it differs from the one passed in: returning `old` is an
        // update of an existing node, and null means that there is nothing to draw.
        if (node && node != old) ++made;
        return node;
    }
    int made = 0;
};

// Pixels of `area` in `colour` (within a few steps per channel).
int pixelsOf(const QImage& frame, const QRect& area, const QColor& colour)
{
    int count = 0;
    // QRect's bottom and right are the last pixels inside, so the loops include them.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = frame.pixelColor(x, y);
            // A difference of up to 7 per channel is accepted. Edge pixels blended with the
            // background differ by more and are not counted.
            if (std::abs(c.red() - colour.red()) < 8 && std::abs(c.green() - colour.green()) < 8
                && std::abs(c.blue() - colour.blue()) < 8)
                ++count;
        }
    }
    return count;
}

} // namespace

TEST_F(Controls, AHiddenPaintedItemIsPaintedOnlyOnceShownAndThenWithItsLatestValues)
{
    // The C++ type must be registered and its module imported before the snippet that creates it
    // is loaded.
    qmlRegisterType<CountedGlyph>("KitTests", 1, 0, "CountedGlyph");
    imports_ += QStringLiteral("import KitTests\n");
    // The parent is hidden and not the glyph itself, so the glyph has to take its inherited
    // visibility into account.
    QQuickItem* host = load(QStringLiteral("Rectangle {\n"
                                           "  x: 40; y: 40; width: 80; height: 80; visible: false; color: 'white'\n"
                                           "  CountedGlyph { objectName: 'glyph'; anchors.fill: parent;"
                                           " glyph: PxGlyph.Play; color: 'blue' }\n"
                                           "}"));
    ASSERT_TRUE(host);
    auto* glyph = host->findChild<CountedGlyph*>(QStringLiteral("glyph"));
    ASSERT_TRUE(glyph);
    show();
    // Grabbing renders a frame, so a paint that was due would happen here.
    window_->grabWindow();
    EXPECT_EQ(glyph->paints, 0) << "painted while hidden";

    host->setVisible(true);
    window_->grabWindow();
    // Exactly one paint for becoming visible, however many properties were set while the glyph was
    // hidden.
    EXPECT_EQ(glyph->paints, 1);

    // Hidden again, given another colour, then shown: the new colour is what shows.
    host->setVisible(false);
    window_->grabWindow();
    // Set while hidden, so no frame shows this change by itself; the next time the glyph is shown
    // has to bring it.
    glyph->setColor(QColor(255, 0, 0));
    host->setVisible(true);
    const QImage frame = window_->grabWindow();
    const QRect area(40, 40, 80, 80);
    // The area is the host's own rectangle. Enough red pixels prove that the glyph was drawn, and
    // no blue ones that the earlier picture is not reused.
    EXPECT_GT(pixelsOf(frame, area, QColor(255, 0, 0)), 50);
    EXPECT_EQ(pixelsOf(frame, area, QColor(0, 0, 255)), 0);
}

TEST_F(Controls, AHiddenShadowIsMadeOnlyOnceShownAndThenWithItsLatestValues)
{
    qmlRegisterType<CountedShadow>("KitTests", 1, 0, "CountedShadow");
    imports_ += QStringLiteral("import KitTests\n");
    // As with the glyph, visibility is inherited from the parent, and the shadow fills a box of
    // 200 by 80.
    QQuickItem* host = load(QStringLiteral("Item {\n"
                                           "  x: 40; y: 40; width: 200; height: 80; visible: false\n"
                                           "  CountedShadow { objectName: 'shadow'; anchors.fill: parent;"
                                           " elevation: 'elevation.card' }\n"
                                           "}"));
    ASSERT_TRUE(host);
    auto* shadow = host->findChild<CountedShadow*>(QStringLiteral("shadow"));
    ASSERT_TRUE(shadow);
    show();
    window_->grabWindow();
    EXPECT_EQ(shadow->made, 0) << "made while hidden";

    host->setVisible(true);
    window_->grabWindow();
    EXPECT_EQ(shadow->made, 1);

    // Hidden again, given another colour, then shown: the new colour is what shows.
    host->setVisible(false);
    window_->grabWindow();
    // The elevation token is cleared before colour and blur are set by hand. Without blur the
    // shadow is solid, so its middle has to be pure red.
    shadow->setElevation(QString());
    shadow->setColor(QColor(255, 0, 0, 255));
    shadow->setBlur(0);
    host->setVisible(true);
    const QImage frame = window_->grabWindow();
    // The middle of the host: 40 + 200 / 2 = 140 across and 40 + 80 / 2 = 80 down.
    const QColor centre = frame.pixelColor(140, 80);
    EXPECT_EQ(centre.red(), 255);
    EXPECT_EQ(centre.green(), 0);
}

#include "controls_test.moc"
