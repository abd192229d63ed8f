#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace parlavox::desktop {

// One display's usable area, in the window manager's logical coordinates.
struct WorkArea {
    QString id;
    QRectF rect;
    QString toString() const;
};

// The main window's bounds as kept in the settings record.
struct StoredWindowBounds {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool maximized = false;

    static StoredWindowBounds fromRect(const QRectF& rect, bool maximized);
    QRectF rect() const { return QRectF(x, y, width, height); }
    // True without stored bounds, when maximised differs, or when x, y, width or height moved
    // by 1.0 or more (a difference that is not a number counts as none).
    bool differsFrom(const std::optional<StoredWindowBounds>& stored) const;
    QString toString() const;
};

struct WindowPlacement {
    QRectF rect;
    bool maximized = false;
    QString toString() const;
};

inline constexpr QSizeF kDefaultWindowSize{1440, 900};
inline constexpr QSizeF kMinimumWindowSize{900, 620};
inline constexpr double kDefaultSizeShare = 0.9;
inline constexpr double kReuseOverlapShare = 0.25;
inline constexpr double kLandingTolerance = 8;

// Where the main window opens: on the display holding at least a quarter of the stored
// bounds, fitted and clamped into it; centred on the primary display when none does; at the
// default size centred on the active display when nothing is stored.
WindowPlacement placeMainWindow(const std::optional<WorkArea>& active, const std::optional<StoredWindowBounds>& stored,
                                const QList<WorkArea>& areas);
std::optional<WorkArea> findStoredWorkArea(const QRectF& rect, const QList<WorkArea>& areas);
QSizeF fitWindowSize(const QSizeF& size, const QRectF& area);
QSizeF defaultWindowSize(const QRectF& area);
QSizeF applyMinimumWindowSize(const QSizeF& size);
QRectF centreInWorkArea(const QSizeF& size, const QRectF& area);
QRectF clampIntoWorkArea(const QSizeF& size, const QPointF& origin, const QRectF& area);
// Whether the window landed more than the tolerance away from where it was put.
bool missedLanding(const QRectF& wanted, const QRectF& actual);

} // namespace parlavox::desktop
