/*
 * Turns a control's resting fill into its hover and press colours. stateOverlayToken judges the
 * fill light or dark by relativeLuminance and names an overlay token, and blendOver composites an
 * overlay colour on a fill. The functions share no state and can be called in any order.
 */
#include "px_interaction.h"

#include <QPointF>

#include <cmath>

namespace parlavox::kit {

namespace {

double linearChannel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double relativeLuminance(const QColor& color)
{
    const QRgb rgb = color.rgba();
    return 0.2126 * linearChannel(qRed(rgb)) + 0.7152 * linearChannel(qGreen(rgb)) + 0.0722 * linearChannel(qBlue(rgb));
}

QString stateOverlayToken(const QColor& color, bool pressed)
{
    // Grey 100 has a luminance of about 0.127 and takes ink; grey 80 has about 0.080 and takes
    // glow.
    const bool light = relativeLuminance(color) >= 0.1;
    if (light) return pressed ? QStringLiteral("state.pressed.ink") : QStringLiteral("state.hover.ink");
    return pressed ? QStringLiteral("state.pressed.glow") : QStringLiteral("state.hover.glow");
}

QColor blendOver(const QColor& background, const QColor& overlay)
{
    const double a = overlay.alphaF();
    const double backA = background.alphaF();
    const double outA = a + backA * (1 - a);
    // Two fully transparent colours would make channel divide by zero.
    if (outA <= 0) return QColor(Qt::transparent);
    const auto channel = [&](double o, double b) { return (o * a + b * backA * (1 - a)) / outA; };
    QColor out;
    out.setRgbF(float(channel(overlay.redF(), background.redF())),
                float(channel(overlay.greenF(), background.greenF())),
                float(channel(overlay.blueF(), background.blueF())), float(outA));
    return out;
}

QEasingCurve interactionCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace parlavox::kit
