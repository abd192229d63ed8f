/*
 * Carries a theme setting and an interface scale from QML into the theme of the engine. Both
 * setters, component completion and a change of the desktop preference all end in install, which
 * resolves the setting and passes the result on. Scopes in the same engine share one theme, so the
 * latest install wins.
 */
#include "px_theme_scope.h"

#include "kit_log.h"
#include "px_system_color_scheme.h"
#include "px_theme.h"

#include <QQmlEngine>

namespace parlavox::kit {

PxThemeScope::PxThemeScope(QQuickItem* parent) : QQuickItem(parent) {}

bool PxThemeScope::resolveDark(const QString& theme, bool systemPrefersDark)
{
    if (theme == QLatin1String("dark")) return true;
    if (theme == QLatin1String("system")) return systemPrefersDark;
    if (theme != QLatin1String("light")) qCWarning(kitLog, "Unknown theme \"%s\", using light", qUtf8Printable(theme));
    return false;
}

void PxThemeScope::setTheme(const QString& theme)
{
    if (theme == theme_) return;
    theme_ = theme;
    emit themeChanged();
    install();
}

void PxThemeScope::setInterfaceScale(double scale)
{
    if (qFuzzyCompare(scale, interfaceScale_)) return;
    interfaceScale_ = scale;
    emit interfaceScaleChanged();
    install();
}

void PxThemeScope::componentComplete()
{
    QQuickItem::componentComplete();
    install();
}

void PxThemeScope::install()
{
    // Property values assigned while QML is still building the item are only stored;
    // componentComplete then installs them together.
    if (!isComponentComplete()) return;
    QQmlEngine* engine = qmlEngine(this);
    if (!engine) return;
    // Created when "system" is first needed and then kept; resolveDark ignores it for other
    // settings.
    if (theme_ == QLatin1String("system") && !system_) {
        system_ = new PxSystemColorScheme(this);
        connect(system_, &PxSystemColorScheme::prefersDarkChanged, this, &PxThemeScope::install);
    }
    const bool dark = resolveDark(theme_, system_ && system_->prefersDark());
    if (dark != dark_) {
        dark_ = dark;
        emit darkChanged();
    }
    PxTheme::forEngine(engine)->setScope(dark ? PxBrightness::dark : PxBrightness::light, interfaceScale_);
}

} // namespace parlavox::kit
