#pragma once

#include <QString>

#include <memory>
#include <optional>

class QSettings;

namespace parlavox::core {

// Holds the key-value preferences (QSettings in the user's config folder), obtained on first
// use and kept. Every store reaches the same settings file. UI thread only. The file is
// readable by the user only (0600), in a folder of the user only (0700).
//
// A settings file that cannot be read (QSettings finds a format error on first use) would be
// overwritten by the first write: it is moved aside first ("parlavox.unreadable-<time>.conf"
// beside it) and the settings start empty.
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

    // None when the settings file was read; else where the unreadable one was moved (an
    // empty path when it could not be moved).
    std::optional<QString> unreadableFile();

private:
    void open();

    std::unique_ptr<QSettings> settings_;
    std::optional<QString> unreadableFile_;
};

} // namespace parlavox::core
