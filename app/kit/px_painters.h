#pragma once

#include "px_glyph.h"

#include <QColor>
#include <QList>
#include <QSizeF>

#include <optional>

class QPainter;

namespace parlavox::kit {

// Plain painters: each draws into a box of w × h logical pixels from its origin with
// fractions of w and h, and says whether a new set of values must be painted again.

struct PxGlyphPainter {
    PxGlyph glyph = PxGlyph::Check;
    QColor color;

    void paint(QPainter& painter, QSizeF size) const;
    bool needsRepaint(const PxGlyphPainter& old) const { return glyph != old.glyph || color != old.color; }
    // max(1.2, 0.115 × h)
    static double strokeWidth(double height);
};

struct PxWaveformPainter {
    QList<double> peaks;
    std::optional<double> progress;
    QColor idle, played, unplayed;

    void paint(QPainter& painter, QSizeF size) const;
    bool needsRepaint(const PxWaveformPainter& old) const;

    // Bars of a width: max(1, floor((w + 2) / 4)); 0 when nothing is drawn.
    static int barCount(double width);
    // The peak index shown by bar j of count over n peaks.
    static int peakIndex(int bar, int count, int peakCount);
};

struct PxLevelMeterPainter {
    QList<double> levels; // oldest first
    QColor color;

    void paint(QPainter& painter, QSizeF size) const;
    bool needsRepaint(const PxLevelMeterPainter& old) const;

    static int barCount(double width);
    // The level index shown by bar j, or −1 left of the oldest level.
    static int levelIndex(int bar, int count, int levelCount);
};

struct PxDashedRingPainter {
    QColor color;
    void paint(QPainter& painter, QSizeF size) const;
    bool needsRepaint(const PxDashedRingPainter& old) const { return color != old.color; }
};

struct PxArcSpinnerPainter {
    QColor color;
    void paint(QPainter& painter, QSizeF size) const;
    bool needsRepaint(const PxArcSpinnerPainter& old) const { return color != old.color; }
};

struct PxMarkPainter {
    QColor low, mid, high;
    void paint(QPainter& painter, QSizeF size) const;
    bool needsRepaint(const PxMarkPainter& old) const { return low != old.low || mid != old.mid || high != old.high; }
    static constexpr double kAspect = 43.0 / 44.0; // width / height of the mark's box
};

struct PxDashedCardPainter {
    QColor color;
    double radius = 10;
    void paint(QPainter& painter, QSizeF size) const;
    bool needsRepaint(const PxDashedCardPainter& old) const { return color != old.color || radius != old.radius; }
};

} // namespace parlavox::kit
