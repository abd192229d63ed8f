#pragma once

#include "px_tokens.h"

#include <QFont>
#include <QObject>
#include <QQmlPropertyMap>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace parlavox::kit {

// The design tokens of one engine, resolved for a brightness and an interface scale.
// QML reads tokens by their names from notifying maps, for example
// `PxTheme.color["surface.card"]`, `PxTheme.space["space.10"]`, `PxTheme.font["type.body"]`;
// a binding re-evaluates only when a token it read changes. `hover`/`pressed` hold the
// blended interaction colour of every colour token, `hoverOverlay`/`pressedOverlay` the
// translucent overlay itself.
class PxTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Brightness brightness READ brightness NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(double interfaceScale READ interfaceScale NOTIFY changed)
    Q_PROPERTY(QVariant color READ colorMap CONSTANT)
    Q_PROPERTY(QVariant hover READ hoverMap CONSTANT)
    Q_PROPERTY(QVariant pressed READ pressedMap CONSTANT)
    Q_PROPERTY(QVariant hoverOverlay READ hoverOverlayMap CONSTANT)
    Q_PROPERTY(QVariant pressedOverlay READ pressedOverlayMap CONSTANT)
    Q_PROPERTY(QVariant size READ sizeMap CONSTANT)
    Q_PROPERTY(QVariant space READ spaceMap CONSTANT)
    Q_PROPERTY(QVariant radius READ radiusMap CONSTANT)
    Q_PROPERTY(QVariant font READ fontMap CONSTANT)
    Q_PROPERTY(QVariant lineHeight READ lineHeightMap CONSTANT)
    Q_PROPERTY(QFont defaultFont READ defaultFont NOTIFY changed)
public:
    enum class Brightness { Light, Dark };
    Q_ENUM(Brightness)

    // Created per engine by forEngine() (QML's singleton goes through create()).
    explicit PxTheme(QQmlEngine* engine);
    ~PxTheme() override;

    // The engine's theme, created on first use and owned by the engine.
    static PxTheme* forEngine(QQmlEngine* engine);
    static PxTheme* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // Rebuilds every table; nothing changes when both inputs are the same.
    void setScope(PxBrightness brightness, double scale);

    const PxTokens& tokens() const { return *tokens_; }
    Brightness brightness() const;
    bool dark() const { return tokens_->brightness() == PxBrightness::dark; }
    double interfaceScale() const { return tokens_->scale(); }
    QFont defaultFont() const { return font(QStringLiteral("type.body")); }

    // The font of a type token: family, size (as points for the engine's resolution),
    // weight and absolute letter spacing.
    QFont font(const QString& typeToken) const;
    // Line height in pixels (factor × size), or 0 when the font's own applies.
    double lineHeight(const QString& typeToken) const;

    Q_INVOKABLE QColor colorOf(const QString& token) const { return tokens_->color(token); }
    Q_INVOKABLE QColor blendedHover(const QString& token) const;
    Q_INVOKABLE QColor blendedPressed(const QString& token) const;
    Q_INVOKABLE QColor hoverOverlayOf(const QString& token) const;
    Q_INVOKABLE QColor pressedOverlayOf(const QString& token) const;

    // Registered family of "Geist" or "GeistMono" (falls back to the given name).
    static QString fontFamily(const QString& tokenFamily);

signals:
    void changed();

private:
    void publish();

    std::unique_ptr<PxTokens> tokens_;
    QQmlPropertyMap color_, hover_, pressed_, hoverOverlay_, pressedOverlay_;
    QQmlPropertyMap size_, space_, radius_, font_, lineHeight_;

    QVariant colorMap() { return QVariant::fromValue<QObject*>(&color_); }
    QVariant hoverMap() { return QVariant::fromValue<QObject*>(&hover_); }
    QVariant pressedMap() { return QVariant::fromValue<QObject*>(&pressed_); }
    QVariant hoverOverlayMap() { return QVariant::fromValue<QObject*>(&hoverOverlay_); }
    QVariant pressedOverlayMap() { return QVariant::fromValue<QObject*>(&pressedOverlay_); }
    QVariant sizeMap() { return QVariant::fromValue<QObject*>(&size_); }
    QVariant spaceMap() { return QVariant::fromValue<QObject*>(&space_); }
    QVariant radiusMap() { return QVariant::fromValue<QObject*>(&radius_); }
    QVariant fontMap() { return QVariant::fromValue<QObject*>(&font_); }
    QVariant lineHeightMap() { return QVariant::fromValue<QObject*>(&lineHeight_); }
};

// Registers the Geist and Geist Mono faces shipped as assets; once per process.
void registerKitFonts();

} // namespace parlavox::kit
