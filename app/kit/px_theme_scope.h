#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace parlavox::kit {

class PxSystemColorScheme;

// Sits at the root of a window and installs the tokens of its brightness and interface
// scale into the engine's `PxTheme`. `theme` is the setting: "light", "dark" or "system"
// (the desktop's preference); `brightness` is what it resolved to.
class PxThemeScope : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(double interfaceScale READ interfaceScale WRITE setInterfaceScale NOTIFY interfaceScaleChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
public:
    explicit PxThemeScope(QQuickItem* parent = nullptr);

    QString theme() const { return theme_; }
    void setTheme(const QString& theme);
    double interfaceScale() const { return interfaceScale_; }
    void setInterfaceScale(double scale);
    bool dark() const { return dark_; }

    // light → light, dark → dark, system → the desktop's preference.
    static bool resolveDark(const QString& theme, bool systemPrefersDark);

signals:
    void themeChanged();
    void interfaceScaleChanged();
    void darkChanged();

protected:
    void componentComplete() override;

private:
    void install();

    QString theme_ = QStringLiteral("light");
    double interfaceScale_ = 1.0;
    bool dark_ = false;
    PxSystemColorScheme* system_ = nullptr;
};

} // namespace parlavox::kit
