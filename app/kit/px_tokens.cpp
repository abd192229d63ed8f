/*
 * Keeps the design tokens as constant tables and resolves them into one set for a brightness and
 * an interface scale. Colours, elevations and radii live in hash tables that are built once and
 * merely pointed to or returned, while the constructor computes sizes, spaces and type styles for
 * its scale. The getters that return a token's value share one lookup helper, which logs an
 * unknown name and answers with a fallback.
 */
#include "px_tokens.h"

#include "kit_log.h"

#include <cmath>

namespace parlavox::kit {

namespace {

// Both brightnesses sit in one row, so a token cannot exist in one theme and be absent from the
// other. The top byte is alpha: 0x14022937 has alpha 0x14, which is 20 of 255 or about 8 percent.
struct ColorRow {
    const char* name;
    QRgb light;
    QRgb dark;
};

// Colour tokens, light and dark, as ARGB.
constexpr ColorRow kColors[] = {
    {"surface.window", 0xFFF4F6F6, 0xFF0A1216},
    {"surface.rail", 0xFFEAEEEF, 0xFF0D181E},
    {"surface.card", 0xFFFFFFFF, 0xFF101D24},
    {"surface.sunken", 0xFFF6F8F8, 0xFF0D1920},
    {"surface.muted", 0xFFFBFCFC, 0xFF0C171D},
    {"surface.modal", 0xFFF7F9F9, 0xFF111F27},
    {"surface.modalRail", 0xFFEDF1F1, 0xFF0D181E},
    {"surface.selected", 0xFFFFFFFF, 0xFF122630},
    {"surface.field", 0xFFFFFFFF, 0xFF0A1418},
    {"surface.disabled", 0xFFF4F8F8, 0xFF1A3038},
    {"surface.meter", 0xFF0A1418, 0xFF0A1418}, // stays near-black in both themes
    {"surface.scrim", 0x47022937, 0x8A02141C},
    {"border.hairline", 0xFFDAE2E3, 0xFF1B2F38},
    {"border.strong", 0xFFCFDBDC, 0xFF24414C},
    {"border.subtle", 0xFFF0F3F4, 0xFF16272F},
    {"border.field", 0xFFD9E1E2, 0xFF1E343D},
    {"border.button", 0xFFD0DADB, 0xFF24414C},
    {"border.accent", 0xFFB8CCD0, 0xFF2C5A63},
    {"border.selected", 0xFFA9D5DA, 0xFF35707A},
    {"border.halo", 0x1A028090, 0x2635A6B3},
    {"text.title", 0xFF022937, 0xFFE6EEF0},
    {"text.body", 0xFF12313A, 0xFFCFDFE3},
    {"text.secondary", 0xFF41616A, 0xFF7E979F},
    {"text.meta", 0xFF6D8288, 0xFF5F7D86},
    {"text.faint", 0xFF85989D, 0xFF4F6B75},
    {"text.eyebrow", 0xFF7C9096, 0xFF5F7D86},
    {"text.button", 0xFF22434C, 0xFFC2D4D8},
    {"text.onAccent", 0xFFFFFFFF, 0xFF04222A},
    {"text.onDoc", 0xFFFFFFFF, 0xFFE6EEF0},
    {"text.disabled", 0xFF7FA3A9, 0xFF4F6B75},
    {"accent.app", 0xFF028090, 0xFF35A6B3},
    {"accent.appFill", 0xFF028090, 0xFF0B8F9C},
    {"accent.appInk", 0xFF04606C, 0xFF35A6B3},
    {"accent.docFill", 0xFF022937, 0xFF24414C},
    {"brand.ground", 0xFF022937, 0xFF022937},
    {"mark.barLow", 0xFF7FA3A9, 0xFF4A7D88},
    {"mark.barMid", 0xFF028090, 0xFF028090},
    {"mark.barHigh", 0xFF019E7E, 0xFF02C39A},
    {"accent.mint", 0xFF02C39A, 0xFF02C39A},
    {"accent.mintInk", 0xFF1C6B60, 0xFF02C39A},
    {"accent.danger", 0xFFCD2D4F, 0xFFFF5D7D},
    {"accent.dangerInk", 0xFF9B3049, 0xFFFF8FA5},
    {"accent.warn", 0xFF9C6206, 0xFFE0B25F},
    {"accent.warnInk", 0xFF6F4604, 0xFFE0B25F},
    {"accent.info", 0xFF05668D, 0xFF5FA8CC},
    {"accent.infoInk", 0xFF33555F, 0xFFA9C9D8},
    {"banner.info.bg", 0xFFEAF1F2, 0xFF122630},
    {"banner.info.border", 0xFFD3E0E2, 0xFF23414D},
    {"banner.warn.bg", 0xFFFDF4E6, 0xFF2A2113},
    {"banner.warn.border", 0xFFECD7AE, 0xFF453620},
    {"banner.error.bg", 0xFFFFFFFF, 0xFF1D1218},
    {"banner.error.border", 0xFFE6C8CE, 0xFF4A2130},
    {"pill.neutral.bg", 0xFFEEF2F3, 0xFF1B2F38},
    {"pill.neutral.ink", 0xFF33555F, 0xFFC2D4D8},
    {"pill.app.bg", 0xFFE5F2F3, 0xFF12333A},
    {"pill.app.ink", 0xFF04606C, 0xFF5FC2CD},
    {"pill.mint.bg", 0xFFE7F4F1, 0xFF0E2E28},
    {"pill.mint.ink", 0xFF0F6A5C, 0xFF4FD9BA},
    {"wave.idle", 0xFFB9C8CB, 0xFF2F4D59},
    {"wave.played", 0xFF028090, 0xFF35A6B3},
    {"wave.unplayed", 0xFFCFDBDC, 0xFF24414C},
    {"wave.meter", 0xFF35A6B3, 0xFF35A6B3},
    {"wave.meterHeld", 0xFF1D565E, 0xFF1D565E},
    {"mark.edited", 0xFFEAF4F0, 0xFF10352F},
    {"mark.playing", 0xFFD9EDEF, 0xFF15353D},
    {"track.progress", 0xFFE2E8E9, 0xFF1B2F38},
    {"track.skeleton", 0xFFE4EBEC, 0xFF1B2F38},
    {"track.skeletonFaint", 0xFFEEF2F3, 0xFF14242B},
    // Translucent overlays for hover and press, the same in both themes.
    {"state.hover.ink", 0x14022937, 0x14022937},
    {"state.pressed.ink", 0x29022937, 0x29022937},
    {"state.hover.glow", 0x14E6EEF0, 0x14E6EEF0},
    {"state.pressed.glow", 0x29E6EEF0, 0x29E6EEF0},
};

// Shared by sizes and radii, but only the sizes have their base multiplied by the interface scale.
struct SizeRow {
    const char* name;
    double base;
};

constexpr SizeRow kSizes[] = {
    {"size.rail", 272},       {"size.gutter", 40},      {"size.record", 46},         {"size.recordHero", 62},
    {"size.recordPanel", 36}, {"size.glyphButton", 34}, {"size.glyphButtonRow", 26}, {"size.playButton", 26},
    {"size.toggle.w", 42},    {"size.toggle.h", 24},    {"size.track", 7},           {"size.wave", 26},
    {"size.meter", 40},       {"size.meterPanel", 16},  {"size.modalRail", 250},
};

// Each base value also forms the token's name, so changing a number here renames the token for
// everyone who reads it.
constexpr double kSpaces[] = {2, 4, 6, 8, 10, 12, 14, 16, 20, 26, 34};

// Radii are used as they stand at every interface scale.
constexpr SizeRow kRadii[] = {
    {"radius.pill", 5}, {"radius.small", 7}, {"radius.control", 8}, {"radius.card", 10}, {"radius.modal", 13},
};

// Offset and blur are stored per brightness because they may differ: the popover blurs by 44 in
// light and 46 in dark.
struct ElevationRow {
    const char* name;
    QRgb lightColor;
    double lightY, lightBlur;
    QRgb darkColor;
    double darkY, darkBlur;
};

constexpr ElevationRow kElevations[] = {
    {"elevation.card", 0x0D022937, 1, 2, 0x2E000000, 1, 2},
    {"elevation.bar", 0x12022937, 3, 14, 0x59000000, 3, 14},
    {"elevation.popover", 0x38022937, 18, 44, 0x7302141C, 18, 46},
    {"elevation.modal", 0x5C022937, 30, 70, 0x9E02141C, 30, 70},
};

// Base is the size in logical pixels at scale 1, and letterSpacingFactor is a multiple of the
// resolved size, not a pixel value.
struct TypeRow {
    const char* name;
    double base;
    int weight;
    double letterSpacingFactor;
    double lineHeight; // 0: the font's own
};

// The "mono." prefix of a name selects the monospaced family. "type.body" has to stay in this
// table, because PxTokens::type falls back to it and the theme's default font is read from it.
constexpr TypeRow kTypes[] = {
    {"type.claim", 34, 400, -0.02, 1.22},
    {"type.display", 31, 500, -0.02, 1.2},
    {"type.heading", 24, 500, -0.015, 0},
    {"type.reportTitle", 23, 500, -0.015, 0},
    {"type.panelTitle", 19, 500, -0.01, 0},
    {"type.wordmark", 18, 600, -0.01, 0},
    {"type.wordmarkSmall", 15, 600, -0.01, 0},
    {"type.subtitle", 16, 500, 0, 0},
    {"type.lead", 15.5, 400, 0, 1.6},
    {"type.live", 15, 400, 0, 1.6},
    {"type.body", 14.5, 400, 0, 1.6},
    {"type.tab", 14, 400, 0, 0},
    {"type.label", 13.5, 500, 0, 0},
    {"type.control", 13, 400, 0, 0},
    {"type.meta", 12.5, 400, 0, 1.5},
    {"type.small", 12, 400, 0, 0},
    {"type.pill", 11.5, 400, 0, 0},
    {"mono.timer", 22, 400, -0.02, 0},
    {"mono.key", 17, 400, 0.06, 0},
    {"mono.meta", 11.5, 400, 0, 0},
    {"mono.small", 11, 400, 0, 0},
    {"mono.eyebrow", 10.5, 400, 0.12, 0},
};

// The pick function selects the light or dark column of a row. QColor::fromRgba keeps the alpha
// byte; building the colour without it would turn the scrim and the state overlays opaque.
template<typename Pick>
const QHash<QString, QColor>* buildColors(Pick pick)
{
    auto* table = new QHash<QString, QColor>;
    for (const ColorRow& row : kColors) table->insert(QLatin1String(row.name), QColor::fromRgba(pick(row)));
    return table;
}

// Constant tables, built once on first use and kept for the life of the process.
const QHash<QString, QColor>& colorTable(PxBrightness brightness)
{
    // The first call builds both tables, whichever brightness is asked for. They are never freed,
    // so a PxTokens can hold a plain pointer to one, and copies of it stay valid.
    static const auto* light = buildColors([](const ColorRow& r) { return r.light; });
    static const auto* dark = buildColors([](const ColorRow& r) { return r.dark; });
    return brightness == PxBrightness::light ? *light : *dark;
}

const QHash<QString, PxShadowSpec>& elevationTable(PxBrightness brightness)
{
    // The flag selects which half of each row goes into the table, so one builder serves both
    // brightnesses.
    static const auto build = [](bool light) {
        auto* table = new QHash<QString, PxShadowSpec>;
        for (const ElevationRow& row : kElevations) {
            table->insert(QLatin1String(row.name),
                          light ? PxShadowSpec{QColor::fromRgba(row.lightColor), row.lightY, row.lightBlur}
                                : PxShadowSpec{QColor::fromRgba(row.darkColor), row.darkY, row.darkBlur});
        }
        return table;
    };
    static const auto* light = build(true);
    static const auto* dark = build(false);
    return brightness == PxBrightness::light ? *light : *dark;
}

const QHash<QString, double>& radiusTable()
{
    static const auto* table = [] {
        auto* t = new QHash<QString, double>;
        for (const SizeRow& row : kRadii) t->insert(QLatin1String(row.name), row.base);
        return t;
    }();
    return *table;
}

// Returns a copy, so the result does not depend on the table's lifetime. The kind only labels the
// warning.
template<typename T>
T lookup(const QHash<QString, T>& table, const QString& name, const char* kind, T fallback = T{})
{
    const auto it = table.constFind(name);
    if (it != table.constEnd()) return *it;
    qCWarning(kitLog, "Unknown %s token \"%s\"", kind, qUtf8Printable(name));
    return fallback;
}

} // namespace

// A size of 14.5 at scale 1.5 is 21.75; doubled it is 43.5, which rounds to 44 and halves to 22.
double scaleToHalfPixel(double base, double scale)
{
    // std::round rounds halves away from zero.
    return std::round(base * scale * 2.0) / 2.0;
}

PxTokens::PxTokens(PxBrightness brightness, double scale)
    : brightness_(brightness), scale_(scale), colors_(&colorTable(brightness)), elevations_(&elevationTable(brightness))
{
    // Sizes are scaled without rounding, unlike spaces and type sizes: "size.track" at scale 1.25
    // is 8.75.
    for (const SizeRow& row : kSizes) sizes_.insert(QLatin1String(row.name), row.base * scale);
    // The name keeps the unscaled base while the value follows the scale, so "space.10" is 12.5 at
    // scale 1.25. QString::number prints whole doubles without decimals, which gives "space.2" and
    // not "space.2.0".
    for (double base : kSpaces)
        spaces_.insert(QStringLiteral("space.") + QString::number(base), scaleToHalfPixel(base, scale));
    for (const TypeRow& row : kTypes) {
        PxTypeStyle style;
        const QString name = QLatin1String(row.name);
        // These names carry no space and match the keys of the font registry; PxTheme::fontFamily
        // turns them into the registered family name.
        style.family = name.startsWith(QLatin1String("mono.")) ? QStringLiteral("GeistMono") : QStringLiteral("Geist");
        style.size = scaleToHalfPixel(row.base, scale);
        style.weight = row.weight;
        // "type.claim" at scale 1 gets 34 × -0.02 = -0.68 pixels.
        style.letterSpacing = style.size * row.letterSpacingFactor; // follows the rounded size
        // A zero in the table leaves the optional empty, which PxTheme::lineHeight reports as 0.
        if (row.lineHeight > 0) style.lineHeight = row.lineHeight;
        types_.insert(name, style);
    }
}

QColor PxTokens::color(const QString& name) const
{
    // An unknown colour is transparent, so a mistyped name paints nothing.
    return lookup(*colors_, name, "colour", QColor(Qt::transparent));
}

// Checks for a name without logging, unlike color(), so callers can probe for tokens that may not
// exist.
bool PxTokens::hasColor(const QString& name) const
{
    return colors_->contains(name);
}

double PxTokens::size(const QString& name) const
{
    return lookup(sizes_, name, "size", 0.0);
}

double PxTokens::space(const QString& name) const
{
    return lookup(spaces_, name, "space", 0.0);
}

double PxTokens::radius(const QString& name) const
{
    return lookup(radiusTable(), name, "radius", 0.0);
}

const QHash<QString, double>& PxTokens::radii() const
{
    return radiusTable();
}

PxShadowSpec PxTokens::elevation(const QString& name) const
{
    return lookup(*elevations_, name, "elevation", PxShadowSpec{});
}

PxTypeStyle PxTokens::type(const QString& name) const
{
    // An unknown name gets the body style of this same scale, so the text stays legible at a
    // fitting size.
    return lookup(types_, name, "type", types_.value(QStringLiteral("type.body")));
}

QStringList PxTokens::colorNames()
{
    // Reads the array and not the hash table, because QHash iteration has no defined order.
    QStringList names;
    for (const ColorRow& row : kColors) names << QLatin1String(row.name);
    return names;
}

QStringList PxTokens::typeNames()
{
    QStringList names;
    for (const TypeRow& row : kTypes) names << QLatin1String(row.name);
    return names;
}

} // namespace parlavox::kit
