/*
 * Finds out whether a newer release exists. UpdateChecker::check parses the installed version,
 * awaits ReleaseClient::fetchLatestRelease, then parses and compares the version received; only a
 * strictly newer one yields an update, with a download address filtered by resolveDownloadUri.
 * Failures of the fetch travel as std::runtime_error and end in check, which logs them. The client
 * and the network manager are held by reference and must outlive a running check.
 */
#include "app/application/update_checker.h"

#include "app/core/app_logger.h"
#include "app/core/console.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace parlavox::application {

namespace {

constexpr int kLineWidth = 90;

// One compact line of the request logger, cut to 90 characters.
void printCompact(const QString& line)
{
    // The ellipsis takes one of the 90 places: a 120-character line keeps its first 89, while one
    // of exactly 90 passes unchanged.
    core::printLine(line.size() > kLineWidth ? line.left(kLineWidth - 1) + QChar(0x2026) : line);
}

std::optional<int> parseNumber(const QString& part)
{
    if (part.isEmpty()) return std::nullopt;
    // toInt alone would accept a sign, so "+5" or "-1" has to be stopped here. Only ASCII digits
    // pass.
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    }
    bool ok = false;
    const int value = part.toInt(&ok);
    // Digits alone can still overflow: "2147483648" is one above the largest int and gives none.
    if (!ok) return std::nullopt;
    return value;
}

// A variable that is set but empty counts as an override: it fails the endpoint test, is logged
// and gives the fallback, unlike an unset one, which gives the fallback silently.
QUrl urlSetting(const char* variable, const QString& fallback)
{
    if (!qEnvironmentVariableIsSet(variable)) return QUrl(fallback);
    const QUrl value(qEnvironmentVariable(variable).trimmed(), QUrl::StrictMode);
    if (ReleaseSettings::isAcceptableEndpoint(value)) return value;
    core::AppLogger::instance().warning(QStringLiteral("Ignoring %1: \"%2\" is not an https address; using %3.")
                                            .arg(QString::fromLatin1(variable), value.toString(), fallback));
    return QUrl(fallback);
}

// The message is stored as UTF-8, and UpdateChecker::check reads it back with fromUtf8, so
// accented text survives the trip through what().
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

} // namespace

std::optional<AppVersion> AppVersion::tryParse(const std::optional<QString>& text)
{
    if (!text) return std::nullopt;
    QString rest = text->trimmed();
    // The suffix goes before the split, so that its own dots do not count as parts: " v1.4-rc.2 "
    // becomes "v1.4", then "1.4", and ends as 1.4.0.
    const qsizetype cut = rest.indexOf(QRegularExpression(QStringLiteral("[-+]")));
    if (cut >= 0) rest.truncate(cut);
    if (rest.startsWith(QLatin1Char('v'))) rest.remove(0, 1);
    const QStringList parts = rest.split(QLatin1Char('.'));
    // Splitting an empty text gives one empty part, not an empty list; parseNumber is what rejects
    // it.
    if (parts.isEmpty() || parts.size() > 3) return std::nullopt;
    int numbers[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const std::optional<int> number = parseNumber(parts.at(i));
        if (!number) return std::nullopt;
        numbers[i] = *number;
    }
    return AppVersion{numbers[0], numbers[1], numbers[2]};
}

// The first differing field decides, compared as numbers: 1.10.0 is above 1.9.5 because 10 > 9,
// although a text comparison would say the opposite.
int AppVersion::compareTo(const AppVersion& other) const
{
    if (major != other.major) return major < other.major ? -1 : 1;
    if (minor != other.minor) return minor < other.minor ? -1 : 1;
    if (patch != other.patch) return patch < other.patch ? -1 : 1;
    return 0;
}

QString AppVersion::toString() const
{
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

ReleaseInfo ReleaseInfo::fromJson(const QJsonObject& object)
{
    const auto text = [&object](const QString& key) -> std::optional<QString> {
        const QJsonValue value = object.value(key);
        // A missing key and an explicit null both mean none; a number or an object is an error and
        // rejects the whole answer.
        if (value.isUndefined() || value.isNull()) return std::nullopt;
        if (!value.isString()) fail(QStringLiteral("\"%1\" is not a text").arg(key));
        return value.toString();
    };
    return ReleaseInfo{text(QStringLiteral("version")), text(QStringLiteral("downloadUrl"))};
}

// An absent value is written as null, which fromJson reads back as none, so a round trip keeps it.
QJsonObject ReleaseInfo::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("version"), version ? QJsonValue(*version) : QJsonValue());
    object.insert(QStringLiteral("downloadUrl"), downloadUrl ? QJsonValue(*downloadUrl) : QJsonValue());
    return object;
}

bool ReleaseSettings::isAcceptableEndpoint(const QUrl& url)
{
    // Applies to both schemes: an address carrying a user name or password is refused even over
    // https.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    if (url.scheme() != QLatin1String("http")) return false;
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

ReleaseSettings ReleaseSettings::fromEnvironment()
{
    ReleaseSettings settings;
    settings.endpoint = urlSetting("PARLAVOX_RELEASE_ENDPOINT", defaultEndpoint);
    settings.productWebPage = urlSetting("PARLAVOX_PRODUCT_WEB_PAGE", defaultProductWebPage);
    return settings;
}

// Stricter than isAcceptableEndpoint about the scheme: http is refused here even on the loopback
// interface.
QUrl resolveDownloadUri(const std::optional<QString>& text, const QUrl& productWebPage)
{
    if (!text) return productWebPage;
    const QUrl url(*text, QUrl::StrictMode);
    if (url.isValid() && !url.isRelative() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()) {
        return url;
    }
    // The text comes from the network, so its first 200 characters at most go to the log.
    core::AppLogger::instance().info(
        QStringLiteral("Adresse de téléchargement refusée (\"%1\") : page du produit proposée.").arg(text->left(200)));
    return productWebPage;
}

QNetworkAccessManager* createReleaseHttpClient(QObject* parent)
{
    auto* network = new QNetworkAccessManager(parent);
    network->setCookieJar(nullptr);
    // This counts idle time, so a slow but steady answer can last longer. The limit passed to
    // fetchLatestRelease bounds the whole exchange.
    network->setTransferTimeout(20000);
    network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return network;
}

ReleaseClient::ReleaseClient(QNetworkAccessManager& network, QUrl endpoint)
    : network_(network), endpoint_(std::move(endpoint))
{}

// The coroutine reads endpoint_ again after it resumes, so this client must stay alive until the
// task has finished.
QCoro::Task<ReleaseInfo> ReleaseClient::fetchLatestRelease(std::optional<std::chrono::milliseconds> limit)
{
    QNetworkRequest request(endpoint_);
    // Set on the request itself, so they hold whatever manager was passed in. Going to the network
    // each time also keeps a cached answer from hiding a new release.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    printCompact(QStringLiteral("--> GET ") + endpoint_.toString());

    // Released with deleteLater because the coroutine can resume inside a signal of this very
    // reply, where a direct delete would destroy the sender in mid-emission.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(network_.get(request),
                                                                   [](QNetworkReply* r) { r->deleteLater(); });
    // The answer is read as it comes, so that an endless one is cut at the size limit.
    QByteArray body;
    bool tooLarge = false;
    QNetworkReply* raw = reply.get();
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, &body, &tooLarge] {
        body += raw->readAll();
        if (body.size() > kMaxReplyBytes && !tooLarge) {
            // Set before abort, which can emit finished and resume the coroutine before it
            // returns; the flag has to be readable by then. The same order holds in the deadline
            // handler.
            tooLarge = true;
            raw->abort();
        }
    });
    // Abandoned after `limit`: the transfer is aborted and the fetch fails with a time-out.
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, raw, [raw, &timedOut] {
        timedOut = true;
        raw->abort();
    });
    if (limit) deadline.start(*limit);
    // A reply that is already finished will not emit the signal again, and waiting for it would
    // never end.
    if (!raw->isFinished()) co_await qCoro(raw, &QNetworkReply::finished);
    deadline.stop();
    // The reply outlives this frame until its deferred deletion, while the handler refers to the
    // local body and tooLarge, so the link must be cut here.
    QObject::disconnect(raw, &QNetworkReply::readyRead, raw, nullptr);
    // Collects the bytes left after the last readyRead. They bypass the handler, which is why the
    // size is tested again below: 65536 bytes pass, 65537 do not.
    if (!tooLarge && !timedOut && raw->isOpen()) body += raw->readAll();

    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    printCompact(QStringLiteral("<-- %1 %2 (%3 bytes)").arg(status).arg(endpoint_.toString()).arg(body.size()));
    if (tooLarge || body.size() > kMaxReplyBytes)
        fail(QStringLiteral("answer larger than %1 bytes").arg(kMaxReplyBytes));
    // Size and time-out are tested before the network error, since an aborted reply also reports
    // one and would hide the real cause. limit has a value here: the timer starts only with it.
    if (timedOut) fail(QStringLiteral("time-out after %1 ms").arg(limit->count()));
    if (raw->error() != QNetworkReply::NoError) fail(raw->errorString());
    // Catches answers Qt does not count as errors but that are no success, such as a 304.
    if (status < 200 || status >= 300) fail(QStringLiteral("HTTP status %1").arg(status));

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) fail(QStringLiteral("invalid JSON: ") + parseError.errorString());
    if (!document.isObject()) fail(QStringLiteral("the answer is not a JSON object"));
    co_return ReleaseInfo::fromJson(document.object());
}

UpdateChecker::UpdateChecker(ReleaseClient& client, QUrl productWebPage, std::chrono::milliseconds timeout)
    : client_(client), productWebPage_(std::move(productWebPage)), timeout_(timeout)
{}

QCoro::Task<std::optional<core::AvailableUpdate>> UpdateChecker::check(QString installedVersion)
{
    const std::optional<AppVersion> installed = AppVersion::tryParse(installedVersion);
    // Without a readable installed version there is nothing to compare, so no request is sent.
    if (!installed) {
        core::AppLogger::instance().warning(QStringLiteral("Version installée illisible (\"") + installedVersion
                                            + QStringLiteral("\") : recherche de mise à jour ignorée."));
        co_return std::nullopt;
    }
    QString failure;
    std::optional<core::AvailableUpdate> update;
    try {
        auto fetch = client_.fetchLatestRelease(timeout_);
        const ReleaseInfo release = co_await std::move(fetch);
        const std::optional<AppVersion> latest = AppVersion::tryParse(release.version);
        if (latest && latest->isNewerThan(*installed)) {
            // Both versions are shown in normalised form: a release named "v2.1" appears as 2.1.0.
            update = core::AvailableUpdate{installed->toString(), latest->toString(),
                                           resolveDownloadUri(release.downloadUrl, productWebPage_)};
        }
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!failure.isEmpty()) {
        core::AppLogger::instance().info(QStringLiteral("Recherche de mise à jour ignorée : ") + failure);
        co_return std::nullopt;
    }
    co_return update;
}

} // namespace parlavox::application
