#pragma once

#include "px_painters.h"

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace parlavox::kit {

// A list of numbers from QML (a JavaScript array, a list of reals or of variants).
QList<double> toNumberList(const QVariant& value);

// A painted item that makes no node (no image, no paint) until it is first shown: Qt Quick
// would otherwise paint every hidden item's image, in the frame that first shows its window.
// The items below name it in full: Qt 6.4's QML type registrar finds a base class of the
// same namespace only so.
class PxPaintedItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit PxPaintedItem(QQuickItem* parent = nullptr);

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
};

// Thin Qt Quick hosts of the plain painters: each keeps one painter, replaces it when a
// value changes and asks for a new frame only when the painter says so.
template<typename Painter>
class PainterHost {
protected:
    // Returns true when the new painter must be painted.
    bool replace(PxPaintedItem* item, Painter next)
    {
        const bool repaint = next.needsRepaint(painter_);
        painter_ = std::move(next);
        if (repaint) item->update();
        return repaint;
    }
    Painter painter_;
};

class PxGlyphCanvas : public parlavox::kit::PxPaintedItem, private PainterHost<PxGlyphPainter> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int glyph READ glyph WRITE setGlyph NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
public:
    explicit PxGlyphCanvas(QQuickItem* parent = nullptr);
    int glyph() const { return int(painter_.glyph); }
    void setGlyph(int glyph);
    QColor color() const { return painter_.color; }
    void setColor(const QColor& color);
    void paint(QPainter* painter) override;
signals:
    void changed();
};

class PxWaveformCanvas : public parlavox::kit::PxPaintedItem, private PainterHost<PxWaveformPainter> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant peaks READ peaksValue WRITE setPeaksValue NOTIFY changed)
    Q_PROPERTY(QVariant progress READ progress WRITE setProgress NOTIFY changed)
    Q_PROPERTY(QColor idleColor READ idleColor WRITE setIdleColor NOTIFY changed)
    Q_PROPERTY(QColor playedColor READ playedColor WRITE setPlayedColor NOTIFY changed)
    Q_PROPERTY(QColor unplayedColor READ unplayedColor WRITE setUnplayedColor NOTIFY changed)
public:
    explicit PxWaveformCanvas(QQuickItem* parent = nullptr);
    QList<double> peaks() const { return painter_.peaks; }
    void setPeaks(const QList<double>& peaks);
    QVariant peaksValue() const { return QVariant::fromValue(painter_.peaks); }
    void setPeaksValue(const QVariant& peaks) { setPeaks(toNumberList(peaks)); }
    QVariant progress() const;
    void setProgress(const QVariant& progress);
    QColor idleColor() const { return painter_.idle; }
    void setIdleColor(const QColor& c);
    QColor playedColor() const { return painter_.played; }
    void setPlayedColor(const QColor& c);
    QColor unplayedColor() const { return painter_.unplayed; }
    void setUnplayedColor(const QColor& c);
    void paint(QPainter* painter) override;
signals:
    void changed();
};

class PxLevelMeterCanvas : public parlavox::kit::PxPaintedItem, private PainterHost<PxLevelMeterPainter> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant levels READ levelsValue WRITE setLevelsValue NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
public:
    explicit PxLevelMeterCanvas(QQuickItem* parent = nullptr);
    QList<double> levels() const { return painter_.levels; }
    void setLevels(const QList<double>& levels);
    QVariant levelsValue() const { return QVariant::fromValue(painter_.levels); }
    void setLevelsValue(const QVariant& levels) { setLevels(toNumberList(levels)); }
    QColor color() const { return painter_.color; }
    void setColor(const QColor& color);
    void paint(QPainter* painter) override;
signals:
    void changed();
};

class PxDashedRingCanvas : public parlavox::kit::PxPaintedItem, private PainterHost<PxDashedRingPainter> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
public:
    explicit PxDashedRingCanvas(QQuickItem* parent = nullptr);
    QColor color() const { return painter_.color; }
    void setColor(const QColor& color);
    void paint(QPainter* painter) override;
signals:
    void changed();
};

class PxArcSpinnerCanvas : public parlavox::kit::PxPaintedItem, private PainterHost<PxArcSpinnerPainter> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
public:
    explicit PxArcSpinnerCanvas(QQuickItem* parent = nullptr);
    QColor color() const { return painter_.color; }
    void setColor(const QColor& color);
    void paint(QPainter* painter) override;
signals:
    void changed();
};

class PxMarkCanvas : public parlavox::kit::PxPaintedItem, private PainterHost<PxMarkPainter> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor lowColor READ lowColor WRITE setLowColor NOTIFY changed)
    Q_PROPERTY(QColor midColor READ midColor WRITE setMidColor NOTIFY changed)
    Q_PROPERTY(QColor highColor READ highColor WRITE setHighColor NOTIFY changed)
public:
    explicit PxMarkCanvas(QQuickItem* parent = nullptr);
    QColor lowColor() const { return painter_.low; }
    void setLowColor(const QColor& c);
    QColor midColor() const { return painter_.mid; }
    void setMidColor(const QColor& c);
    QColor highColor() const { return painter_.high; }
    void setHighColor(const QColor& c);
    void paint(QPainter* painter) override;
signals:
    void changed();
};

class PxDashedCardCanvas : public parlavox::kit::PxPaintedItem, private PainterHost<PxDashedCardPainter> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
public:
    explicit PxDashedCardCanvas(QQuickItem* parent = nullptr);
    QColor color() const { return painter_.color; }
    void setColor(const QColor& color);
    double radius() const { return painter_.radius; }
    void setRadius(double radius);
    void paint(QPainter* painter) override;
signals:
    void changed();
};

// A drop shadow (or a halo when blur is 0) of a rounded box. Place it over the box with
// `anchors.fill` and `anchors.margins: -extent`: the shadow spills out by `extent`.
// The blurred mask is computed on the CPU for a patch no larger than the corners and their
// blur need, and stretched over the box's straight edges: a box of any size costs the same.
// It is made when the shadow is first shown and again only when a value changes.
class PxShadow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(double offsetY READ offsetY WRITE setOffsetY NOTIFY changed)
    Q_PROPERTY(double blur READ blur WRITE setBlur NOTIFY changed)
    Q_PROPERTY(double spread READ spread WRITE setSpread NOTIFY changed)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(double extent READ extent NOTIFY changed)
    Q_PROPERTY(QString elevation READ elevation WRITE setElevation NOTIFY changed)
public:
    explicit PxShadow(QQuickItem* parent = nullptr);
    QColor color() const { return color_; }
    void setColor(const QColor& c);
    double offsetY() const { return offsetY_; }
    void setOffsetY(double v);
    double blur() const { return blur_; }
    void setBlur(double v);
    double spread() const { return spread_; }
    void setSpread(double v);
    double radius() const { return radius_; }
    void setRadius(double v);
    double extent() const;
    // An elevation token ("elevation.card"): colour, offset and blur follow the theme.
    QString elevation() const { return elevation_; }
    void setElevation(const QString& token);
    void componentComplete() override;

    // The alpha mask of a rounded box blurred like a normal-style blur of `blur` radius.
    static QImage blurredBox(QSize canvas, QRectF box, double radius, double blur);

    // The shadow of an item of `size`, tinted: the whole of it when it is small, else a patch
    // whose rows and columns past `stretch` from each edge are all alike, for the middle
    // row and column to be stretched over the rest (`stretch` is 0 where nothing is).
    struct Patch {
        QImage image;
        QSize stretch;
    };
    Patch patch(QSizeF size) const;

signals:
    void changed();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void changedValue();
    void resolveElevation();
    int stretchEdge() const;
    QSize patchCanvas(QSizeF size) const;
    QString elevation_;
    QMetaObject::Connection themeConnection_;
    QColor color_ = Qt::transparent;
    double offsetY_ = 0, blur_ = 0, spread_ = 0, radius_ = 0;
    // The patch in the node was made for these values and this (stretched or exact) size.
    bool patchDirty_ = true;
    QSize patchSize_;
};

} // namespace parlavox::kit
