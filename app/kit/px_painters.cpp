/*
 * Draws the icons, waveform, level meter, dashed outlines, spinner and mark with plain QPainter
 * calls, scaled or fitted to the size passed in. A paint method reads only its painter's fields
 * and that size, and brackets its changes with save and restore so that the caller's painter state
 * survives. The two bar painters derive a bar count from the width and then map each bar to a list
 * entry, while both dashed outlines go through strokeDashed. needsRepaint compares a painter with
 * the one it replaces.
 */
#include "px_painters.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace parlavox::kit {

namespace {

QPen strokePen(const QColor& color, double width, Qt::PenCapStyle cap = Qt::RoundCap)
{
    QPen pen(color, width, Qt::SolidLine, cap, Qt::RoundJoin);
    return pen;
}

// A dashed outline measured along the path: dash, gap, dash... from its start. The path is
// flattened once and walked segment by segment (measuring every point along the curve anew
// made a large card cost tens of milliseconds to paint).
void strokeDashed(QPainter& painter, const QPainterPath& path, const QColor& color, double dash, double gap)
{
    const double period = dash + gap;
    double phase = 0; // where the walk is within the current dash and gap
    QPainterPath dashes;
    for (const QPolygonF& polygon : path.toSubpathPolygons()) {
        // A new subpath starts its own line, although the phase runs on from the one before.
        bool penDown = false;
        for (qsizetype i = 1; i < polygon.size(); ++i) {
            const QPointF from = polygon[i - 1];
            const QPointF delta = polygon[i] - from;
            const double length = std::hypot(delta.x(), delta.y());
            // A segment without length would divide by zero below.
            if (length <= 0) continue;
            double done = 0;
            // With dash 3 and gap 3, a segment of length 5 draws 3 and skips 2, leaving phase 5;
            // the next segment first skips the last 1 of the gap and then draws.
            while (true) {
                const bool drawing = phase < dash;
                const double remaining = (drawing ? dash : period) - phase;
                const double left = length - done;
                const bool segmentEnds = left <= remaining;
                const double step = segmentEnds ? left : remaining;
                if (drawing) {
                    // penDown outlasts a segment, so a dash that runs round a bend stays one
                    // connected line.
                    if (!penDown) dashes.moveTo(from + delta * (done / length));
                    dashes.lineTo(from + delta * ((done + step) / length));
                    penDown = true;
                }
                // A segment that ends exactly with its dash or gap falls through, so that the
                // phase still switches over.
                if (segmentEnds && left < remaining) {
                    phase += step;
                    break;
                }
                // The dash or the gap is complete here.
                phase = drawing ? dash : 0;
                penDown = false;
                if (segmentEnds) break;
                done += step;
            }
        }
    }
    // Flat caps keep the dash lengths true: round ones would add 0.5 at both ends and narrow a gap
    // of 3 to 2.
    painter.setPen(strokePen(color, 1, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(dashes);
}

} // namespace

double PxGlyphPainter::strokeWidth(double height)
{
    // A height of 20 gives 2.3; at 10 the result would be 1.15, so the minimum of 1.2 applies.
    return std::max(1.2, 0.115 * height);
}

void PxGlyphPainter::paint(QPainter& p, QSizeF size) const
{
    const double w = size.width(), h = size.height();
    if (glyph == PxGlyph::Pilcrow) return; // shown as the character "¶" by the icon instead
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPen stroke = strokePen(color, strokeWidth(h));
    // Figures are given as fractions of the item, with y pointing down.
    const auto pt = [&](double x, double y) { return QPointF(x * w, y * h); };
    const auto polyline = [&](std::initializer_list<QPointF> points) {
        p.setPen(stroke);
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        bool first = true;
        for (const QPointF& point : points) {
            if (first)
                path.moveTo(point);
            else
                path.lineTo(point);
            first = false;
        }
        p.drawPath(path);
    };
    const auto fill = [&] {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
    };
    switch (glyph) {
    case PxGlyph::Check: polyline({pt(0.2, 0.53), pt(0.41, 0.74), pt(0.8, 0.28)}); break;
    case PxGlyph::Cross:
        polyline({pt(0.24, 0.24), pt(0.76, 0.76)});
        polyline({pt(0.76, 0.24), pt(0.24, 0.76)});
        break;
    case PxGlyph::Pause:
        fill();
        // The bars cover 0.3 to 0.47 and 0.53 to 0.7, evenly about the middle; a corner radius of
        // half their width rounds the ends.
        for (double left : {0.3, 0.53}) {
            p.drawRoundedRect(QRectF(left * w, 0.19 * h, 0.17 * w, 0.62 * h), 0.085 * w, 0.085 * w);
        }
        break;
    case PxGlyph::Play: {
        fill();
        const QPointF triangle[] = {pt(0.34, 0.2), pt(0.34, 0.8), pt(0.82, 0.5)};
        p.drawPolygon(triangle, 3);
        break;
    }
    case PxGlyph::ChevronDown: polyline({pt(0.26, 0.41), pt(0.5, 0.63), pt(0.74, 0.41)}); break;
    case PxGlyph::Grip:
        fill();
        for (double x : {0.28, 0.72}) {
            // Both radii come from the width, so the dots stay round in an item that is not
            // square.
            for (double y : {0.24, 0.5, 0.76}) p.drawEllipse(pt(x, y), 0.115 * w, 0.115 * w);
        }
        break;
    case PxGlyph::More:
        fill();
        for (double x : {0.18, 0.5, 0.82}) p.drawEllipse(pt(x, 0.5), 0.075 * h, 0.075 * h);
        break;
    case PxGlyph::Download:
        polyline({pt(0.5, 0.13), pt(0.5, 0.6)});
        polyline({pt(0.29, 0.41), pt(0.5, 0.62), pt(0.71, 0.41)});
        polyline({pt(0.19, 0.71), pt(0.19, 0.87), pt(0.81, 0.87), pt(0.81, 0.71)});
        break;
    case PxGlyph::Pilcrow: break;
    case PxGlyph::Redo:
    default: {
        const QPointF c(0.5 * w, 0.5 * h);
        const double r = 0.31 * std::min(w, h);
        const double pi = std::numbers::pi;
        // Screen angles (y down): start −π/5, sweep 1.55π clockwise. Qt counts degrees the
        // other way round.
        const double startDeg = -(-pi / 5) * 180 / pi;
        // The start becomes 36° and the sweep -279°; arcTo runs clockwise for a negative sweep.
        const double sweepDeg = -(1.55 * pi) * 180 / pi;
        p.setPen(stroke);
        p.setBrush(Qt::NoBrush);
        QPainterPath arc;
        const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
        arc.arcMoveTo(box, startDeg);
        arc.arcTo(box, startDeg, sweepDeg);
        p.drawPath(arc);
        // The arc ends at -0.2π + 1.55π = 1.35π. There u points away from the centre and v along
        // the clockwise direction of travel.
        const double theta = 1.35 * pi;
        const QPointF u(std::cos(theta), std::sin(theta));
        const QPointF v(-std::sin(theta), std::cos(theta));
        const QPointF tip = c + r * u;
        // The head's point lies ahead of the arc's end along v, and its base crosses the stroke
        // along u.
        const QPointF head[] = {tip + 1.05 * r * v, tip + 0.58 * r * u, tip - 0.58 * r * u};
        fill();
        p.drawPolygon(head, 3);
        break;
    }
    }
    p.restore();
}

int PxWaveformPainter::barCount(double width)
{
    // Bars are 2 wide with gaps of 2, and the last needs no gap, hence the + 2: a width of 100
    // holds 25 bars, ending at 98.
    return std::max(1, int(std::floor((width + 2) / 4)));
}

int PxWaveformPainter::peakIndex(int bar, int count, int peakCount)
{
    // Spreads the bars evenly over the list and takes a single entry, not a maximum: with 25 bars
    // and 100 peaks, bar 1 shows peak 4. With fewer peaks than bars, neighbours repeat one.
    const int index = int(std::floor(double(bar) * peakCount / count));
    // peakCount must be at least 1, or the clamp's bounds would cross; paint returns early on an
    // empty list.
    return std::clamp(index, 0, peakCount - 1);
}

bool PxWaveformPainter::needsRepaint(const PxWaveformPainter& old) const
{
    // Compares buffers, not numbers, which costs the same for any length. An equal list in another
    // buffer counts as new. The old painter still holds its buffer, so the address cannot have
    // been reused.
    const bool sameList = peaks.constData() == old.peaks.constData() && peaks.size() == old.peaks.size();
    return progress != old.progress || !sameList || idle != old.idle || played != old.played
        || unplayed != old.unplayed;
}

void PxWaveformPainter::paint(QPainter& p, QSizeF size) const
{
    const double w = size.width(), h = size.height();
    // Written as a negation so that a width that is not a number is turned away too.
    if (peaks.isEmpty() || !(w > 0)) return;
    const int count = barCount(w);
    const int n = int(peaks.size());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int j = 0; j < count; ++j) {
        const double peak = std::clamp(peaks.at(peakIndex(j, count, n)), 0.0, 1.0);
        const double barHeight = std::max(2.0, peak * h);
        // The left edge of a bar decides: with 25 bars and progress 0.5, bar 12 (0.48) is played
        // and bar 13 (0.52) is not.
        const QColor& color = !progress ? idle : (double(j) / count < *progress ? played : unplayed);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(4.0 * j, (h - barHeight) / 2, 2, barHeight), 1, 1);
    }
    p.restore();
}

int PxLevelMeterPainter::barCount(double width)
{
    // The same count for bars 2 wide with gaps of 3: a width of 100 holds 20 bars, ending at 97.
    return std::max(1, int(std::floor((width + 3) / 5)));
}

int PxLevelMeterPainter::levelIndex(int bar, int count, int levelCount)
{
    // Aligns the end of the list with the last bar. With 20 bars, 5 levels fill bars 15 to 19 and
    // the others get -1; of 100 levels, bar 0 shows level 80.
    const int index = bar + levelCount - count;
    return index >= 0 ? index : -1;
}

bool PxLevelMeterPainter::needsRepaint(const PxLevelMeterPainter& old) const
{
    const bool sameList = levels.constData() == old.levels.constData() && levels.size() == old.levels.size();
    return !sameList || color != old.color;
}

void PxLevelMeterPainter::paint(QPainter& p, QSizeF size) const
{
    const double w = size.width(), h = size.height();
    // An empty list is not turned away: every bar is then drawn at its minimum height.
    if (!(w > 0)) return;
    const int count = barCount(w);
    const int n = int(levels.size());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (int j = 0; j < count; ++j) {
        const int index = levelIndex(j, count, n);
        const double level = index >= 0 ? std::clamp(levels.at(index), 0.0, 1.0) : 0.0;
        // Silence still shows as a row of bars 3 high.
        const double barHeight = std::max(3.0, level * h);
        p.drawRoundedRect(QRectF(5.0 * j, (h - barHeight) / 2, 2, barHeight), 2, 2);
    }
    p.restore();
}

void PxDashedRingPainter::paint(QPainter& p, QSizeF size) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath ring;
    // Inset by half the pen's width, so that the outline stays inside the item.
    ring.addEllipse(QRectF(QPointF(0.5, 0.5), QPointF(size.width() - 0.5, size.height() - 0.5)));
    strokeDashed(p, ring, color, 3, 3);
    p.restore();
}

void PxDashedCardPainter::paint(QPainter& p, QSizeF size) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The same half-unit inset as the ring; the dash pattern here repeats every 7.5 units.
    card.addRoundedRect(QRectF(QPointF(0.5, 0.5), QPointF(size.width() - 0.5, size.height() - 0.5)), radius, radius);
    strokeDashed(p, card, color, 4, 3.5);
    p.restore();
}

void PxArcSpinnerPainter::paint(QPainter& p, QSizeF size) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(strokePen(color, 1.5));
    p.setBrush(Qt::NoBrush);
    // From the top (90° in Qt's counter-clockwise degrees), three quarters clockwise.
    const QRectF box(QPointF(0.75, 0.75), QPointF(size.width() - 0.75, size.height() - 0.75));
    // drawArc counts in sixteenths of a degree. The open quarter lies at the upper left.
    p.drawArc(box, 90 * 16, -270 * 16);
    p.restore();
}

void PxMarkPainter::paint(QPainter& p, QSizeF size) const
{
    struct Bar {
        double x, y, w, h;
        int tone;
    };
    // The figure spans x 42 to 214 and y 40 to 216, which gives the 172 by 176 and the shift used
    // below; a changed bar must stay within these bounds or they must change too.
    static constexpr Bar kBars[] = {
        {42, 100, 18, 56, 0}, {74, 76, 18, 104, 1},  {106, 40, 18, 176, 2},
        {138, 87, 44, 18, 2}, {138, 119, 76, 18, 2}, {138, 151, 44, 18, 2},
    };
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The scale comes before the shift, so the shift counts in the figure's own units and the
    // point (42, 40) lands on the item's corner.
    p.scale(size.width() / 172.0, size.height() / 176.0);
    p.translate(-42, -40);
    p.setPen(Qt::NoPen);
    for (const Bar& bar : kBars) {
        p.setBrush(bar.tone == 0 ? low : bar.tone == 1 ? mid : high);
        // Half the shorter side gives fully round ends to upright and lying bars alike.
        const double radius = std::min(bar.w, bar.h) / 2;
        p.drawRoundedRect(QRectF(bar.x, bar.y, bar.w, bar.h), radius, radius);
    }
    p.restore();
}

} // namespace parlavox::kit
