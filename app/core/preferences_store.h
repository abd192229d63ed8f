#pragma once

#include <QString>

#include <memory>
#include <optional>

class QSettings;

namespace parlavox::core {

// Holds the key-value preferences (QSettings in the user's config folder), obtained on first
// use and kept. Every store reaches the same settings file. UI thread only.
class PreferencesStore {
public:
    PreferencesStore();
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    QSettings& instance();

    // The text stored under the key, or nothing when it is absent or not a text.
    std::optional<QString> readStringPreference(const QString& key);
    // Stores one text under the key.
    void writeStringPreference(const QString& key, const QString& value);

    // The value stored under the key read as a bool ("true"/"false" as the settings file keeps
    // them), or nothing when it is absent or not a bool.
    std::optional<bool> readBoolPreference(const QString& key);

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace parlavox::core
