#pragma once

#include <QString>

namespace parlavox::models {

// The three hosts the model sources live on. Deployment settings: each default below can be
// replaced at run time by an environment variable holding a bare host name
// (PARLAVOX_MODEL_HUB_HOST, PARLAVOX_RELEASE_HOST, PARLAVOX_MIRROR_HOST).
struct ModelHosts {
    static inline const QString defaultModelHubHost = QStringLiteral("huggingface.co");
    static inline const QString defaultReleaseHost = QStringLiteral("github.com");
    static inline const QString defaultMirrorHost = QStringLiteral("models.parlavox.fr");

    QString modelHubHost = defaultModelHubHost; // public model hub
    QString releaseHost = defaultReleaseHost;   // public release host of open-source projects
    QString mirrorHost = defaultMirrorHost;     // the maker's own model mirror

    // The defaults with the environment's overrides; a malformed override is ignored with a warning.
    static ModelHosts fromEnvironment();
    // A bare host name: letters, digits, dots and hyphens, no scheme, port or path.
    static bool isValidHost(const QString& host);
};

} // namespace parlavox::models
