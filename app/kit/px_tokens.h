#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace parlavox::kit {

enum class PxBrightness { light, dark };

// One shadow of an elevation token: offset x and spread are always 0.
struct PxShadowSpec {
    QColor color;
    double offsetY = 0;
    double blur = 0;
    bool operator==(const PxShadowSpec&) const = default;
};

// A resolved text style. `lineHeight` is a multiple of the font size; none keeps the font's.
struct PxTypeStyle {
    QString family;  // "Geist" or "GeistMono"
    double size = 0; // logical pixels, whole or half
    int weight = 400;
    double letterSpacing = 0; // logical pixels
    std::optional<double> lineHeight;
    bool operator==(const PxTypeStyle&) const = default;
};

// round(base × scale × 2) / 2, halves away from zero: spaces and type sizes.
double scaleToHalfPixel(double base, double scale);

// One complete set of tokens for a brightness and an interface scale. Colour, elevation and
// radius tables are shared constants; sizes, spaces and type styles are computed for the
// scale. Lookups of an unknown name log a warning and answer a neutral value.
class PxTokens {
public:
    PxTokens(PxBrightness brightness, double scale);

    PxBrightness brightness() const { return brightness_; }
    double scale() const { return scale_; }

    QColor color(const QString& name) const;
    double size(const QString& name) const;
    double space(const QString& name) const;
    double radius(const QString& name) const;
    PxShadowSpec elevation(const QString& name) const;
    PxTypeStyle type(const QString& name) const;

    bool hasColor(const QString& name) const;

    const QHash<QString, QColor>& colors() const { return *colors_; }
    const QHash<QString, double>& sizes() const { return sizes_; }
    const QHash<QString, double>& spaces() const { return spaces_; }
    const QHash<QString, double>& radii() const;
    const QHash<QString, PxShadowSpec>& elevations() const { return *elevations_; }
    const QHash<QString, PxTypeStyle>& types() const { return types_; }

    // Token names in table order, for tests and the gallery.
    static QStringList colorNames();
    static QStringList typeNames();

private:
    PxBrightness brightness_;
    double scale_;
    const QHash<QString, QColor>* colors_;
    const QHash<QString, PxShadowSpec>* elevations_;
    QHash<QString, double> sizes_;
    QHash<QString, double> spaces_;
    QHash<QString, PxTypeStyle> types_;
};

} // namespace parlavox::kit
