/*
 * Decides the look and placement of the kit's controls from plain values: colours by kind, tone or
 * status, sizes of modals, positions of popovers, seek fractions and font variants. Free functions
 * hold the rules and return structs of colour names rather than colours. The PxStyle methods wrap
 * most of them for callers that pass integers and read results by key, turning enums, structs and
 * optionals into ints, maps and plain numbers. Nothing is stored between calls, so they can be
 * made in any order.
 */
#include "px_style.h"

#include <algorithm>

// Exported by Qt Gui but declared in no public header. It must stay outside the namespace, or it
// would name a different function and fail to link.
Q_GUI_EXPORT int qt_defaultDpiY();

namespace parlavox::kit {

// The initialisers are positional and neighbouring fields share a type, so reordering the struct
// would swap colours without a compile error.
PxButtonColors buttonColors(PxButtonKind kind, bool enabled)
{
    if (!enabled) {
        // Document and App leave the border empty here, as they do when enabled; the other kinds
        // get a strong one.
        const bool filled = kind == PxButtonKind::Document || kind == PxButtonKind::App;
        return {QStringLiteral("surface.disabled"),
                filled ? QString() : QStringLiteral("border.strong"),
                QStringLiteral("text.disabled"),
                QStringLiteral("text.disabled"),
                true,
                false,
                {}};
    }
    switch (kind) {
    case PxButtonKind::Document:
        return {QStringLiteral("accent.docFill"), {},   QStringLiteral("text.onDoc"),
                QStringLiteral("text.onDoc"),     true, true,
                QStringLiteral("text.onDoc")};
    case PxButtonKind::App:
        return {QStringLiteral("accent.appFill"), {},   QStringLiteral("text.onAccent"),
                QStringLiteral("text.onAccent"),  true, true,
                QStringLiteral("text.onAccent")};
    case PxButtonKind::Accent:
        return {QStringLiteral("surface.card"),
                QStringLiteral("border.accent"),
                QStringLiteral("accent.appInk"),
                QStringLiteral("text.faint"),
                true,
                false,
                {}};
    case PxButtonKind::Neutral:
        return {QStringLiteral("surface.card"),
                QStringLiteral("border.button"),
                QStringLiteral("text.button"),
                QStringLiteral("text.faint"),
                false,
                false,
                {}};
    // Danger leaves the switch for the return below, which also serves a value matching no case,
    // as an integer cast by PxStyle can be.
    case PxButtonKind::Danger: break;
    }
    return {QStringLiteral("surface.card"),
            QStringLiteral("banner.error.border"),
            QStringLiteral("accent.dangerInk"),
            QStringLiteral("accent.dangerInk"),
            true,
            false,
            {}};
}

// Disabled wins over the kind: the three kinds then look the same. As with buttonColors, Danger
// doubles as the fallback.
PxGlyphButtonColors glyphButtonColors(PxGlyphButtonKind kind, bool enabled)
{
    if (!enabled)
        return {QStringLiteral("surface.disabled"), QStringLiteral("border.strong"), QStringLiteral("text.disabled")};
    switch (kind) {
    case PxGlyphButtonKind::Primary: return {QStringLiteral("accent.appFill"), {}, QStringLiteral("text.onAccent")};
    case PxGlyphButtonKind::Neutral:
        return {QStringLiteral("surface.card"), QStringLiteral("border.button"), QStringLiteral("text.button")};
    case PxGlyphButtonKind::Danger: break;
    }
    return {QStringLiteral("banner.error.bg"), QStringLiteral("banner.error.border"),
            QStringLiteral("accent.dangerInk")};
}

// Warning is the one tone whose text and title colours differ. Absence is the fallback for an
// unknown value and has no mark colour.
PxToneColors bannerColors(PxBannerTone tone)
{
    switch (tone) {
    case PxBannerTone::Info:
        return {QStringLiteral("banner.info.bg"),
                QStringLiteral("banner.info.border"),
                QStringLiteral("accent.info"),
                QStringLiteral("accent.infoInk"),
                QStringLiteral("accent.infoInk"),
                false,
                false};
    case PxBannerTone::Warning:
        return {QStringLiteral("banner.warn.bg"),
                QStringLiteral("banner.warn.border"),
                QStringLiteral("accent.warn"),
                QStringLiteral("text.secondary"),
                QStringLiteral("accent.warnInk"),
                false,
                false};
    case PxBannerTone::Error:
        return {QStringLiteral("banner.error.bg"),
                QStringLiteral("banner.error.border"),
                QStringLiteral("accent.danger"),
                QStringLiteral("accent.dangerInk"),
                QStringLiteral("accent.dangerInk"),
                true,
                false};
    case PxBannerTone::Absence: break;
    }
    return {QStringLiteral("surface.card"),
            QStringLiteral("border.strong"),
            {},
            QStringLiteral("text.meta"),
            QStringLiteral("text.meta"),
            false,
            true};
}

// Starts from the banner's colours, then gives text and title one ink. Absence borrows the Warning
// set, so both tones give the same result here.
PxToneColors inlineNoticeColors(PxBannerTone tone)
{
    PxToneColors colors = bannerColors(tone == PxBannerTone::Absence ? PxBannerTone::Warning : tone);
    switch (tone) {
    case PxBannerTone::Error: colors.text = QStringLiteral("accent.dangerInk"); break;
    case PxBannerTone::Info: colors.text = QStringLiteral("accent.infoInk"); break;
    // Reached by Warning and Absence; it replaces the secondary text colour that the Warning
    // banner uses.
    default: colors.text = QStringLiteral("accent.warnInk"); break;
    }
    colors.title = colors.text;
    return colors;
}

// Pairs a shape with a colour and a default size. Corrupt and Recording share colour and size and
// differ just by shape, so the shape must not be dropped.
PxStatusLook statusLook(PxStatus status)
{
    using Shape = PxStatusLook::Shape;
    switch (status) {
    case PxStatus::Ready: return {Shape::Square, QStringLiteral("accent.mint"), 8};
    case PxStatus::Working: return {Shape::Spinner, QStringLiteral("accent.app"), 11};
    case PxStatus::Waiting: return {Shape::Ring, QStringLiteral("border.strong"), 11};
    case PxStatus::Verifying: return {Shape::Square, QStringLiteral("track.progress"), 11};
    case PxStatus::Corrupt: return {Shape::Square, QStringLiteral("accent.danger"), 8};
    case PxStatus::Recording: break;
    }
    return {Shape::Pulse, QStringLiteral("accent.danger"), 8};
}

namespace {
// Keeps the requested side if it fits within the window less 52, else shrinks it, but not below
// 320 or the request itself if smaller. For a request of 600, a window of 1000 gives 600, one of
// 500 gives 448, and one of 300 gives 320, which is wider than the window.
double clampModalSide(double requested, double window)
{
    const double inner = window - 52;
    if (requested <= inner) return requested;
    return std::max(std::min(requested, 320.0), inner);
}
} // namespace

QSizeF modalSize(QSizeF requested, QSizeF window)
{
    // The sides are clamped separately, so a shrunk modal does not keep its proportions.
    return {clampModalSide(requested.width(), window.width()), clampModalSide(requested.height(), window.height())};
}

QPointF popoverPosition(QPointF anchor, QSizeF view, QSizeF window)
{
    const auto side = [](double a, double extent, double windowExtent) {
        // Keeps a margin of 8 on both sides: anchor 900, view 240 and window 1000 give 752. If the
        // view is too large, the upper limit becomes 8 too, so its start stays visible and its end
        // runs over.
        return std::max(8.0, std::min(a, std::max(8.0, windowExtent - extent - 8)));
    };
    return {side(anchor.x(), view.width(), window.width()), side(anchor.y(), view.height(), window.height())};
}

std::optional<double> seekFraction(double x, double width)
{
    // Written as a negation so that NaN is refused along with zero and negative widths.
    if (!(width > 0)) return std::nullopt;
    // A drag past either end sticks to it: at width 200, x = 50 gives 0.25, -10 gives 0 and 250
    // gives 1.
    return std::clamp(x / width, 0.0, 1.0);
}

// Two glyphs are not square: at size 20, Grip is 12.4 wide and More is 23.
double glyphIconWidth(PxGlyph glyph, double size)
{
    if (glyph == PxGlyph::Grip) return 0.62 * size;
    if (glyph == PxGlyph::More) return 1.15 * size;
    return size;
}

namespace {
// Shared by banners and inline notices so that their keys stay the same. Callers look values up by
// these strings, so the compiler will not notice a renamed key.
QVariantMap toneMap(const PxToneColors& c)
{
    return {{QStringLiteral("fill"), c.fill},    {QStringLiteral("border"), c.border},
            {QStringLiteral("mark"), c.mark},    {QStringLiteral("text"), c.text},
            {QStringLiteral("title"), c.title},  {QStringLiteral("squareMark"), c.squareMark},
            {QStringLiteral("dashed"), c.dashed}};
}
} // namespace

QVariantMap PxStyle::buttonColors(int kind, bool enabled) const
{
    // The kit:: prefix is needed here and in the wrappers below: a bare name would find the method
    // itself, which hides the free function.
    const PxButtonColors c = kit::buttonColors(PxButtonKind(kind), enabled);
    return {{QStringLiteral("fill"), c.fill},
            {QStringLiteral("border"), c.border},
            {QStringLiteral("label"), c.label},
            {QStringLiteral("hint"), c.hint},
            {QStringLiteral("keepWeight"), c.keepWeight},
            {QStringLiteral("dimHint"), c.dimHint},
            {QStringLiteral("indicator"), c.indicator}};
}

QVariantMap PxStyle::glyphButtonColors(int kind, bool enabled) const
{
    const PxGlyphButtonColors c = kit::glyphButtonColors(PxGlyphButtonKind(kind), enabled);
    return {{QStringLiteral("fill"), c.fill}, {QStringLiteral("border"), c.border}, {QStringLiteral("glyph"), c.glyph}};
}

QVariantMap PxStyle::bannerColors(int tone) const
{
    return toneMap(kit::bannerColors(PxBannerTone(tone)));
}

QVariantMap PxStyle::inlineNoticeColors(int tone) const
{
    return toneMap(kit::inlineNoticeColors(PxBannerTone(tone)));
}

QVariantMap PxStyle::statusLook(int status) const
{
    // Indexed by the integer value of Shape, so the order must follow its enumerators, and a new
    // shape needs a new entry.
    static const char* const shapes[] = {"square", "spinner", "ring", "pulse"};
    const PxStatusLook look = kit::statusLook(PxStatus(status));
    return {{QStringLiteral("shape"), QLatin1String(shapes[int(look.shape)])},
            {QStringLiteral("color"), look.color},
            {QStringLiteral("size"), look.defaultSize}};
}

QVariantMap PxStyle::pillColors(int tone) const
{
    static const char* const names[] = {"neutral", "app", "mint"};
    // Out-of-range tones go to the nearest end: -1 gives neutral and 7 gives mint. The name is
    // then put into the key, so tone 1 yields pill.app.bg and pill.app.ink; a search for a whole
    // key will not lead here.
    const QString name = QLatin1String(names[std::clamp(tone, 0, 2)]);
    return {{QStringLiteral("fill"), QStringLiteral("pill.%1.bg").arg(name)},
            {QStringLiteral("ink"), QStringLiteral("pill.%1.ink").arg(name)}};
}

QSizeF PxStyle::modalSize(double requestedWidth, double requestedHeight, double windowWidth, double windowHeight) const
{
    return kit::modalSize({requestedWidth, requestedHeight}, {windowWidth, windowHeight});
}

QPointF PxStyle::popoverPosition(double anchorX, double anchorY, double viewWidth, double viewHeight,
                                 double windowWidth, double windowHeight) const
{
    return kit::popoverPosition({anchorX, anchorY}, {viewWidth, viewHeight}, {windowWidth, windowHeight});
}

double PxStyle::seekFraction(double x, double width) const
{
    // The empty result becomes -1, outside the valid 0 to 1, so callers must check for a negative
    // value before seeking.
    return kit::seekFraction(x, width).value_or(-1.0);
}

double PxStyle::glyphIconWidth(int glyph, double size) const
{
    return kit::glyphIconWidth(PxGlyph(glyph), size);
}

QFont PxStyle::adjustFont(const QFont& font, int weight, bool capitals) const
{
    QFont out = font;
    // A weight of 0 or less keeps the font's own. Likewise, capitals set to false leaves the
    // capitalization as it was rather than clearing it.
    if (weight > 0) out.setWeight(QFont::Weight(weight));
    if (capitals) out.setCapitalization(QFont::AllUppercase);
    return out;
}

QFont PxStyle::sizedFont(const QFont& font, double pixelSize) const
{
    QFont out = font;
    // Converts pixels to points at the default resolution: at 96 dpi, 16 pixels become 12 points.
    // Points can carry fractions, whereas QFont's pixel size is a whole number. The 72.0 keeps the
    // division in floating point.
    out.setPointSizeF(pixelSize * 72.0 / qt_defaultDpiY());
    return out;
}

QFont PxStyle::underlined(const QFont& font) const
{
    QFont out = font;
    out.setUnderline(true);
    return out;
}

QColor PxStyle::withAlpha(const QColor& color, double alpha) const
{
    QColor out = color;
    // Replaces the alpha instead of multiplying it: a half-transparent colour given 0.5 stays at
    // 0.5. The value is expected between 0 and 1.
    out.setAlphaF(float(alpha));
    return out;
}

} // namespace parlavox::kit
