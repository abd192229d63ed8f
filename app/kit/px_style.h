#pragma once

#include "px_enums.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace parlavox::kit {

// The decisions of the controls, as token names: QML resolves them through `PxTheme`.

struct PxButtonColors {
    QString fill;
    QString border; // empty: no border
    QString label;
    QString hint;
    bool keepWeight = true; // false: the label is forced to weight 400
    bool dimHint = false;   // true: the hint is drawn at opacity 0.65
    // The colour given to a busy indicator: the label's on the accent fills, where the
    // indicator's own accent colour would vanish; empty: the indicator keeps its colour.
    QString indicator;
};
PxButtonColors buttonColors(PxButtonKind kind, bool enabled);

struct PxGlyphButtonColors {
    QString fill;
    QString border;
    QString glyph;
};
PxGlyphButtonColors glyphButtonColors(PxGlyphButtonKind kind, bool enabled);

struct PxToneColors {
    QString fill;
    QString border;
    QString mark; // empty: no mark
    QString text;
    QString title;
    bool squareMark = false;
    bool dashed = false;
};
PxToneColors bannerColors(PxBannerTone tone);
// The inline notice: error → error, info → info, warning and absence → warning, each with
// its ink for the message.
PxToneColors inlineNoticeColors(PxBannerTone tone);

struct PxStatusLook {
    enum class Shape { Square, Spinner, Ring, Pulse };
    Shape shape;
    QString color;
    double defaultSize;
};
PxStatusLook statusLook(PxStatus status);

// A modal leaves 26 on each side of the window, but one asked to be at least 320 never
// gets below 320.
QSizeF modalSize(QSizeF requested, QSizeF window);
// A popover opens at the anchor, pushed back to stay 8 from every window edge (left and top win).
QPointF popoverPosition(QPointF anchor, QSizeF view, QSizeF window);
// The seek fraction of a pointer x in an area, clamped to 0..1; none while the area has no width.
std::optional<double> seekFraction(double x, double width);
// The box width of a glyph icon: 0.62 × size for grip, 1.15 × size for more, else size.
double glyphIconWidth(PxGlyph glyph, double size);

// The same decisions for QML.
class PxStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE QVariantMap buttonColors(int kind, bool enabled) const;
    Q_INVOKABLE QVariantMap glyphButtonColors(int kind, bool enabled) const;
    Q_INVOKABLE QVariantMap bannerColors(int tone) const;
    Q_INVOKABLE QVariantMap inlineNoticeColors(int tone) const;
    Q_INVOKABLE QVariantMap statusLook(int status) const;
    Q_INVOKABLE QVariantMap pillColors(int tone) const;
    Q_INVOKABLE QSizeF modalSize(double requestedWidth, double requestedHeight, double windowWidth,
                                 double windowHeight) const;
    Q_INVOKABLE QPointF popoverPosition(double anchorX, double anchorY, double viewWidth, double viewHeight,
                                        double windowWidth, double windowHeight) const;
    // −1 while the area has no width.
    Q_INVOKABLE double seekFraction(double x, double width) const;
    Q_INVOKABLE double glyphIconWidth(int glyph, double size) const;
    // A type token's font with another weight (0 keeps it) and, for eyebrows, capitals.
    Q_INVOKABLE QFont adjustFont(const QFont& font, int weight, bool capitals) const;
    // A font at a pixel size (half pixels kept), without text scaling.
    Q_INVOKABLE QFont sizedFont(const QFont& font, double pixelSize) const;
    Q_INVOKABLE QFont underlined(const QFont& font) const;
    Q_INVOKABLE QColor withAlpha(const QColor& color, double alpha) const;
};

} // namespace parlavox::kit
