/*
 * Resolves design tokens into property maps that QML can bind to, with one theme object per
 * engine. A real change in setScope replaces the token set, refills the maps through publish and
 * only then emits changed, so maps and getters agree when a listener runs. Font registration is
 * shared by the whole process and has to come before the first publish, because the font map
 * resolves its family names through that registry.
 */
#include "px_theme.h"

#include "kit_assets.h"
#include "kit_log.h"
#include "px_interaction.h"

#include <QDir>
#include <QFontDatabase>
#include <QJSEngine>
#include <QQmlEngine>

#include <mutex>

// Qt's font resolution (logical dots per inch of the default screen).
Q_GUI_EXPORT int qt_defaultDpiY();

namespace parlavox::kit {

namespace {

const char* const kThemeObjectName = "parlavox.kit.theme";

// Keys are the reported family names without spaces, so a family reported as "Geist Mono" is found
// under the token name "GeistMono".
QHash<QString, QString>& registeredFamilies()
{
    static QHash<QString, QString> families;
    return families;
}

} // namespace

void registerKitFonts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ensureKitAssets();
        const QDir fonts(QStringLiteral(":/assets/fonts"));
        const QStringList files = fonts.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files);
        if (files.isEmpty()) qCWarning(kitLog, "No font files under :/assets/fonts; Geist is not available");
        for (const QString& file : files) {
            const int id = QFontDatabase::addApplicationFont(fonts.filePath(file));
            if (id < 0) {
                qCWarning(kitLog, "Could not register the font %s", qUtf8Printable(file));
                // One unusable file is skipped, and the remaining faces are still registered.
                continue;
            }
            for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
                QString key = family;
                key.remove(QLatin1Char(' '));
                registeredFamilies().insert(key, family);
            }
        }
    });
}

QString PxTheme::fontFamily(const QString& tokenFamily)
{
    return registeredFamilies().value(tokenFamily, tokenFamily);
}

// Starts as light at scale 1.0 and publishes at once, so bindings find values before any scope is
// installed.
PxTheme::PxTheme(QQmlEngine* engine) : QObject(engine), tokens_(std::make_unique<PxTokens>(PxBrightness::light, 1.0))
{
    registerKitFonts();
    publish();
}

PxTheme::~PxTheme() = default;

PxTheme* PxTheme::forEngine(QQmlEngine* engine)
{
    Q_ASSERT(engine);
    // The engine's own child list serves as the registry: the object name identifies the theme, so
    // no separate map of engines has to be kept in step.
    auto* theme = engine->findChild<PxTheme*>(QLatin1String(kThemeObjectName), Qt::FindDirectChildrenOnly);
    if (!theme) {
        theme = new PxTheme(engine);
        theme->setObjectName(QLatin1String(kThemeObjectName));
        // Keeps the QML garbage collector from deleting the theme; the engine destroys it as its
        // parent.
        QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    }
    return theme;
}

PxTheme* PxTheme::create(QQmlEngine* qmlEngine, QJSEngine*)
{
    return forEngine(qmlEngine);
}

PxTheme::Brightness PxTheme::brightness() const
{
    return dark() ? Brightness::Dark : Brightness::Light;
}

void PxTheme::setScope(PxBrightness brightness, double scale)
{
    if (brightness == tokens_->brightness() && qFuzzyCompare(scale, tokens_->scale())) return;
    // Destroys the previous set, so a reference obtained from tokens() must not be kept across a
    // change.
    tokens_ = std::make_unique<PxTokens>(brightness, scale);
    publish();
    emit changed();
}

QFont PxTheme::font(const QString& typeToken) const
{
    const PxTypeStyle style = tokens_->type(typeToken);
    QFont font(fontFamily(style.family));
    // Half-pixel sizes: QFont's pixel size is whole, so the size goes in as points.
    font.setPointSizeF(style.size * 72.0 / qt_defaultDpiY());
    font.setWeight(QFont::Weight(style.weight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    return font;
}

double PxTheme::lineHeight(const QString& typeToken) const
{
    const PxTypeStyle style = tokens_->type(typeToken);
    // "type.body" at scale 1 gives 1.6 × 14.5 = 23.2 pixels.
    return style.lineHeight ? *style.lineHeight * style.size : 0.0;
}

QColor PxTheme::blendedHover(const QString& token) const
{
    // The base colour decides which overlay token applies, and that overlay is then blended over
    // it.
    const QColor base = tokens_->color(token);
    return blendOver(base, tokens_->color(stateOverlayToken(base, false)));
}

QColor PxTheme::blendedPressed(const QString& token) const
{
    const QColor base = tokens_->color(token);
    return blendOver(base, tokens_->color(stateOverlayToken(base, true)));
}

QColor PxTheme::hoverOverlayOf(const QString& token) const
{
    return tokens_->color(stateOverlayToken(tokens_->color(token), false));
}

QColor PxTheme::pressedOverlayOf(const QString& token) const
{
    return tokens_->color(stateOverlayToken(tokens_->color(token), true));
}

// Token names depend on neither brightness nor scale, so the inserts overwrite every earlier entry
// and nothing has to be removed first.
void PxTheme::publish()
{
    const PxTokens& t = *tokens_;
    for (auto it = t.colors().cbegin(); it != t.colors().cend(); ++it) {
        color_.insert(it.key(), it.value());
        hover_.insert(it.key(), blendedHover(it.key()));
        pressed_.insert(it.key(), blendedPressed(it.key()));
        hoverOverlay_.insert(it.key(), hoverOverlayOf(it.key()));
        pressedOverlay_.insert(it.key(), pressedOverlayOf(it.key()));
    }
    for (auto it = t.sizes().cbegin(); it != t.sizes().cend(); ++it) size_.insert(it.key(), it.value());
    for (auto it = t.spaces().cbegin(); it != t.spaces().cend(); ++it) space_.insert(it.key(), it.value());
    for (auto it = t.radii().cbegin(); it != t.radii().cend(); ++it) radius_.insert(it.key(), it.value());
    for (auto it = t.types().cbegin(); it != t.types().cend(); ++it) {
        font_.insert(it.key(), font(it.key()));
        lineHeight_.insert(it.key(), lineHeight(it.key()));
    }
}

} // namespace parlavox::kit
