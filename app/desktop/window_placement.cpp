/*
 * Computes where the main window should open, from the stored bounds, the active work area and the
 * list of areas. placeMainWindow() makes the choice: it first settles a size, then a position,
 * because both clamping and centring depend on the final size. The remaining functions compare
 * bounds, to tell whether they changed or whether a window landed where it was wanted, and format
 * them as text. Nothing here moves a window or keeps state between calls.
 */
#include "app/desktop/window_placement.h"

#include <algorithm>
#include <cmath>

namespace parlavox::desktop {

namespace {

QString round(double value)
{
    return QString::number(std::llround(value));
}

QString sizeAt(const QRectF& rect)
{
    return round(rect.width()) + QLatin1Char('x') + round(rect.height()) + QStringLiteral(" at (") + round(rect.x())
        + QLatin1Char(',') + round(rect.y()) + QLatin1Char(')');
}

// Shifts below one unit are ignored: 100.0 against 100.6 is no move, 100.0 against 101.0 is one. A
// NaN on either side counts as no move.
bool movedBy(double a, double b)
{
    const double difference = std::fabs(a - b);
    return !std::isnan(difference) && difference >= 1.0;
}

} // namespace

QString WorkArea::toString() const
{
    return QStringLiteral("WorkArea(") + id + QStringLiteral(", ") + sizeAt(rect) + QLatin1Char(')');
}

StoredWindowBounds StoredWindowBounds::fromRect(const QRectF& rect, bool maximized)
{
    return StoredWindowBounds{rect.left(), rect.top(), rect.width(), rect.height(), maximized};
}

bool StoredWindowBounds::differsFrom(const std::optional<StoredWindowBounds>& stored) const
{
    if (!stored) return true;
    if (maximized != stored->maximized) return true;
    return movedBy(x, stored->x) || movedBy(y, stored->y) || movedBy(width, stored->width)
        || movedBy(height, stored->height);
}

QString StoredWindowBounds::toString() const
{
    return QStringLiteral("StoredWindowBounds(") + sizeAt(rect())
        + (maximized ? QStringLiteral(", maximized") : QString()) + QLatin1Char(')');
}

QString WindowPlacement::toString() const
{
    return sizeAt(rect) + (maximized ? QStringLiteral(", maximized") : QString());
}

QSizeF applyMinimumWindowSize(const QSizeF& size)
{
    return QSizeF(std::max(size.width(), kMinimumWindowSize.width()),
                  std::max(size.height(), kMinimumWindowSize.height()));
}

QSizeF fitWindowSize(const QSizeF& size, const QRectF& area)
{
    // The minimum is applied last and wins over the area, so the result can be larger than a small
    // work area; clampIntoWorkArea() copes with that.
    return applyMinimumWindowSize(QSizeF(std::min(size.width(), area.width()), std::min(size.height(), area.height())));
}

QSizeF defaultWindowSize(const QRectF& area)
{
    return applyMinimumWindowSize(QSizeF(std::min(kDefaultWindowSize.width(), kDefaultSizeShare * area.width()),
                                         std::min(kDefaultWindowSize.height(), kDefaultSizeShare * area.height())));
}

QRectF clampIntoWorkArea(const QSizeF& size, const QPointF& origin, const QRectF& area)
{
    const auto axis = [](double start, double extent, double areaStart, double areaExtent) {
        // In an area from 0 to 1920, a window 800 wide starting at 1500 is moved to 1120, its last
        // fitting position. One as wide as the area or wider starts at the area's edge; the test
        // also keeps the upper limit of std::clamp from falling below the lower one, which would
        // be undefined.
        if (extent < areaExtent) return std::clamp(start, areaStart, areaStart + areaExtent - extent);
        return areaStart;
    };
    return QRectF(axis(origin.x(), size.width(), area.left(), area.width()),
                  axis(origin.y(), size.height(), area.top(), area.height()), size.width(), size.height());
}

QRectF centreInWorkArea(const QSizeF& size, const QRectF& area)
{
    const QPointF origin(area.left() + (area.width() - size.width()) / 2,
                         area.top() + (area.height() - size.height()) / 2);
    // A window larger than the area gets an origin before the area's start; clamping brings it
    // back so that the top left corner stays visible.
    return clampIntoWorkArea(size, origin, area);
}

std::optional<WorkArea> findStoredWorkArea(const QRectF& rect, const QList<WorkArea>& areas)
{
    // Written as negated comparisons so that a NaN size is refused along with zero and negative
    // ones.
    if (!(rect.width() > 0) || !(rect.height() > 0)) return std::nullopt;
    std::optional<WorkArea> best;
    double bestOverlap = 0;
    for (const WorkArea& area : areas) {
        const double left = std::max(area.rect.left(), rect.left());
        const double top = std::max(area.rect.top(), rect.top());
        const double right = std::min(area.rect.right(), rect.right());
        const double bottom = std::min(area.rect.bottom(), rect.bottom());
        // Rectangles that merely touch along an edge do not overlap.
        if (left >= right || top >= bottom) continue;
        const double overlap = (right - left) * (bottom - top);
        // The strict comparison leaves a tie with the area listed first.
        if (!best || overlap > bestOverlap) {
            best = area;
            bestOverlap = overlap;
        }
    }
    // The share is measured against the window, not the area: a 1000 by 800 window with a strip
    // 300 wide on the area overlaps by 240000 of 800000, or 0.3. Only the best single area counts;
    // overlaps are not added up.
    if (best && bestOverlap >= kReuseOverlapShare * rect.width() * rect.height()) return best;
    return std::nullopt;
}

WindowPlacement placeMainWindow(const std::optional<WorkArea>& active, const std::optional<StoredWindowBounds>& stored,
                                const QList<WorkArea>& areas)
{
    if (areas.isEmpty()) return WindowPlacement{QRectF(QPointF(0, 0), kDefaultWindowSize), false};
    // Stored bounds take precedence; the active area matters only when nothing is stored.
    if (stored) {
        if (const std::optional<WorkArea> target = findStoredWorkArea(stored->rect(), areas)) {
            const QSizeF size = fitWindowSize(QSizeF(stored->width, stored->height), target->rect);
            return WindowPlacement{clampIntoWorkArea(size, QPointF(stored->x, stored->y), target->rect),
                                   stored->maximized};
        }
        // No area holds enough of the old rectangle, so its position is dropped, while the size,
        // refitted to the first area, and the maximized flag are kept.
        const QRectF primary = areas.first().rect;
        const QSizeF size = fitWindowSize(QSizeF(stored->width, stored->height), primary);
        return WindowPlacement{centreInWorkArea(size, primary), stored->maximized};
    }
    const QRectF area = active ? active->rect : areas.first().rect;
    return WindowPlacement{centreInWorkArea(defaultWindowSize(area), area), false};
}

bool missedLanding(const QRectF& wanted, const QRectF& actual)
{
    // The horizontal and vertical offsets are added, so 3 across and 4 down count as 7. A
    // difference in size is not considered.
    return std::fabs(actual.left() - wanted.left()) + std::fabs(actual.top() - wanted.top()) > kLandingTolerance;
}

} // namespace parlavox::desktop
