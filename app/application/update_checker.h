#pragma once

#include "app/core/available_update.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace parlavox::application {

// A release version: major.minor.patch.
struct AppVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;

    // "v1.2.3-beta+7" gives 1.2.3, "2" gives 2.0.0; four parts, an empty part, a part that is
    // not a non-negative decimal number or an upper-case "V" give none.
    static std::optional<AppVersion> tryParse(const std::optional<QString>& text);
    int compareTo(const AppVersion& other) const;
    bool isNewerThan(const AppVersion& other) const { return compareTo(other) > 0; }
    QString toString() const;
    bool operator==(const AppVersion&) const = default;
};

// What the release endpoint answers: the keys "version" and "downloadUrl".
struct ReleaseInfo {
    std::optional<QString> version;
    std::optional<QString> downloadUrl;

    // Throws std::runtime_error when a present key is not a text.
    static ReleaseInfo fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

// Deployment settings of the update check. The defaults can be replaced at run time by the
// environment variables PARLAVOX_RELEASE_ENDPOINT and PARLAVOX_PRODUCT_WEB_PAGE; an override
// must be an https address (or http on the loopback interface, for local test servers) and a
// malformed one is ignored with a warning.
struct ReleaseSettings {
    static inline const QString defaultEndpoint = QStringLiteral("https://updates.parlavox.fr/");
    static inline const QString defaultProductWebPage = QStringLiteral("https://parlavox.fr/");

    QUrl endpoint = QUrl(defaultEndpoint);
    QUrl productWebPage = QUrl(defaultProductWebPage);

    static ReleaseSettings fromEnvironment();
    // https with a host, or http on 127.0.0.1, ::1 or localhost.
    static bool isAcceptableEndpoint(const QUrl& url);
};

// The address offered for download: the release's own when it is an absolute https address,
// otherwise the product's web page.
QUrl resolveDownloadUri(const std::optional<QString>& text, const QUrl& productWebPage);

// Asks the release endpoint for the latest release: one GET of the endpoint, no query, body,
// cookies or extra headers, no redirect to a less safe scheme, and an answer of at most
// kMaxReplyBytes that must be a JSON object. Each request and response is printed in a
// compact line of at most 90 characters.
class ReleaseClient {
public:
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;

    ReleaseClient(QNetworkAccessManager& network, QUrl endpoint);

    // Throws std::runtime_error on any failure (network, status, size, decoding, or no
    // answer within `limit`).
    QCoro::Task<ReleaseInfo> fetchLatestRelease(std::optional<std::chrono::milliseconds> limit = std::nullopt);

private:
    QNetworkAccessManager& network_;
    QUrl endpoint_;
};

// Compares the latest release with the installed version. Never throws: every failure gives
// none with a console line.
class UpdateChecker {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{8000};

    UpdateChecker(ReleaseClient& client, QUrl productWebPage, std::chrono::milliseconds timeout = kDefaultTimeout);

    QCoro::Task<std::optional<core::AvailableUpdate>> check(QString installedVersion);
    std::chrono::milliseconds timeout() const { return timeout_; }

private:
    ReleaseClient& client_;
    QUrl productWebPage_;
    std::chrono::milliseconds timeout_;
};

// The release HTTP client: no cookie jar, no cache, 20 s without data ends a transfer.
QNetworkAccessManager* createReleaseHttpClient(QObject* parent = nullptr);

} // namespace parlavox::application
