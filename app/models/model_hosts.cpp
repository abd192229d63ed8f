/*
 * Reads the host settings from the environment and checks each on its own, so one malformed value
 * falls back to its default without affecting the others.
 */
#include "app/models/model_hosts.h"

#include "app/core/app_logger.h"

#include <QRegularExpression>

namespace parlavox::models {

namespace {

QString hostSetting(const char* variable, const QString& fallback)
{
    if (!qEnvironmentVariableIsSet(variable)) return fallback;
    // Trimmed before the check, so surrounding spaces do not cause a refusal.
    const QString value = qEnvironmentVariable(variable).trimmed();
    if (ModelHosts::isValidHost(value)) return value;
    core::AppLogger::instance().warning(QStringLiteral("Ignoring %1: \"%2\" is not a bare host name; using %3.")
                                            .arg(QString::fromLatin1(variable), value, fallback));
    return fallback;
}

} // namespace

bool ModelHosts::isValidHost(const QString& host)
{
    // Each label between dots starts with a letter or digit and has 1 to 63 characters: "a..b" and
    // "host:80" both fail.
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,62})(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,62}))*$"));
    // 253 characters is the longest full name DNS allows.
    return host.size() <= 253 && pattern.match(host).hasMatch();
}

ModelHosts ModelHosts::fromEnvironment()
{
    ModelHosts hosts;
    hosts.modelHubHost = hostSetting("PARLAVOX_MODEL_HUB_HOST", defaultModelHubHost);
    hosts.releaseHost = hostSetting("PARLAVOX_RELEASE_HOST", defaultReleaseHost);
    hosts.mirrorHost = hostSetting("PARLAVOX_MIRROR_HOST", defaultMirrorHost);
    return hosts;
}

} // namespace parlavox::models
