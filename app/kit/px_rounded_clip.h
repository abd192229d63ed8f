#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace parlavox::kit {

struct RoundedCorners;

// Clips its children to its rounded rectangle, anti-aliased, with every scene-graph backend.
//
// With the software renderer, the pixels under the four corners are kept before the children
// paint, and what lies outside the rounded shape is put back after them. With a hardware
// renderer `layered` is true (known once the item is in a window) while the item is small: the
// item is then drawn as a layer through `PxRoundedMask`
// (`layer.enabled: layered; layer.effect: PxRoundedMask { radius: ... }`). A larger item (a
// text of some length) is clipped to its rectangle instead: a layer taller than the graphics
// maximum would show nothing, and one is redrawn whole at each key, costing what the whole
// text costs where only its lines in view need drawing.
class PxRoundedClip : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool layered READ layered NOTIFY layeredChanged)
public:
    explicit PxRoundedClip(QQuickItem* parent = nullptr);
    ~PxRoundedClip() override;
    double radius() const { return radius_; }
    void setRadius(double radius);
    bool layered() const { return layered_; }
    // The largest side, in device pixels, drawn as a layer (a card of a few hundred words).
    static constexpr double maximumLayerSide = 1024;

signals:
    void radiusChanged();
    void layeredChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void updateLayered();
    double radius_ = 0;
    bool hardware_ = false;
    bool layered_ = false;
    std::shared_ptr<RoundedCorners> corners_;
    QQuickItem* restorer_ = nullptr;
};

// The layer effect of a layered `PxRoundedClip`: draws the layer's texture in a rounded
// rectangle of `radius`.
class PxRoundedMask : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
public:
    explicit PxRoundedMask(QQuickItem* parent = nullptr);
    QObject* source() const { return source_; }
    void setSource(QObject* source);
    double radius() const { return radius_; }
    void setRadius(double radius);

signals:
    void sourceChanged();
    void radiusChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;

private:
    QObject* source_ = nullptr;
    double radius_ = 0;
    QMetaObject::Connection textureConnection_;
};

} // namespace parlavox::kit
