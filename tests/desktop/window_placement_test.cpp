/*
 * Checks where the main window goes, given the active work area, the stored bounds and the areas
 * of the displays that exist. Two tolerance checks follow: whether bounds have changed enough to
 * differ from the stored ones, and whether a window landed close enough to the place it was given.
 */
#include "app/desktop/window_placement.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace parlavox::desktop;

namespace {

WorkArea area(const char* id, double x, double y, double w, double h)
{
    return WorkArea{id, QRectF(x, y, w, h)};
}

} // namespace

TEST(PlaceMainWindow, FollowsTheDisplaysThatExist)
{
    // The two areas meet at x = 1680, so a window lying across that edge overlaps both.
    const WorkArea primary = area("primary", 0, 0, 1680, 1000);
    const WorkArea second = area("second", 1680, 0, 1920, 1080);
    struct Case {
        const char* why;
        std::optional<WorkArea> active;
        std::optional<StoredWindowBounds> stored;
        QList<WorkArea> areas;
        WindowPlacement expected;
    };
    // Without stored bounds the window takes 90 % of the area, at most 1440x900 and at least
    // 900x620, and is centred. For 1280x800 that is 1152x720 at (64, 40). For 800x600 the minimum
    // exceeds the area, so the window sits at its origin.
    const Case cases[] = {
        {"no displays", std::nullopt, std::nullopt, {}, {QRectF(0, 0, 1440, 900), false}},
        {"first start, 1280x800",
         std::nullopt,
         std::nullopt,
         {area("a", 0, 0, 1280, 800)},
         {QRectF(64, 40, 1152, 720), false}},
        {"first start, 800x600: minimum size at the edges",
         std::nullopt,
         std::nullopt,
         {area("a", 0, 0, 800, 600)},
         {QRectF(0, 0, 900, 620), false}},
        {"first start on the active display",
         second,
         std::nullopt,
         {primary, second},
         {QRectF(1680 + 240, 90, 1440, 900), false}},
        {"unplugged display: fitted and centred on the primary, maximised kept",
         second,
         StoredWindowBounds{4000, 100, 1200, 800, true},
         {primary, second},
         {QRectF(240, 100, 1200, 800), true}},
        {"60 % on the second display: clamped into it",
         primary,
         StoredWindowBounds{1280, 100, 1000, 700, false},
         {primary, second},
         {QRectF(1680, 100, 1000, 700), false}},
        {"overlap under a quarter: off-screen",
         primary,
         StoredWindowBounds{1500, 900, 1000, 700, false},
         {primary, area("small", 1680, 0, 300, 300)},
         {QRectF(340, 150, 1000, 700), false}},
        {"equal overlaps: the primary wins",
         second,
         StoredWindowBounds{1180, 100, 1000, 700, false},
         {primary, second},
         {QRectF(680, 100, 1000, 700), false}},
        {"too large for the display",
         std::nullopt,
         StoredWindowBounds{0, 0, 2000, 1200, false},
         {primary},
         {QRectF(0, 0, 1680, 1000), false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Stored bounds go to the area they overlap most. At x = 1280, 400 of 1000 points lie on
        // the primary and 600 on the second, so x is clamped to 1680. At (1500, 900) only 180x100
        // points remain visible, far below a quarter, so the window is centred on the primary.
        // With 500 points on each side the primary wins, and x becomes 1680 - 1000 = 680.
        const WindowPlacement placement = placeMainWindow(c.active, c.stored, c.areas);
        EXPECT_EQ(placement.rect, c.expected.rect) << placement.toString().toStdString();
        EXPECT_EQ(placement.maximized, c.expected.maximized);
    }
}

TEST(StoredWindowBounds, ChangesOfAPointOrMoreOnly)
{
    const StoredWindowBounds stored{10, 10, 1000, 700, false};
    struct Case {
        const char* why;
        StoredWindowBounds bounds;
        bool differs;
    };
    // A whole point in one field is a change, and so is the maximised flag alone. Bounds
    // containing NaN count as unchanged.
    const Case cases[] = {
        {"same", stored, false},
        {"less than a point in total", {10.4, 10.4, 1000.5, 700, false}, false},
        {"one point", {11, 10, 1000, 700, false}, true},
        {"maximised", {10, 10, 1000, 700, true}, true},
        {"not a number", {std::nan(""), 10, 1000, 700, false}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.bounds.differsFrom(stored), c.differs);
    }
    // With nothing stored yet, any bounds are new.
    EXPECT_TRUE(stored.differsFrom(std::nullopt));
    EXPECT_EQ(stored.toString(), "StoredWindowBounds(1000x700 at (10,10))");
    // Coordinates are rounded for display with halves going away from zero: 0.5 gives 1 and -0.5
    // gives -1.
    EXPECT_EQ((WindowPlacement{QRectF(0.5, -0.5, 1152, 720), true}).toString(), "1152x720 at (1,-1), maximized");
    EXPECT_EQ(area("HDMI-1", 0, 0, 1920, 1080).toString(), "WorkArea(HDMI-1, 1920x1080 at (0,0))");
}

TEST(VerifyWindowLanding, ToleratesEightPointsInTotal)
{
    const QRectF wanted(100, 100, 900, 620);
    // The offsets are added up: 4 + 4 = 8 is still tolerated, 5 + 4 = 9 is a miss.
    EXPECT_FALSE(missedLanding(wanted, QRectF(104, 104, 900, 620)));
    EXPECT_TRUE(missedLanding(wanted, QRectF(105, 104, 900, 620)));
}
