/*
 * Runs the kit's painters off screen and checks the result pixel by pixel, alongside the static
 * functions that choose bar counts, peaks and stroke widths. paintInto hands a painter a
 * transparent image, and the tests read single pixels back, so an alpha of 0 means nothing was
 * drawn there. Expected positions are worked out from the size given to both the image and paint,
 * so the two have to agree. The shadow tests go without paintInto: they read a blurred mask
 * directly, then build a whole shadow from such a mask and compare it with the small patch
 * PxShadow returns.
 */
#include "app/kit/px_painted_items.h"
#include "app/kit/px_painters.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace parlavox::kit;

namespace {

QImage paintInto(QSize size, const std::function<void(QPainter&)>& paint)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    return image;
}

// Coordinates are truncated, not rounded: 12.5 reads row 12 and 119.5 reads row 119. A point on
// the centre line of a 1 px stroke therefore lands on the pixel the stroke covers.
int alphaAt(const QImage& image, double x, double y)
{
    return qAlpha(image.pixel(int(x), int(y)));
}

const QColor kInk(0x12, 0x34, 0x56);

} // namespace

TEST(Painters, WaveformBarCountsAndPeakIndices)
{
    struct Row {
        double width;
        int bars;
    };
    // Bars start every 4 px. A width of 6 has starts at 0 and 4, hence two bars; 401 leaves 1 px
    // after the hundredth and gains no other; a width of 1 still gets one.
    const Row rows[] = {{2, 1}, {6, 2}, {1, 1}, {100, 25}, {401, 100}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        EXPECT_EQ(PxWaveformPainter::barCount(row.width), row.bars);
    }
    // 100 px over 3 peaks: each peak repeats across about eight bars.
    const int count = PxWaveformPainter::barCount(100);
    int repeats[3] = {};
    for (int j = 0; j < count; ++j) ++repeats[PxWaveformPainter::peakIndex(j, count, 3)];
    EXPECT_EQ(repeats[0] + repeats[1] + repeats[2], 25);
    for (int r : repeats) EXPECT_NEAR(r, 8, 1);
    // 24 * 2000 / 25 = 1920: with more peaks than bars, a bar takes the first peak of its share,
    // so the last bar does not read peak 1999.
    EXPECT_EQ(PxWaveformPainter::peakIndex(24, 25, 2000), 1920);
}

TEST(Painters, WaveformBarsColourAndHeight)
{
    PxWaveformPainter painter;
    // Ten peaks over 40 px make ten bars, so peak j is bar j and x = 4j + 1 falls inside it. The
    // two odd peaks are then found at x = 13 and x = 25.
    painter.peaks = QList<double>(10, 0.5);
    painter.peaks[3] = 1.4; // above 1: full height
    painter.peaks[6] = 0.0; // still a bar of 2 px
    painter.idle = Qt::gray;
    painter.played = Qt::blue;
    painter.unplayed = Qt::red;
    painter.progress = 0.5;
    const QImage image = paintInto({40, 26}, [&](QPainter& p) { painter.paint(p, QSizeF(40, 26)); });
    // Ten bars; bars 0 to 4 played, 5 to 9 unplayed.
    EXPECT_EQ(QColor(image.pixel(4 * 4 + 1, 13)).rgb(), QColor(Qt::blue).rgb());
    EXPECT_EQ(QColor(image.pixel(5 * 4 + 1, 13)).rgb(), QColor(Qt::red).rgb());
    // A zero peak still draws 2 px; the gap between bars stays empty.
    EXPECT_GT(alphaAt(image, 6 * 4 + 1, 12.5), 0);
    // The 2 px bar is centred in the 26 px height, on rows 12 and 13, so row 10 is already outside
    // it.
    EXPECT_EQ(alphaAt(image, 6 * 4 + 1, 10), 0);
    EXPECT_EQ(alphaAt(image, 3, 13), 0);
    EXPECT_EQ(alphaAt(image, 3 * 4 + 1, 2), 255); // bar 3 at full height
    // A peak of 0.5 gives 13 px centred in 26, from 6.5 to 19.5, which leaves row 2 empty.
    EXPECT_EQ(alphaAt(image, 1, 2), 0);           // half height elsewhere

    // No progress is a state of its own, not the same as 0: the bars take the idle colour from the
    // first to the last, rather than the unplayed one.
    painter.progress.reset();
    const QImage idle = paintInto({40, 26}, [&](QPainter& p) { painter.paint(p, QSizeF(40, 26)); });
    EXPECT_EQ(QColor(idle.pixel(1, 13)).rgb(), QColor(Qt::gray).rgb());
    EXPECT_EQ(QColor(idle.pixel(9 * 4 + 1, 13)).rgb(), QColor(Qt::gray).rgb());
}

TEST(Painters, LevelMeterShowsTheNewestLevelsOnTheRight)
{
    EXPECT_EQ(PxLevelMeterPainter::barCount(40), 8);
    // Only 3 levels over 8 bars: the 5 leftmost show the minimum height.
    for (int j = 0; j < 5; ++j) EXPECT_EQ(PxLevelMeterPainter::levelIndex(j, 8, 3), -1);
    // Levels are aligned to the right: bar j shows level j - (8 - 3), so bar 7 shows level 2 and
    // bars 0 to 4 come out negative, reported as -1.
    EXPECT_EQ(PxLevelMeterPainter::levelIndex(7, 8, 3), 2);
    // With more levels than bars the oldest are left out: 80 - 8 = 72 is the first one shown.
    EXPECT_EQ(PxLevelMeterPainter::levelIndex(0, 8, 80), 72);

    // Bars are 5 px apart here, and the three levels land on bars 5, 6 and 7.
    PxLevelMeterPainter painter{{1.0, 0.0, 1.0}, kInk};
    const QImage image = paintInto({40, 20}, [&](QPainter& p) { painter.paint(p, QSizeF(40, 20)); });
    EXPECT_GT(alphaAt(image, 1, 10), 0); // bar 0: no level, 3 px at the centre
    EXPECT_EQ(alphaAt(image, 1, 6), 0);
    EXPECT_EQ(alphaAt(image, 5 * 7 + 1, 5), 255); // newest level 1.0: full height
    EXPECT_EQ(alphaAt(image, 5 * 6 + 1, 5), 0);   // level 0: minimum height only
}

TEST(Painters, GlyphStrokesAtKnownPixels)
{
    struct Row {
        const char* why;
        PxGlyph glyph;
        QPointF inked[2];
        QPointF empty;
    };
    // The box is 100 px wide, so the coordinates read as percentages of the glyph's box. The redo
    // arc is a circle of radius 31 about the centre: its first point lies 36 degrees above the
    // horizontal, at about (75, 31), and its second is the lowest point.
    const Row rows[] = {
        {"check corner", PxGlyph::Check, {{41, 74}, {80, 28}}, {50, 20}},
        {"cross centre", PxGlyph::Cross, {{50, 50}, {24, 76}}, {50, 20}},
        {"pause bars", PxGlyph::Pause, {{38, 50}, {61, 50}}, {50, 50}},
        {"play triangle", PxGlyph::Play, {{40, 50}, {70, 50}}, {20, 50}},
        {"chevron tip", PxGlyph::ChevronDown, {{50, 63}, {26, 41}}, {50, 30}},
        {"grip dots", PxGlyph::Grip, {{28, 24}, {72, 76}}, {50, 50}},
        {"more dots", PxGlyph::More, {{18, 50}, {82, 50}}, {34, 50}},
        {"download stem and tray", PxGlyph::Download, {{50, 30}, {50, 87}}, {30, 20}},
        {"redo arc", PxGlyph::Redo, {{50 + 31 * 0.809, 50 - 31 * 0.588}, {50, 81}}, {50, 50}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const PxGlyphPainter painter{row.glyph, kInk};
        const QImage image = paintInto({100, 100}, [&](QPainter& p) { painter.paint(p, QSizeF(100, 100)); });
        // The points lie well within the strokes, so a high alpha is required; a faint antialiased
        // edge would not pass.
        for (const QPointF& at : row.inked) EXPECT_GT(alphaAt(image, at.x(), at.y()), 200) << at.x() << "," << at.y();
        EXPECT_EQ(alphaAt(image, row.empty.x(), row.empty.y()), 0);
    }
    // The pilcrow is a character of the icon: its painter leaves the box empty.
    const PxGlyphPainter pilcrow{PxGlyph::Pilcrow, kInk};
    const QImage empty = paintInto({40, 40}, [&](QPainter& p) { pilcrow.paint(p, QSizeF(40, 40)); });
    EXPECT_EQ(empty, paintInto({40, 40}, [](QPainter&) {}));
    EXPECT_DOUBLE_EQ(PxGlyphPainter::strokeWidth(20), 2.3);
    // The ratio at 20 px, 0.115, would give only 0.92 at 8 px. The expected 1.2 keeps small glyphs
    // from getting too thin.
    EXPECT_DOUBLE_EQ(PxGlyphPainter::strokeWidth(8), 1.2);
}

TEST(Painters, MarkAndOutlines)
{
    const PxMarkPainter mark{Qt::red, Qt::green, Qt::blue};
    const QImage image = paintInto({172, 176}, [&](QPainter& p) { mark.paint(p, QSizeF(172, 176)); });
    // Each sum moves a point by the origin (42, 40) into the image, then steps inside a shape:
    // this one is (9, 88), the next two (41, 86) and (156, 88).
    EXPECT_EQ(QColor(image.pixel(42 - 42 + 9, 100 - 40 + 28)).rgb(), QColor(Qt::red).rgb());
    EXPECT_EQ(QColor(image.pixel(74 - 42 + 9, 76 - 40 + 50)).rgb(), QColor(Qt::green).rgb());
    EXPECT_EQ(QColor(image.pixel(138 - 42 + 60, 119 - 40 + 9)).rgb(), QColor(Qt::blue).rgb());
    EXPECT_EQ(alphaAt(image, 2, 2), 0);

    const PxDashedRingPainter ring{kInk};
    const QImage ringImage = paintInto({26, 26}, [&](QPainter& p) { ring.paint(p, QSizeF(26, 26)); });
    int inked = 0, total = 0;
    for (int x = 0; x < 26; ++x) {
        ++total;
        inked += alphaAt(ringImage, x, 0.5) > 0 ? 1 : 0;
    }
    EXPECT_EQ(alphaAt(ringImage, 13, 13), 0);
    EXPECT_GT(inked, 0);

    const PxArcSpinnerPainter spinner{kInk};
    const QImage arc = paintInto({20, 20}, [&](QPainter& p) { spinner.paint(p, QSizeF(20, 20)); });
    EXPECT_GT(alphaAt(arc, 10, 0.75), 100); // starts at the top
    EXPECT_GT(alphaAt(arc, 0.75, 10), 100); // three quarters clockwise end on the left
    EXPECT_EQ(alphaAt(arc, 15, 4), 0) << "the top-right quarter stays open";
}

// Each straight side of a dashed card shows 4 px dashes with 3.5 px gaps, the corners go on
// with the same pattern, and nothing is drawn inside.
TEST(Painters, DashedCardAlongEverySide)
{
    const PxDashedCardPainter card{kInk, 10};
    const QSize size(300, 120);
    const QImage image = paintInto(size, [&](QPainter& p) { card.paint(p, QSizeF(size)); });
    struct Side {
        const char* name;
        QPointF from, step;
        int length;
    };
    // The walks start 12 px in, past the corners of radius 10, and stop 12 px before the far end:
    // 300 - 24 = 276 and 120 - 24 = 96.
    const Side sides[] = {
        {"top", {12, 0.5}, {1, 0}, 276},
        {"bottom", {12, 119.5}, {1, 0}, 276},
        {"left", {0.5, 12}, {0, 1}, 96},
        {"right", {299.5, 12}, {0, 1}, 96},
    };
    for (const Side& side : sides) {
        SCOPED_TRACE(side.name);
        int dashes = 0, inked = 0;
        bool inDash = false;
        for (int i = 0; i < side.length; ++i) {
            const QPointF at = side.from + side.step * i;
            const bool ink = alphaAt(image, at.x(), at.y()) > 60;
            // A dash is counted where ink begins after a gap, or at the first pixel if the walk
            // starts within a dash.
            if (ink && !inDash) ++dashes;
            inked += ink ? 1 : 0;
            inDash = ink;
        }
        // A dash and its gap take 4 + 3.5 = 7.5 px, so 276 px hold 36.8 periods and 96 px hold
        // 12.8. The tolerances allow for dashes cut by the ends of the walk and for edges that
        // fall between pixels.
        const double periods = side.length / 7.5;
        EXPECT_NEAR(dashes, periods, 2);
        EXPECT_NEAR(double(inked) / side.length, 4.0 / 7.5, 0.12);
    }
    const auto inkIn = [&](QRect box) {
        int ink = 0;
        // QRect's bottom and right are the last row and column inside it, so the loops include
        // them.
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) ink += alphaAt(image, x, y) > 60 ? 1 : 0;
        return ink;
    };
    for (const QRect corner :
         {QRect(0, 0, 10, 10), QRect(290, 0, 10, 10), QRect(0, 110, 10, 10), QRect(290, 110, 10, 10)})
        EXPECT_GT(inkIn(corner), 0) << corner.x() << "," << corner.y();
    // A corner of radius 10 cuts in by about 10 - 7.1 = 2.9 px on its diagonal, so a box that
    // starts 5 px in clears the outline.
    EXPECT_EQ(inkIn(QRect(5, 5, 290, 110)), 0);
}

TEST(Painters, RepaintRules)
{
    PxWaveformPainter a;
    a.peaks = {0.1, 0.2};
    PxWaveformPainter b = a; // the same list object
    EXPECT_FALSE(b.needsRepaint(a));
    // Lists are compared by identity, not by value. A caller that rebuilds an equal list on each
    // update causes a repaint each time; passing on a copy of the same QList does not.
    b.peaks = QList<double>{0.1, 0.2}; // equal values, another list
    EXPECT_TRUE(b.needsRepaint(a));
    PxWaveformPainter c = a;
    c.progress = 0.3;
    EXPECT_TRUE(c.needsRepaint(a));
    const PxGlyphPainter g1{PxGlyph::Play, kInk}, g2{PxGlyph::Play, kInk}, g3{PxGlyph::Pause, kInk};
    EXPECT_FALSE(g2.needsRepaint(g1));
    EXPECT_TRUE(g3.needsRepaint(g1));
}

TEST(Painters, ABlurredBoxIsOpaqueWithinClearWithoutHalfOnItsEdgesAndSymmetric)
{
    struct Case {
        const char* why;
        QSize canvas;
        double margin;
        double blur;
        bool solidCentre;
    };
    // In the first two cases the margin exceeds the blur, so the canvas corner stays clear. In the
    // last the box is only 25 by 9 px under a blur of 30, so even its centre never becomes opaque.
    const Case cases[] = {
        {"a take tile's card", {1101, 181}, 30, 24, true},
        {"rows padded to four bytes", {203, 77}, 20, 6, true},
        {"a box thinner than the blur", {61, 45}, 18, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QRectF box(c.margin, c.margin, c.canvas.width() - 2 * c.margin, c.canvas.height() - 2 * c.margin);
        const QImage mask = PxShadow::blurredBox(c.canvas, box, 8, c.blur);
        ASSERT_EQ(mask.size(), c.canvas);
        // The mask has one byte per pixel, but its rows are padded: 203 pixels take 204 bytes.
        // Going through constScanLine keeps the rows from drifting.
        const auto at = [&](int x, int y) { return int(mask.constScanLine(y)[x]); };
        const int w = c.canvas.width(), h = c.canvas.height();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Within the rasteriser's rounding of the box's curves.
                ASSERT_NEAR(at(x, y), at(w - 1 - x, y), 1) << x << "," << y;
                ASSERT_NEAR(at(x, y), at(x, h - 1 - y), 1) << x << "," << y;
            }
        }
        if (c.solidCentre) {
            EXPECT_EQ(at(0, 0), 0);
            EXPECT_EQ(at(w / 2, h / 2), 255);
            // On a straight edge half of the blur falls inside the box, which gives about 255 / 2.
            EXPECT_NEAR(at(int(c.margin), h / 2), 128, 24);
            EXPECT_NEAR(at(w / 2, int(c.margin)), 128, 24);
        } else {
            EXPECT_GT(at(w / 2, h / 2), 0);
            EXPECT_LT(at(w / 2, h / 2), 255);
        }
    }
}

TEST(Painters, AShadowOfAnyHeightIsItsWholeBlurMadeOnceForItsCorners)
{
    struct Case {
        const char* why;
        double blur, offsetY, spread;
        QColor colour;
    };
    const Case cases[] = {
        {"a card's shadow", 16, 4, 0, QColor(0, 0, 0, 40)},
        {"a selected card's halo", 0, 0, 3, QColor(80, 120, 240, 90)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PxShadow shadow;
        shadow.setColor(c.colour);
        shadow.setBlur(c.blur);
        shadow.setOffsetY(c.offsetY);
        shadow.setSpread(c.spread);
        shadow.setRadius(10);
        const QSizeF size(420, 3000);
        const PxShadow::Patch patch = shadow.patch(size);
        ASSERT_FALSE(patch.image.isNull());
        // The same patch for a box of 100,000: what it costs does not grow with the box.
        EXPECT_EQ(shadow.patch(QSizeF(420, 100000)).image, patch.image);

        // The whole box blurred and tinted, as one image.
        const double e = shadow.extent();
        // The size includes the room the shadow needs on each side, so the extent is taken off
        // first to find the card's own box, which is then moved by the offset and grown by the
        // spread.
        const QRectF box = QRectF(e, e, size.width() - 2 * e, size.height() - 2 * e)
                               .translated(0, c.offsetY)
                               .adjusted(-c.spread, -c.spread, c.spread, c.spread);
        QImage whole(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        {
            // The block ends the painter before the image's pixels are read.
            QPainter tint(&whole);
            // The radius grows with the spread, so a halo of 3 px around corners of 10 has corners
            // of 13.
            tint.drawImage(0, 0, PxShadow::blurredBox(size.toSize(), box, 10 + c.spread, c.blur));
            // SourceIn keeps the mask's coverage and replaces its colour, so the fill below tints
            // the shadow without covering the empty part.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(whole.rect(), c.colour);
        }
        // Each pixel of the whole is the patch's, the middle row and column stretched.
        const QSize stretch = patch.stretch;
        const int pw = patch.image.width(), ph = patch.image.height();
        // Maps a position in the whole to one in the patch: the two ends one to one, everything
        // between to the single index edge. With edge 40 and a patch of 81 for a length of 3000,
        // 10 stays 10, 1500 becomes 40 and 2990 becomes 2990 - 2919 = 71. An edge of 0 means that
        // direction is not stretched.
        const auto source = [](int at, int length, int patchLength, int edge) {
            if (edge == 0 || at < edge) return at;
            if (at >= length - edge) return at - (length - patchLength);
            return edge;
        };
        for (int y = 0; y < whole.height(); ++y) {
            const int py = source(y, whole.height(), ph, stretch.height());
            for (int x = 0; x < whole.width(); ++x) {
                const int px = source(x, whole.width(), pw, stretch.width());
                ASSERT_EQ(whole.pixel(x, y), patch.image.pixel(px, py)) << x << "," << y;
            }
        }
    }
}
