/*
 * Pins the numbers and colours that PxTokens hands out and the overlay chosen for a hovered or
 * pressed fill. A PxTokens is built from a brightness and a scale, and is then asked for tokens by
 * name. The scale acts on type, spaces and sizes, with rounding for the first two only, while the
 * brightness selects the colours and elevations. The interaction tests take fills from those
 * colour tables and check the luminance rule and the blending applied to them.
 */
#include "app/kit/px_interaction.h"
#include "app/kit/px_tokens.h"

#include <gtest/gtest.h>

using namespace parlavox::kit;

TEST(Tokens, TypeSizesAtTheThreeScales)
{
    struct Row {
        const char* token;
        double compact, standard, large;
    };
    // Rounded to the nearest half pixel, halves away from zero.
    const Row rows[] = {
        {"type.claim", 30.5, 34, 39},           {"type.display", 28, 31, 35.5},
        {"type.heading", 21.5, 24, 27.5},       {"type.reportTitle", 20.5, 23, 26.5},
        {"type.panelTitle", 17, 19, 22},        {"type.wordmark", 16, 18, 20.5},
        {"type.wordmarkSmall", 13.5, 15, 17.5}, {"type.live", 13.5, 15, 17.5},
        {"type.subtitle", 14.5, 16, 18.5},      {"type.lead", 14, 15.5, 18},
        {"type.body", 13, 14.5, 16.5},          {"type.tab", 12.5, 14, 16},
        {"type.label", 12, 13.5, 15.5},         {"type.control", 11.5, 13, 15},
        {"type.meta", 11.5, 12.5, 14.5},        {"type.small", 11, 12, 14},
        {"type.pill", 10.5, 11.5, 13},          {"mono.meta", 10.5, 11.5, 13},
        {"mono.timer", 20, 22, 25.5},           {"mono.key", 15.5, 17, 19.5},
        {"mono.small", 10, 11, 12.5},           {"mono.eyebrow", 9.5, 10.5, 12},
    };
    // Only the scale matters for the sizes below, so the large set can use the dark brightness and
    // show that type sizes do not depend on it. For type.live, 15 × 1.15 = 17.25 lies midway
    // between two half pixels and goes up to 17.5.
    const PxTokens compact(PxBrightness::light, 0.9), standard(PxBrightness::light, 1.0),
        large(PxBrightness::dark, 1.15);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.token);
        EXPECT_DOUBLE_EQ(compact.type(QLatin1String(row.token)).size, row.compact);
        EXPECT_DOUBLE_EQ(standard.type(QLatin1String(row.token)).size, row.standard);
        EXPECT_DOUBLE_EQ(large.type(QLatin1String(row.token)).size, row.large);
    }
}

TEST(Tokens, SpacesRoundToHalfPixelsAndSizesDoNot)
{
    struct Row {
        int base;
        double compact, large;
    };
    // The standard scale has no column, as the base is its value. For space.14, 14 × 0.9 = 12.6
    // gives 12.5 and 14 × 1.15 = 16.1 gives 16.
    const Row rows[] = {{2, 2, 2.5},    {4, 3.5, 4.5},    {6, 5.5, 7},  {8, 7, 9},      {10, 9, 11.5}, {12, 11, 14},
                        {14, 12.5, 16}, {16, 14.5, 18.5}, {20, 18, 23}, {26, 23.5, 30}, {34, 30.5, 39}};
    const PxTokens compact(PxBrightness::light, 0.9), large(PxBrightness::light, 1.15);
    for (const Row& row : rows) {
        // The token's name carries its base value, so the name looked up is built from the same
        // number the row starts with.
        const QString name = QStringLiteral("space.%1").arg(row.base);
        SCOPED_TRACE(name.toStdString());
        EXPECT_DOUBLE_EQ(compact.space(name), row.compact);
        EXPECT_DOUBLE_EQ(large.space(name), row.large);
    }
    EXPECT_DOUBLE_EQ(large.size(QStringLiteral("size.track")), 7 * 1.15); // 8.05, not rounded
    // The two names must stay equal at a scale other than 1, so that the wave and the button keep
    // the same size.
    EXPECT_DOUBLE_EQ(large.size(QStringLiteral("size.wave")), large.size(QStringLiteral("size.playButton")));
    EXPECT_DOUBLE_EQ(large.radius(QStringLiteral("radius.card")), 10); // radii do not scale
}

TEST(Tokens, LetterSpacingFollowsTheRoundedSize)
{
    const PxTokens standard(PxBrightness::light, 1.0), large(PxBrightness::light, 1.15);
    EXPECT_NEAR(standard.type(QStringLiteral("mono.eyebrow")).letterSpacing, 1.26, 1e-9);
    // The size is rounded before the spacing is taken from it. At 1.15 the 10.5 pixels become
    // 12.075, rounded to 12, and 0.12 × 12 = 1.44; the unrounded size would give 1.449, which the
    // tolerance of 1e-9 rejects.
    EXPECT_NEAR(large.type(QStringLiteral("mono.eyebrow")).letterSpacing, 1.44, 1e-9);
    EXPECT_EQ(standard.type(QStringLiteral("mono.eyebrow")).family, QStringLiteral("GeistMono"));
    EXPECT_EQ(standard.type(QStringLiteral("type.label")).weight, 500);
    EXPECT_EQ(standard.type(QStringLiteral("type.body")).lineHeight, 1.6);
    // A style may leave its line height unset, so callers have to test for a value before they use
    // it.
    EXPECT_FALSE(standard.type(QStringLiteral("type.tab")).lineHeight.has_value());
}

TEST(Tokens, ColourTablesPerBrightness)
{
    const PxTokens light(PxBrightness::light, 1.0), dark(PxBrightness::dark, 1.0);
    // A colour added or removed changes this count, so the number has to be updated along with the
    // tables.
    EXPECT_EQ(PxTokens::colorNames().size(), 72);
    EXPECT_GT(dark.color(QStringLiteral("surface.scrim")).alpha(),
              light.color(QStringLiteral("surface.scrim")).alpha());
    EXPECT_EQ(dark.color(QStringLiteral("surface.meter")), light.color(QStringLiteral("surface.meter")));
    // rgba() gives 0xAARRGGBB, so the leading FF also checks that the fill is opaque.
    EXPECT_EQ(light.color(QStringLiteral("accent.appFill")).rgba(), 0xFF028090u);
    EXPECT_EQ(dark.color(QStringLiteral("accent.appFill")).rgba(), 0xFF0B8F9Cu);
    EXPECT_EQ(dark.elevation(QStringLiteral("elevation.popover")).blur, 46);
    EXPECT_EQ(light.elevation(QStringLiteral("elevation.popover")).blur, 44);
}

TEST(Interaction, OverlayFollowsTheLuminanceOfTheFill)
{
    struct Row {
        const char* why;
        PxBrightness brightness;
        const char* fill;
        const char* hover;
    };
    // The fill decides, not the brightness: the light theme's document fill takes glow and the
    // dark theme's app fill takes ink. The rows at 0.095 and 0.175 lie on either side of the limit
    // of 0.1.
    const Row rows[] = {
        {"white card", PxBrightness::light, "surface.card", "state.hover.ink"},
        {"document fill, luminance 0.019", PxBrightness::light, "accent.docFill", "state.hover.glow"},
        {"app ink, luminance 0.095 (below 0.1)", PxBrightness::light, "accent.appInk", "state.hover.glow"},
        {"app fill, luminance 0.175", PxBrightness::light, "accent.appFill", "state.hover.ink"},
        {"dark card, luminance 0.011", PxBrightness::dark, "surface.card", "state.hover.glow"},
        {"dark app fill, luminance 0.22", PxBrightness::dark, "accent.appFill", "state.hover.ink"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const QColor fill = PxTokens(row.brightness, 1.0).color(QLatin1String(row.fill));
        EXPECT_EQ(stateOverlayToken(fill, false), QLatin1String(row.hover));
        // Pressing changes the state but not the ink or glow choice, so "state.hover.ink" must
        // become "state.pressed.ink".
        QString pressed = QLatin1String(row.hover);
        pressed.replace(QStringLiteral("hover"), QStringLiteral("pressed"));
        EXPECT_EQ(stateOverlayToken(fill, true), pressed);
    }
    EXPECT_NEAR(relativeLuminance(QColor::fromRgba(0xFF022937)), 0.019, 0.001);
    // Luminance is taken from linearised channels. Green 0x60 is 0.376 as stored but about 0.117
    // in linear light, and its weight of 0.7152 makes that 0.084 of the 0.095.
    EXPECT_NEAR(relativeLuminance(QColor::fromRgba(0xFF04606C)), 0.095, 0.001);
}

TEST(Interaction, BlendingOverAnOpaqueFillIsOpaque)
{
    const QColor blended = blendOver(QColor::fromRgba(0xFFFFFFFF), QColor::fromRgba(0x29022937));
    EXPECT_EQ(blended.alpha(), 255);
    // channel = overlay × a + background × (1 − a), a = 0x29 / 255
    const double a = 0x29 / 255.0;
    // The white background contributes 1 × (1 − a), hence the bare 1 − a. With a near 0.161 the
    // red comes to about 0.840, and the tolerance is finer than one step of an 8-bit channel,
    // 0.0039.
    EXPECT_NEAR(blended.redF(), 0x02 / 255.0 * a + 1 - a, 1e-3);
    EXPECT_NEAR(blended.blueF(), 0x37 / 255.0 * a + 1 - a, 1e-3);
}
