/*
 * Reads dotenv text into a key-value table, derives the start-up values from it and keeps them in
 * one process-wide slot. loadConfig fills that slot and must succeed before instance is called.
 * parseDotEnv and fromEntries touch no shared state.
 */
#include "bootstrap_config.h"

#include "app/core/error.h"

#include <QFile>

#include <optional>
#include <stdexcept>

namespace parlavox::core {

namespace {

std::optional<BootstrapConfig>& stored()
{
    static std::optional<BootstrapConfig> config;
    return config;
}

QString parseValue(QString value)
{
    value = value.trimmed();
    // Two characters are the minimum, so a lone quote is not taken as its own closing one.
    if (value.size() >= 2) {
        const QChar quote = value.front();
        if ((quote == u'"' || quote == u'\'') && value.back() == quote) return value.mid(1, value.size() - 2);
    }
    // The space is required: a#b stays whole, while "a #b" becomes a.
    const qsizetype comment = value.indexOf(QStringLiteral(" #"));
    if (comment >= 0) value.truncate(comment);
    return value.trimmed();
}

} // namespace

QHash<QString, QString> parseDotEnv(const QString& text)
{
    QHash<QString, QString> entries;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Also strips the carriage return left by Windows line endings.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QStringLiteral("export "))) line = line.mid(7).trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Covers both a missing sign (-1) and an empty key (0).
        if (equals <= 0) continue;
        const QString key = line.left(equals).trimmed();
        if (key.isEmpty()) continue;
        // Only the first equals sign splits the line, so A=b=c stores b=c under A.
        entries.insert(key, parseValue(line.mid(equals + 1)));
    }
    return entries;
}

BootstrapConfig BootstrapConfig::fromEntries(const QHash<QString, QString>& entries)
{
    BootstrapConfig config;
    const auto version = entries.constFind(QStringLiteral("APP_VERSION_NAME"));
    if (version != entries.constEnd()) config.appVersionName = *version;
    // A missing key gives an empty string, which differs from "false" and leaves preloading on; so
    // does "FALSE".
    config.preloadModel = entries.value(QStringLiteral("PRELOAD_MODEL")) != QStringLiteral("false");
    return config;
}

const BootstrapConfig& BootstrapConfig::loadConfig(const QString& assetPath)
{
    QFile file(assetPath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw core::Error("Could not load the .env asset " + assetPath.toStdString() + ": "
                          + file.errorString().toStdString());
    }
    const QString text = QString::fromUtf8(file.readAll());
    if (text.trimmed().isEmpty()) {
        throw core::Error("The .env asset " + assetPath.toStdString() + " is empty");
    }
    // Assigned only after both checks, so a failed load leaves earlier values in place.
    stored() = fromEntries(parseDotEnv(text));
    return *stored();
}

const BootstrapConfig& BootstrapConfig::instance()
{
    if (!stored()) {
        throw std::logic_error("BootstrapConfig has not been initialized. Call BootstrapConfig.loadConfig() first.");
    }
    return *stored();
}

} // namespace parlavox::core
