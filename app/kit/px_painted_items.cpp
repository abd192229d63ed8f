/*
 * Hosts the painters as Qt Quick items and draws a blurred drop shadow as a stretchable patch. A
 * setter on a canvas copies its painter, changes one field and passes the copy to replace, which
 * stores it and schedules a frame if the painter asks for one; Qt then calls paint. PxShadow
 * setters instead mark the patch dirty, and updatePaintNode rebuilds the image when the scene
 * graph next synchronises. Both kinds of item make no node while hidden, so itemChange has to ask
 * for an update when they become visible.
 */
#include "px_painted_items.h"

#include "px_theme.h"

#include <QPainter>
#include <QQmlEngine>
#include <QJSValue>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGNinePatchNode>

#include <algorithm>
#include <cmath>
#include <vector>

namespace parlavox::kit {

PxPaintedItem::PxPaintedItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setFillColor(Qt::transparent);
}

QSGNode* PxPaintedItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data)
{
    // A node once made is kept and updated as before.
    if (!oldNode && !isVisible()) return nullptr;
    // The base class allocates the image and calls paint from here, so returning early above
    // avoids both.
    return QQuickPaintedItem::updatePaintNode(oldNode, data);
}

void PxPaintedItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    // While hidden the item may have returned no node, so without this request nothing would
    // appear on showing it.
    if (change == ItemVisibleHasChanged && value.boolValue) update();
}

QList<double> toNumberList(const QVariant& value)
{
    QVariant v = value;
    // A JavaScript array can arrive wrapped in a QJSValue, which toList cannot read; toVariant
    // unwraps it into a variant list.
    if (v.metaType() == QMetaType::fromType<QJSValue>()) v = v.value<QJSValue>().toVariant();
    // Returning the stored list shares its buffer. The painters compare buffers, so assigning the
    // same list again causes no repaint.
    if (v.metaType() == QMetaType::fromType<QList<double>>()) return v.value<QList<double>>();
    QList<double> numbers;
    const QVariantList list = v.toList();
    numbers.reserve(list.size());
    // An entry that is not a number becomes 0 and keeps its place, so the positions of the others
    // do not shift.
    for (const QVariant& item : list) numbers << item.toDouble();
    return numbers;
}

// Each setter builds the next painter from the current one, so one rule decides repaints.
#define PX_PAINTER_SETTER(Class, setter, Type, field)                                                                  \
    void Class::setter(Type value)                                                                                     \
    {                                                                                                                  \
        auto next = painter_;                                                                                          \
        next.field = value;                                                                                            \
        if (replace(this, std::move(next))) emit changed();                                                            \
    }

PxGlyphCanvas::PxGlyphCanvas(QQuickItem* parent) : PxPaintedItem(parent) {}
// Written out because the property is an int and the painter's field is an enumeration, which the
// macro's plain assignment would not convert.
void PxGlyphCanvas::setGlyph(int glyph)
{
    auto next = painter_;
    next.glyph = PxGlyph(glyph);
    if (replace(this, next)) emit changed();
}
PX_PAINTER_SETTER(PxGlyphCanvas, setColor, const QColor&, color)
void PxGlyphCanvas::paint(QPainter* p)
{
    painter_.paint(*p, size());
}

PxWaveformCanvas::PxWaveformCanvas(QQuickItem* parent) : PxPaintedItem(parent) {}
PX_PAINTER_SETTER(PxWaveformCanvas, setPeaks, const QList<double>&, peaks)
PX_PAINTER_SETTER(PxWaveformCanvas, setIdleColor, const QColor&, idle)
PX_PAINTER_SETTER(PxWaveformCanvas, setPlayedColor, const QColor&, played)
PX_PAINTER_SETTER(PxWaveformCanvas, setUnplayedColor, const QColor&, unplayed)
QVariant PxWaveformCanvas::progress() const
{
    // Without progress the result is an invalid variant, which QML reads as undefined.
    return painter_.progress ? QVariant(*painter_.progress) : QVariant();
}
void PxWaveformCanvas::setProgress(const QVariant& progress)
{
    auto next = painter_;
    bool ok = false;
    const double value = progress.toDouble(&ok);
    // Undefined, null and text that is no number all mean "no progress", which paints every bar in
    // the idle colour. A progress of 0 is different: it paints every bar as unplayed.
    next.progress = progress.isValid() && !progress.isNull() && ok ? std::optional<double>(value) : std::nullopt;
    if (replace(this, next)) emit changed();
}
void PxWaveformCanvas::paint(QPainter* p)
{
    painter_.paint(*p, size());
}

PxLevelMeterCanvas::PxLevelMeterCanvas(QQuickItem* parent) : PxPaintedItem(parent) {}
PX_PAINTER_SETTER(PxLevelMeterCanvas, setLevels, const QList<double>&, levels)
PX_PAINTER_SETTER(PxLevelMeterCanvas, setColor, const QColor&, color)
void PxLevelMeterCanvas::paint(QPainter* p)
{
    painter_.paint(*p, size());
}

PxDashedRingCanvas::PxDashedRingCanvas(QQuickItem* parent) : PxPaintedItem(parent) {}
PX_PAINTER_SETTER(PxDashedRingCanvas, setColor, const QColor&, color)
void PxDashedRingCanvas::paint(QPainter* p)
{
    painter_.paint(*p, size());
}

PxArcSpinnerCanvas::PxArcSpinnerCanvas(QQuickItem* parent) : PxPaintedItem(parent) {}
PX_PAINTER_SETTER(PxArcSpinnerCanvas, setColor, const QColor&, color)
void PxArcSpinnerCanvas::paint(QPainter* p)
{
    painter_.paint(*p, size());
}

PxMarkCanvas::PxMarkCanvas(QQuickItem* parent) : PxPaintedItem(parent) {}
PX_PAINTER_SETTER(PxMarkCanvas, setLowColor, const QColor&, low)
PX_PAINTER_SETTER(PxMarkCanvas, setMidColor, const QColor&, mid)
PX_PAINTER_SETTER(PxMarkCanvas, setHighColor, const QColor&, high)
void PxMarkCanvas::paint(QPainter* p)
{
    painter_.paint(*p, size());
}

PxDashedCardCanvas::PxDashedCardCanvas(QQuickItem* parent) : PxPaintedItem(parent) {}
PX_PAINTER_SETTER(PxDashedCardCanvas, setColor, const QColor&, color)
PX_PAINTER_SETTER(PxDashedCardCanvas, setRadius, double, radius)
void PxDashedCardCanvas::paint(QPainter* p)
{
    painter_.paint(*p, size());
}

#undef PX_PAINTER_SETTER

PxShadow::PxShadow(QQuickItem* parent) : QQuickItem(parent)
{
    // Without this flag the scene graph does not call updatePaintNode on a plain QQuickItem.
    setFlag(ItemHasContents);
    const auto resized = [this] {
        // A patch stretched over both sides stays good for any larger size.
        if (patchCanvas(size()) != patchSize_) patchDirty_ = true;
        // Needed even when the patch is kept, since the node's bounds must follow the new size.
        update();
    };
    connect(this, &QQuickItem::widthChanged, this, resized);
    connect(this, &QQuickItem::heightChanged, this, resized);
}

void PxShadow::changedValue()
{
    // Every setter that alters the image ends here. The extent property depends on these values
    // and has the same signal, so margins bound to it follow.
    patchDirty_ = true;
    update();
    emit changed();
}

void PxShadow::setColor(const QColor& c)
{
    if (c == color_) return;
    color_ = c;
    changedValue();
}
void PxShadow::setOffsetY(double v)
{
    if (v == offsetY_) return;
    offsetY_ = v;
    changedValue();
}
void PxShadow::setBlur(double v)
{
    if (v == blur_) return;
    blur_ = v;
    changedValue();
}
void PxShadow::setSpread(double v)
{
    if (v == spread_) return;
    spread_ = v;
    changedValue();
}
void PxShadow::setRadius(double v)
{
    if (v == radius_) return;
    radius_ = v;
    changedValue();
}

void PxShadow::setElevation(const QString& token)
{
    if (token == elevation_) return;
    elevation_ = token;
    // Before completion this does nothing and only the token is kept. Afterwards the setters it
    // calls may emit changed themselves, ahead of the signal for the token.
    resolveElevation();
    emit changed();
}

void PxShadow::componentComplete()
{
    QQuickItem::componentComplete();
    // By now all initial properties are set, so a colour, offset or blur given beside an elevation
    // is overwritten by the token's values.
    resolveElevation();
}

void PxShadow::resolveElevation()
{
    // Clearing the token leaves the last colour, offset and blur in place.
    if (elevation_.isEmpty() || !isComponentComplete()) return;
    QQmlEngine* engine = qmlEngine(this);
    if (!engine) return;
    PxTheme* theme = PxTheme::forEngine(engine);
    // This method is also the slot, so the stored handle keeps each theme change from adding one
    // more connection.
    if (!themeConnection_) themeConnection_ = connect(theme, &PxTheme::changed, this, &PxShadow::resolveElevation);
    const PxShadowSpec shadow = theme->tokens().elevation(elevation_);
    setColor(shadow.color);
    setOffsetY(shadow.offsetY);
    setBlur(shadow.blur);
}

double PxShadow::extent() const
{
    // Rounded up so that the margins are whole units. An offset in either direction needs room:
    // blur 12, spread 0 and offset -4 give 16.
    return std::ceil(blur_ + spread_ + std::abs(offsetY_));
}

namespace {

// The box radius of each of the three passes that approach a normal blur of radius `blur`.
int blurBoxRadius(double blur)
{
    // A normal blur of radius b has sigma b × 0.57735 + 0.5; three box passes approach it.
    const double sigma = blur * 0.57735 + 0.5;
    // Three boxes of width w have a variance of 3(w² - 1)/12; setting that to sigma² gives the
    // root, and half of it is the radius. Blur 10 gives sigma 6.27, width 12.59 and radius 6, a
    // window of 13 pixels.
    return std::max(1, int(std::lround(std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0) / 2.0)));
}

} // namespace

QImage PxShadow::blurredBox(QSize canvas, QRectF box, double radius, double blur)
{
    QImage mask(canvas, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // bytes are read and written directly.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(box, radius, radius);
    }
    if (blur <= 0) return mask;
    const int boxRadius = blurBoxRadius(blur);
    const int span = 2 * boxRadius + 1;
    const int w = canvas.width(), h = canvas.height();
    // Image rows are padded to whole 32-bit words, so a row may be longer than w bytes.
    const qsizetype stride = mask.bytesPerLine();
    uchar* const bits = mask.bits();
    // sum / span for every sum a window can hold.
    std::vector<uchar> average(size_t(255 * span + 1));
    // A lookup replaces one division per pixel and pass. The largest sum, 255 * span, still maps
    // to 255, so solid areas stay solid.
    for (size_t sum = 0; sum < average.size(); ++sum) average[sum] = uchar(sum / size_t(span));
    // Each row in place, from a copy of it.
    std::vector<int> line(static_cast<size_t>(w));
    const auto horizontal = [&] {
        for (int y = 0; y < h; ++y) {
            uchar* row = bits + y * stride;
            std::copy(row, row + w, line.begin());
            int sum = 0;
            // The first window reaches from pixel 0 to boxRadius. Pixels outside the canvas count
            // as 0, here and while the window slides.
            for (int i = 0; i <= boxRadius && i < w; ++i) sum += line[size_t(i)];
            for (int i = 0; i < w; ++i) {
                row[i] = average[size_t(sum)];
                // With radius 6 the window at pixel 10 covers 4 to 16; adding 17 and dropping 4
                // makes it 5 to 17 for pixel 11.
                const int add = i + boxRadius + 1, drop = i - boxRadius;
                if (add < w) sum += line[size_t(add)];
                if (drop >= 0) sum -= line[size_t(drop)];
            }
        }
    };
    // Every column at once, row after row, from a copy of the mask: memory is read in order.
    std::vector<uchar> source(size_t(stride) * size_t(h));
    std::vector<int> sums(static_cast<size_t>(w));
    const auto vertical = [&] {
        // The rows are overwritten as the pass goes down, yet a window still has to drop their old
        // values later.
        std::copy(bits, bits + source.size(), source.begin());
        std::fill(sums.begin(), sums.end(), 0);
        for (int j = 0; j <= boxRadius && j < h; ++j) {
            const uchar* row = source.data() + j * stride;
            for (int x = 0; x < w; ++x) sums[size_t(x)] += row[x];
        }
        for (int y = 0; y < h; ++y) {
            uchar* out = bits + y * stride;
            // The row is written before the sums move on, because they are centred on y at this
            // point.
            for (int x = 0; x < w; ++x) out[x] = average[size_t(sums[size_t(x)])];
            const int add = y + boxRadius + 1, drop = y - boxRadius;
            if (add < h) {
                const uchar* row = source.data() + add * stride;
                for (int x = 0; x < w; ++x) sums[size_t(x)] += row[x];
            }
            if (drop >= 0) {
                const uchar* row = source.data() + drop * stride;
                for (int x = 0; x < w; ++x) sums[size_t(x)] -= row[x];
            }
        }
    };
    // One box pass leaves straight ramps; repeating it rounds them towards the bell shape of a
    // normal blur.
    for (int k = 0; k < 3; ++k) {
        horizontal();
        vertical();
    }
    return mask;
}

int PxShadow::stretchEdge() const
{
    // Past this distance from every edge of the patch, the box's corners, its offset and the
    // blur's reach are behind: the rows (and columns) there are all alike.
    const int reach = blur_ > 0 ? 3 * blurBoxRadius(blur_) : 0;
    // Three passes reach three box radii. Blur 10, offset 4, radius 8 and spread 0 give an extent
    // of 14, so the edge is 26 + 18 + 2 = 46.
    return int(std::ceil(extent() + std::abs(offsetY_) + radius_ + spread_)) + reach + 2;
}

QSize PxShadow::patchCanvas(QSizeF size) const
{
    const int edge = stretchEdge();
    // Two edges and one middle pixel to stretch. With an edge of 46 the limit is 93, so a 300 by
    // 60 item gets a 93 by 60 patch, and widening it to 400 changes nothing.
    return {std::min(int(std::ceil(size.width())), 2 * edge + 1),
            std::min(int(std::ceil(size.height())), 2 * edge + 1)};
}

PxShadow::Patch PxShadow::patch(QSizeF size) const
{
    const QSize whole(int(std::ceil(size.width())), int(std::ceil(size.height())));
    // A null image tells updatePaintNode to remove the node.
    if (whole.isEmpty() || color_.alpha() == 0) return {};
    const double e = extent();
    const int edge = stretchEdge();
    const QSize canvas = patchCanvas(size);
    // Undoing the extent margin gives back the box. The rounding up of the canvas is taken off as
    // well: a width of 100.4 gets 101 pixels, and the 0.6 is removed so that the right edge stays
    // true.
    const QRectF box = QRectF(e, e, canvas.width() - 2 * e - (whole.width() - size.width()),
                              canvas.height() - 2 * e - (whole.height() - size.height()))
                           .translated(0, offsetY_)
                           .adjusted(-spread_, -spread_, spread_, spread_);
    // The corner radius grows with the spread, which keeps the widened outline parallel to the
    // box.
    const QImage mask = blurredBox(canvas, box, radius_ + spread_, blur_);
    Patch made;
    made.image = QImage(canvas, QImage::Format_ARGB32_Premultiplied);
    made.image.fill(Qt::transparent);
    QPainter tint(&made.image);
    tint.drawImage(0, 0, mask);
    // SourceIn keeps the mask's coverage and replaces its colour, multiplying by the colour's
    // alpha: coverage 0.5 with alpha 0.4 gives 0.2.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(made.image.rect(), color_);
    // Each direction is decided on its own; 0 means the canvas already covers that side in full.
    made.stretch = QSize(canvas.width() < whole.width() ? edge : 0, canvas.height() < whole.height() ? edge : 0);
    return made;
}

QSGNode* PxShadow::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    // Nothing is made for a shadow never shown; a node once made is kept and updated.
    if (!oldNode && !isVisible()) return nullptr;
    // The cast holds because the only node this method ever returns is a nine-patch node.
    auto* node = static_cast<QSGNinePatchNode*>(oldNode);
    if (patchDirty_ || !node) {
        Patch made = patch(size());
        // Recorded even if the patch is empty, as the resize handler compares against it.
        patchSize_ = patchCanvas(size());
        patchDirty_ = false;
        if (made.image.isNull()) {
            // The old node belongs to this method once it returns null, so it is deleted here.
            delete node;
            return nullptr;
        }
        if (!node) node = window()->createNinePatchNode();
        node->setTexture(window()->createTextureFromImage(made.image));
        // The padding keeps the corners unscaled; only what lies between is stretched.
        node->setPadding(made.stretch.width(), made.stretch.height(), made.stretch.width(), made.stretch.height());
    }
    // Runs on every update, so a resize that keeps the patch costs only new geometry.
    node->setBounds(QRectF(QPointF(0, 0), size()));
    // The patch has one pixel per item unit, whatever the scale of the screen.
    node->setDevicePixelRatio(1);
    // The node takes up the texture, padding and bounds set above only with this call.
    node->update();
    return node;
}

void PxShadow::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged && value.boolValue) update();
}

} // namespace parlavox::kit
