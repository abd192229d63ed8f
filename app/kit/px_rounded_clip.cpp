/*
 * Cuts an item's children to a rounded shape in one of two ways, chosen when the item enters a
 * window. On the software renderer, a node under the children copies the corner pixels into a
 * shared RoundedCorners, and the node of a topmost child item then draws back the part outside the
 * shape. On a hardware renderer, a small item is reported as layered and its texture can be drawn
 * as a triangle fan by the mask item, while a large one gets a plain rectangular clip. Size and
 * radius reach the shared corners during the scene graph's sync, before either node renders.
 */
#include "px_rounded_clip.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGTextureMaterial>
#include <QSGTextureProvider>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace parlavox::kit {

// What the software renderer kept under the corners of one clip, shared by the node that
// keeps it (under the children) and the node that puts it back (over them). Both render on
// the render thread, one after the other.
struct RoundedCorners {
    QSizeF size;
    // Already clamped to half the shorter side; at 0 both passes return at once.
    double radius = 0;
    // A null image means nothing was kept for that corner, and the restoring pass skips it.
    std::array<QImage, 4> saved;
    std::array<QRect, 4> deviceRects;
};

namespace {

// Gives null without a window or renderer. CornerNode::render() gives up on null, leaving the
// corners as the children painted them.
QPainter* painterOf(QQuickWindow* window)
{
    QSGRendererInterface* renderer = window ? window->rendererInterface() : nullptr;
    if (!renderer) return nullptr;
    return static_cast<QPainter*>(renderer->getResource(window, QSGRendererInterface::PainterResource));
}

// The painter's world set to the node's matrix and the renderer's clip, as the node sees it.
// Returns false when the node is not drawn by a plain translation and scale.
bool preparePainter(QPainter* painter, const QSGRenderNode& node, const QSGRenderNode::RenderState* state)
{
    // setClipRegion() reads its region through the painter's current transform, and this region is
    // not in the node's coordinates, so the transform is cleared before the clip and set after it.
    painter->resetTransform();
    const QRegion* clip = state ? state->clipRegion() : nullptr;
    if (clip && !clip->isEmpty()) painter->setClipRegion(*clip, Qt::ReplaceClip);
    painter->setTransform(node.matrix()->toTransform());
    // Under rotation or shear a corner is no longer an upright rectangle of pixels, so both passes
    // skip and the corners stay square.
    return painter->deviceTransform().type() <= QTransform::TxScale;
}

std::array<QRect, 4> cornerRects(const QTransform& toDevice, const RoundedCorners& corners, QSize device)
{
    const double w = corners.size.width(), h = corners.size.height(), r = corners.radius;
    const std::array<QRectF, 4> logical{QRectF(0, 0, r, r), QRectF(w - r, 0, r, r), QRectF(0, h - r, r, r),
                                        QRectF(w - r, h - r, r, r)};
    std::array<QRect, 4> rects;
    for (size_t i = 0; i < rects.size(); ++i) {
        // Rounds outwards to whole pixels, so pixels partly in the corner are included: 10.4 to
        // 18.2 becomes pixels 10 to 18. A corner outside the device becomes an empty rectangle.
        rects[i] = toDevice.mapRect(logical[i]).toAlignedRect() & QRect(QPoint(0, 0), device);
    }
    return rects;
}

// Copies from an image or a pixmap; another kind of device gives a null image, so that corner is
// not restored.
QImage readPixels(QPaintDevice* device, const QRect& rect)
{
    QImage pixels;
    if (device->devType() == QInternal::Image)
        pixels = static_cast<QImage*>(device)->copy(rect);
    else if (device->devType() == QInternal::Pixmap)
        pixels = static_cast<QPixmap*>(device)->copy(rect).toImage();
    if (pixels.isNull()) return pixels;
    // With a ratio of 1, a painter on this image counts in its own pixels, as the mask transform
    // in render() expects. The conversion ensures an alpha channel that the mask can erase.
    pixels.setDevicePixelRatio(1);
    return pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

double clampedRadius(double radius, QSizeF size)
{
    // A radius of 30 in a 40 × 100 item becomes 20, so neighbouring corners meet without
    // overlapping; a negative one becomes 0.
    return std::max(0.0, std::min({radius, size.width() / 2, size.height() / 2}));
}

class CornerNode : public QSGRenderNode {
public:
    CornerNode(QQuickWindow* window, std::shared_ptr<RoundedCorners> corners, bool restore)
        : window_(window), corners_(std::move(corners)), restore_(restore)
    {}
    void setCorners(std::shared_ptr<RoundedCorners> corners) { corners_ = std::move(corners); }
    StateFlags changedStates() const override { return {}; }
    // Promises the renderer that painting stays inside rect(), which holds since both passes touch
    // just the corners.
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return corners_ ? QRectF(QPointF(0, 0), corners_->size) : QRectF(); }

    void render(const RenderState* state) override
    {
        QPainter* painter = painterOf(window_);
        if (!painter || !corners_ || corners_->radius <= 0 || !painter->device()) return;
        if (!preparePainter(painter, *this, state)) return;
        const QTransform toDevice = painter->deviceTransform();
        QPaintDevice* device = painter->device();
        const QSize deviceSize(device->width() * device->devicePixelRatio(),
                               device->height() * device->devicePixelRatio());
        const std::array<QRect, 4> rects = cornerRects(toDevice, *corners_, deviceSize);
        // The pass under the children. Each slot is overwritten, with a null image for an empty
        // rectangle, so pixels of an earlier frame are not put back by mistake.
        if (!restore_) {
            for (size_t i = 0; i < rects.size(); ++i) {
                corners_->saved[i] = rects[i].isEmpty() ? QImage() : readPixels(device, rects[i]);
                corners_->deviceRects[i] = rects[i];
            }
            return;
        }
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(0, 0), corners_->size), corners_->radius, corners_->radius);
        const double ratio = device->devicePixelRatio();
        for (size_t i = 0; i < rects.size(); ++i) {
            // If the two passes disagree on where a corner lies, the kept pixels belong to another
            // place and are dropped.
            if (corners_->saved[i].isNull() || corners_->deviceRects[i] != rects[i]) continue;
            // Keep only what lies outside the rounded shape (partly at its anti-aliased edge).
            QImage outside = corners_->saved[i];
            {
                // Painting detaches this copy, so the saved image stays whole. The inner scope
                // ends the mask painter before the image is drawn.
                QPainter mask(&outside);
                mask.setRenderHint(QPainter::Antialiasing);
                // Erases by the coverage of the shape: a pixel covered 25% keeps 75% of its old
                // colour, which blends with the children already painted there.
                mask.setCompositionMode(QPainter::CompositionMode_DestinationOut);
                // Maps the item to the device, then moves the corner's origin to the image's
                // origin: for a rectangle at (90, 10), device point (95, 12) lands on (5, 2).
                mask.setTransform(toDevice * QTransform::fromTranslate(-rects[i].x(), -rects[i].y()));
                mask.fillPath(shape, Qt::black);
            }
            painter->save();
            painter->setOpacity(1);
            // Cancels the device pixel ratio so that one unit is one device pixel. At ratio 2, a
            // corner at (200, 40) is scaled to (100, 20) and the device scales it back.
            painter->setTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
            painter->drawImage(rects[i].topLeft(), outside);
            painter->restore();
        }
    }

private:
    QQuickWindow* window_;
    std::shared_ptr<RoundedCorners> corners_;
    bool restore_;
};

QSGNode* cornerNode(QSGNode* node, QQuickWindow* window, const std::shared_ptr<RoundedCorners>& corners, bool restore)
{
    auto* corner = static_cast<CornerNode*>(node);
    // The node is created on the first call; later calls reuse the one the scene graph passes
    // back.
    if (!corner) corner = new CornerNode(window, corners, restore);
    corner->setCorners(corners);
    // The node cannot tell that the shared size or radius changed, so it is marked dirty on each
    // sync to be rendered again.
    corner->markDirty(QSGNode::DirtyMaterial);
    return corner;
}

// The layer's texture in a rounded outline. A layer is rendered when its user asks for it.
class MaskNode : public QSGGeometryNode {
public:
    MaskNode() { setFlag(UsePreprocess); }
    void preprocess() override
    {
        auto* material = static_cast<QSGTextureMaterial*>(this->material());
        // Runs before the frame is drawn, thanks to UsePreprocess. Without it the mask could show
        // an old or empty layer. A texture that is not dynamic needs no update.
        if (auto* layer = qobject_cast<QSGDynamicTexture*>(material->texture())) layer->updateTexture();
    }
};

// Sits over the clip's children and puts the kept corners back.
class CornerRestorer : public QQuickItem {
public:
    CornerRestorer(QQuickItem* parent, std::shared_ptr<RoundedCorners> corners)
        : QQuickItem(parent), corners_(std::move(corners))
    {
        setFlag(ItemHasContents);
        // The highest float value puts this item over its siblings, so that it paints after them.
        setZ(std::numeric_limits<float>::max());
    }

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData*) override
    {
        return cornerNode(node, window(), corners_, true);
    }

private:
    std::shared_ptr<RoundedCorners> corners_;
};

} // namespace

PxRoundedClip::PxRoundedClip(QQuickItem* parent) : QQuickItem(parent)
{
    const auto follow = [this] {
        // Comes first because the size decides the layer mode on every backend; the repaints below
        // matter just when a restorer exists.
        updateLayered();
        if (!restorer_) return;
        restorer_->setSize(size());
        restorer_->update();
        update();
    };
    connect(this, &QQuickItem::widthChanged, this, follow);
    connect(this, &QQuickItem::heightChanged, this, follow);
}

void PxRoundedClip::itemChange(ItemChange change, const ItemChangeData& data)
{
    QQuickItem::itemChange(change, data);
    // Leaving a window keeps the current mode; it is decided again on entering the next one.
    if (change != ItemSceneChange || !data.window) return;
    // The scene graph's backend is known once the item is in a window.
    QSGRendererInterface* renderer = data.window->rendererInterface();
    hardware_ = renderer && QSGRendererInterface::isApiRhiBased(renderer->graphicsApi());
    // Created once, even if the item later enters another software-rendered window. The restorer
    // is a child item, so this item owns it.
    if (!hardware_ && !restorer_) {
        corners_ = std::make_shared<RoundedCorners>();
        setFlag(ItemHasContents);
        restorer_ = new CornerRestorer(this, corners_);
        restorer_->setSize(size());
        update();
    }
    updateLayered();
}

void PxRoundedClip::updateLayered()
{
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const bool fits = std::max(width(), height()) * ratio <= maximumLayerSide;
    const bool layered = hardware_ && fits;
    // Stays before the early return: when a large item first meets a hardware renderer, layered is
    // false before and after, yet the clip must be turned on. At ratio 1.5, a side of 600 gives
    // 900 and is layered, while 700 gives 1050 and is clipped.
    setClip(hardware_ && !fits);
    // Qt makes a clipping item a viewport: a long text inside would take the whole card for the
    // part in view and draw all its lines at every frame. The view that scrolls it decides.
    if (flags().testFlag(ItemIsViewport)) setFlag(ItemIsViewport, false);
    if (layered == layered_) return;
    layered_ = layered;
    emit layeredChanged();
}

PxRoundedClip::~PxRoundedClip() = default;

void PxRoundedClip::setRadius(double radius)
{
    if (radius_ == radius) return;
    // Stored unclamped, so a radius cut down by a small size comes back when the item grows.
    radius_ = radius;
    if (restorer_) restorer_->update();
    update();
    emit radiusChanged();
}

QSGNode* PxRoundedClip::updatePaintNode(QSGNode* node, UpdatePaintNodeData*)
{
    // Without shared corners there is nothing to keep.
    if (!corners_) return node;
    // Runs while the GUI thread waits: the size reaches both nodes before they render.
    corners_->size = size();
    corners_->radius = clampedRadius(radius_, size());
    return cornerNode(node, window(), corners_, false);
}

PxRoundedMask::PxRoundedMask(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void PxRoundedMask::setSource(QObject* source)
{
    if (source_ == source) return;
    source_ = source;
    update();
    emit sourceChanged();
}

void PxRoundedMask::setRadius(double radius)
{
    if (radius_ == radius) return;
    radius_ = radius;
    update();
    emit radiusChanged();
}

QSGNode* PxRoundedMask::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* item = qobject_cast<QQuickItem*>(source_);
    QSGTextureProvider* provider = item && item->isTextureProvider() ? item->textureProvider() : nullptr;
    if (provider) {
        // Runs on each sync, so the unique flag prevents duplicate connections. The signal can
        // come from the render thread, hence the queued call to update() on the item's own thread.
        connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    }
    QSGTexture* texture = provider ? provider->texture() : nullptr;
    // Nothing to draw: the old node is deleted here, as returning null hands it to nobody. This
    // also keeps the divisions by w and h below away from zero.
    if (!texture || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }

    auto* node = static_cast<MaskNode*>(old);
    if (!node) {
        node = new MaskNode;
        auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setGeometry(geometry);
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGTextureMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    auto* material = static_cast<QSGTextureMaterial*>(node->material());
    material->setTexture(texture);
    material->setFiltering(QSGTexture::Linear);

    // A fan of triangles from the centre to the rounded outline.
    const double w = width(), h = height(), r = clampedRadius(radius_, size());
    constexpr int steps = 8;
    const std::array<QPointF, 4> centres{QPointF(r, r), QPointF(w - r, r), QPointF(w - r, h - r), QPointF(r, h - r)};
    std::vector<QPointF> outline;
    for (int corner = 0; corner < 4; ++corner) {
        for (int step = 0; step <= steps; ++step) {
            // Nine points a corner, clockwise on screen since y points down. Corner 0 runs from
            // angle π, at (0, r), to 1.5π, at (r, 0); the straight edges come from joining one
            // corner to the next. With r = 0 the points coincide and leave a plain rectangle.
            const double angle = std::numbers::pi * (1 + corner / 2.0 + step / (2.0 * steps));
            outline.emplace_back(centres[corner].x() + r * std::cos(angle), centres[corner].y() + r * std::sin(angle));
        }
    }
    // The picture may fill just a part of the texture or be stored mirrored, so coordinates go
    // through this rectangle rather than straight from 0 to 1.
    const QRectF sub = texture->normalizedTextureSubRect();
    const auto vertex = [&](QSGGeometry::TexturedPoint2D& v, QPointF p) {
        v.set(float(p.x()), float(p.y()), float(sub.x() + p.x() / w * sub.width()),
              float(sub.y() + p.y() / h * sub.height()));
    };
    QSGGeometry* geometry = node->geometry();
    // 36 outline points give 36 triangles, or 108 vertices.
    geometry->allocate(int(outline.size() * 3));
    QSGGeometry::TexturedPoint2D* vertices = geometry->vertexDataAsTexturedPoint2D();
    const QPointF centre(w / 2, h / 2);
    for (size_t i = 0; i < outline.size(); ++i) {
        vertex(vertices[3 * i], centre);
        vertex(vertices[3 * i + 1], outline[i]);
        // The modulo joins the last point to the first and closes the fan.
        vertex(vertices[3 * i + 2], outline[(i + 1) % outline.size()]);
    }
    node->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
    return node;
}

} // namespace parlavox::kit
