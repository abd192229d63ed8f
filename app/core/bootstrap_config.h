#pragma once

#include <QHash>
#include <QString>

namespace parlavox::core {

// Start-up values read once from the ".env" asset and kept for the rest of the run.
struct BootstrapConfig {
    QString appVersionName = QStringLiteral("1.0.0");
    bool preloadModel = true;

    // Builds the values from parsed ".env" entries: a missing "APP_VERSION_NAME" gives
    // "1.0.0" (an empty one stays empty); "PRELOAD_MODEL" turns preloading off only when it is
    // exactly "false".
    static BootstrapConfig fromEntries(const QHash<QString, QString>& entries);

    // Loads ":/assets/.env", stores the result process-wide and returns it. Throws
    // core::Error when the asset is missing or empty.
    static const BootstrapConfig& loadConfig(const QString& assetPath = QStringLiteral(":/assets/.env"));

    // The stored values; throws std::logic_error before loadConfig has completed.
    static const BootstrapConfig& instance();
};

// Parses dotenv text: "KEY=VALUE" per line, with optional "export " before the key, blank and
// "#" comment lines skipped, spaces around key and value trimmed, a value in matching single or
// double quotes taken verbatim inside them, and a " #" comment after an unquoted value dropped.
// Lines without "=" or with an empty key are ignored; a later key wins.
QHash<QString, QString> parseDotEnv(const QString& text);

} // namespace parlavox::core
