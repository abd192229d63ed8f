#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QString>

namespace parlavox::kit {

// Hover and press colours derive from the resting fill: dark "ink" overlays on light fills,
// pale "glow" overlays on dark ones.

// Standard sRGB relative luminance; alpha is ignored.
double relativeLuminance(const QColor& color);

// "state.pressed.ink" / "state.hover.ink" when the luminance is 0.1 or more, else the glow pair.
QString stateOverlayToken(const QColor& color, bool pressed);

// The overlay composited over the background (source-over).
QColor blendOver(const QColor& background, const QColor& overlay);

// The shared hover and press transition: 90 ms, ease-out cubic (0, 0, 0.58, 1).
inline constexpr int kInteractionMs = 90;
QEasingCurve interactionCurve();

} // namespace parlavox::kit
