#include "preferences_store.h"

#include <QSettings>

namespace parlavox::core {

PreferencesStore::PreferencesStore() = default;
PreferencesStore::~PreferencesStore() = default;

QSettings& PreferencesStore::instance()
{
    if (!settings_) settings_ = std::make_unique<QSettings>();
    return *settings_;
}

std::optional<QString> PreferencesStore::readStringPreference(const QString& key)
{
    const QVariant value = instance().value(key);
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

void PreferencesStore::writeStringPreference(const QString& key, const QString& value)
{
    instance().setValue(key, value);
}

std::optional<bool> PreferencesStore::readBoolPreference(const QString& key)
{
    const QVariant value = instance().value(key);
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        // The settings file keeps every value as text.
        const QString text = value.toString();
        if (text == QStringLiteral("true")) return true;
        if (text == QStringLiteral("false")) return false;
    }
    return std::nullopt;
}

} // namespace parlavox::core
