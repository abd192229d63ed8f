#pragma once

#include <QObject>
#include <QDBusVariant>
#include <QVariant>

namespace parlavox::kit {

// The desktop's colour-scheme preference from the XDG desktop portal
// ("org.freedesktop.appearance" "color-scheme": 1 prefers dark), followed through the
// portal's change signal. Light while nothing answers.
class PxSystemColorScheme : public QObject {
    Q_OBJECT
public:
    explicit PxSystemColorScheme(QObject* parent = nullptr);

    bool prefersDark() const { return prefersDark_; }

    // The portal's value (a uint, possibly wrapped in variants): true for 1.
    static bool isDarkPreference(const QVariant& value);

signals:
    void prefersDarkChanged();

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void apply(bool dark);
    bool prefersDark_ = false;
};

} // namespace parlavox::kit
