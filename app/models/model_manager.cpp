#include "app/models/model_exception.h"
#include "app/models/model_manager.h"

#include "app/core/app_logger.h"
#include "app/core/preferences_store.h"
#include "app/models/archive_extractor.h"
#include "app/models/file_digest.h"
#include "app/models/format_byte_size.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QtConcurrent>

namespace parlavox::models {

namespace {

core::AppLogger& logger()
{
    return core::AppLogger::instance();
}

void removeRecursively(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || info.isFile()) {
        QFile::remove(path);
    } else if (info.isDir()) {
        QDir(path).removeRecursively();
    }
}

QStringList extractedNames(const ModelDescriptor& descriptor)
{
    QStringList names;
    for (const auto& [name, digest] : descriptor.extractedChecksums) names << name;
    return names;
}

// "bytes 100-199/200" -> 100; none when the header is absent or malformed.
std::optional<qint64> contentRangeStart(const QByteArray& header)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(QString::fromLatin1(header));
    if (!match.hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 start = match.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(start) : std::nullopt;
}

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

} // namespace

QString stopModeName(StopMode mode)
{
    return mode == StopMode::pause ? QStringLiteral("pause") : QStringLiteral("cancel");
}

QCoro::Task<> PreparationCompletion::wait()
{
    if (!done_) co_await qCoro(this, &PreparationCompletion::finished);
    if (error_) std::rethrow_exception(error_);
}

void PreparationCompletion::finish(std::exception_ptr error)
{
    done_ = true;
    error_ = std::move(error);
    emit finished();
}

ModelManager::ModelManager(core::PreferencesStore& preferences, QObject* parent)
    : ModelManager(preferences, Options(), parent)
{
}

ModelManager::ModelManager(core::PreferencesStore& preferences, Options options, QObject* parent)
    : QObject(parent), preferences_(preferences), options_(std::move(options)),
      network_(new QNetworkAccessManager(this))
{
}

ModelManager::~ModelManager() = default;

// ---- States ----------------------------------------------------------------------------------

ModelState ModelManager::stateOf(const ModelDescriptor& descriptor) const
{
    const auto it = states_.constFind(descriptor.id);
    return it != states_.cend() ? *it : ModelState::initial(descriptor);
}

void ModelManager::setState(const ModelState& state)
{
    const QString& id = state.descriptor().id;
    if (!states_.contains(id)) stateOrder_.append(id);
    states_.insert(id, state);
    emit stateChanged(state);
}

void ModelManager::setStateOf(const ModelDescriptor& descriptor, const ModelState::Changes& changes)
{
    setState(stateOf(descriptor).copyWith(changes));
}

QList<ModelState> ModelManager::statesSnapshot() const
{
    QList<ModelState> snapshot;
    for (const QString& id : stateOrder_) snapshot.append(*states_.constFind(id));
    return snapshot;
}

// ---- Places ----------------------------------------------------------------------------------

QString ModelManager::applicationSupportDirectory() const
{
    if (!options_.applicationSupportDirectory.isEmpty()) return options_.applicationSupportDirectory;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString ModelManager::resourcesDirectory() const
{
    if (!options_.resourcesDirectory.isEmpty()) return options_.resourcesDirectory;
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/models"));
}

QString ModelManager::modelsDirectory()
{
    if (modelsDirectoryCache_) return *modelsDirectoryCache_;
    const QString path = QDir(applicationSupportDirectory()).filePath(QStringLiteral("models"));
    if (!QDir().mkpath(path)) {
        throw ModelException(ModelFailureKind::io, QStringLiteral("Could not create the models folder ") + path);
    }
    modelsDirectoryCache_ = path;
    return path;
}

QString ModelManager::modelFilePath(const ModelDescriptor& descriptor, const QString& folder)
{
    const QDir dir(folder);
    if (descriptor.isArchive() && !descriptor.extractedChecksums.isEmpty()) {
        return dir.filePath(*descriptor.archiveDirectory + QLatin1Char('/') + descriptor.extractedChecksums.first().first);
    }
    return dir.filePath(descriptor.fileName);
}

std::optional<ModelFileLocation> ModelManager::locateModel(const ModelDescriptor& descriptor)
{
    const QString resources = resourcesDirectory();
    if (QFileInfo(resources).isDir()) {
        const QString bundled = modelFilePath(descriptor, resources);
        if (QFileInfo(bundled).isFile()) return ModelFileLocation{bundled, ModelOrigin::bundled};
    }
    const QString downloaded = modelFilePath(descriptor, modelsDirectory());
    if (QFileInfo(downloaded).isFile()) return ModelFileLocation{downloaded, ModelOrigin::downloaded};
    return std::nullopt;
}

std::optional<QString> ModelManager::locateModelFile(const ModelDescriptor& descriptor)
{
    const auto location = locateModel(descriptor);
    return location ? std::optional<QString>(location->file) : std::nullopt;
}

QString ModelManager::partFile(const ModelDescriptor& descriptor)
{
    return QDir(modelsDirectory()).filePath(descriptor.fileName + QStringLiteral(".part"));
}

qint64 ModelManager::partLength(const ModelDescriptor& descriptor)
{
    const QFileInfo info(partFile(descriptor));
    return info.isFile() ? info.size() : 0;
}

qint64 ModelManager::directorySize()
{
    qint64 total = 0;
    QDirIterator it(modelsDirectory(), QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || !info.isFile()) continue;
        total += info.size();
    }
    return total;
}

// ---- Verification ----------------------------------------------------------------------------

QCoro::Task<bool> ModelManager::verifyFileDigest(ModelDescriptor descriptor, QString file)
{
    if (!QFileInfo(file).isFile()) co_return false;
    if (descriptor.sha256.isEmpty()) co_return true;
    try {
        const QString digest = co_await hashFileSha256InBackground(file);
        co_return digest == descriptor.sha256.toLower();
    } catch (const std::exception& e) {
        logger().warning(QStringLiteral("Failed to hash ") + file + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    co_return false;
}

QCoro::Task<bool> ModelManager::verifyExtractedFiles(ModelDescriptor descriptor, QString folder)
{
    for (const auto& [name, expected] : descriptor.extractedChecksums) {
        const QString path = QDir(folder).filePath(name);
        if (!QFileInfo(path).isFile()) {
            logger().warning(descriptor.id + QStringLiteral(": ") + name + QStringLiteral(" is missing from ") + folder);
            co_return false;
        }
        if (expected.isEmpty()) continue;
        try {
            const QString digest = co_await hashFileSha256InBackground(path);
            if (digest != expected.toLower()) {
                logger().warning(descriptor.id + QStringLiteral(": ") + name
                                 + QStringLiteral(" does not match its expected checksum"));
                co_return false;
            }
        } catch (const std::exception& e) {
            logger().warning(QStringLiteral("Failed to hash ") + path + QStringLiteral(": ")
                             + QString::fromUtf8(e.what()));
            co_return false;
        }
    }
    co_return true;
}

QCoro::Task<bool> ModelManager::isInstalledCopyValid(ModelDescriptor descriptor, QString locatedFile)
{
    if (descriptor.isArchive()) co_return co_await verifyExtractedFiles(descriptor, QFileInfo(locatedFile).path());
    co_return co_await verifyFileDigest(descriptor, locatedFile);
}

QMap<QString, QString> ModelManager::loadVerificationCache()
{
    if (verificationCache_) return *verificationCache_;
    QMap<QString, QString> cache;
    if (const auto stored = preferences_.readStringPreference(verificationCacheKey)) {
        const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
        if (document.isObject()) {
            const QJsonObject object = document.object();
            for (auto it = object.begin(); it != object.end(); ++it) {
                if (!it.value().isString()) {
                    cache.clear();
                    break;
                }
                cache.insert(it.key(), it.value().toString());
            }
        }
    }
    verificationCache_ = cache;
    return cache;
}

void ModelManager::saveVerificationCache(const QMap<QString, QString>& cache)
{
    verificationCache_ = cache;
    QJsonObject object;
    for (auto it = cache.begin(); it != cache.end(); ++it) object.insert(it.key(), it.value());
    preferences_.writeStringPreference(verificationCacheKey,
                                       QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

std::optional<QString> ModelManager::modelFingerprint(const ModelDescriptor& descriptor, const QString& locatedFile)
{
    if (!descriptor.isArchive()) return fileFingerprint(locatedFile);
    const QDir folder = QFileInfo(locatedFile).dir();
    QStringList parts;
    for (const auto& [name, digest] : descriptor.extractedChecksums) {
        const auto fingerprint = fileFingerprint(folder.filePath(name));
        if (!fingerprint) return std::nullopt;
        parts << *fingerprint;
    }
    return parts.join(QLatin1Char(';'));
}

void ModelManager::recordVerification(const ModelDescriptor& descriptor, const QString& file)
{
    const auto fingerprint = modelFingerprint(descriptor, file);
    if (!fingerprint) return;
    QMap<QString, QString> cache = loadVerificationCache();
    cache.insert(descriptor.fileName, *fingerprint);
    saveVerificationCache(cache);
}

void ModelManager::forgetVerification(const ModelDescriptor& descriptor)
{
    QMap<QString, QString> cache = loadVerificationCache();
    if (cache.remove(descriptor.fileName) > 0) saveVerificationCache(cache);
}

bool ModelManager::isFingerprintCached(const ModelDescriptor& descriptor, const QString& file) const
{
    if (!verificationCache_) return false;
    const auto it = verificationCache_->constFind(descriptor.fileName);
    if (it == verificationCache_->cend()) return false;
    const auto fingerprint = modelFingerprint(descriptor, file);
    return fingerprint && *fingerprint == *it;
}

QCoro::Task<bool> ModelManager::verifyModel(ModelDescriptor descriptor)
{
    const auto location = locateModel(descriptor);
    if (!location) {
        setStateOf(descriptor, {.availability = ModelAvailability::missing, .origin = ModelOrigin::none});
        co_return false;
    }
    setStateOf(descriptor, {.availability = ModelAvailability::verifying, .origin = location->origin});
    const QPointer<ModelManager> alive(this);
    const bool valid = co_await isInstalledCopyValid(descriptor, location->file);
    if (!alive) co_return valid; // the manager went away while the file was hashed
    if (valid) {
        recordVerification(descriptor, location->file);
        removeRedundantCopy(descriptor, location->origin);
    } else {
        forgetVerification(descriptor);
    }
    const qint64 size = descriptor.isArchive() ? descriptor.sizeBytes : QFileInfo(location->file).size();
    if (valid) {
        setStateOf(descriptor, {.availability = ModelAvailability::ready, .origin = location->origin,
                                .downloadedBytes = size, .clearFailure = true});
    } else {
        setStateOf(descriptor,
                   {.availability = ModelAvailability::corrupted, .origin = location->origin, .downloadedBytes = size,
                    .failure = ModelFailure{ModelFailureKind::checksum,
                                            QStringLiteral("The file on disk does not match its expected checksum.")}});
    }
    co_return valid;
}

void ModelManager::startVerification(const ModelDescriptor& descriptor)
{
    [](ModelManager* self, ModelDescriptor d) -> QCoro::Task<> {
        try {
            co_await self->verifyModel(d);
        } catch (...) {
            logger().warning(QStringLiteral("Verification of ") + d.id + QStringLiteral(" failed: ")
                             + describeModelError(std::current_exception()));
        }
    }(this, descriptor);
}

void ModelManager::removeRedundantCopy(const ModelDescriptor& descriptor, ModelOrigin origin)
{
    if (origin != ModelOrigin::bundled) return;
    const QString downloaded = QDir(modelsDirectory()).filePath(descriptor.fileName);
    const QFileInfo info(downloaded);
    if (!info.isFile()) return;
    const qint64 length = info.size();
    QFile::remove(downloaded);
    logger().info(QStringLiteral("Removed the redundant downloaded copy of ") + descriptor.id + QStringLiteral(" (")
                  + formatByteSize(length) + QStringLiteral("); the build ships it."));
}

void ModelManager::moveLegacyCopies()
{
    const QDir support(applicationSupportDirectory());
    for (const ModelDescriptor& descriptor : options_.catalogue) {
        const QString legacy = support.filePath(descriptor.fileName);
        if (!QFileInfo(legacy).isFile()) continue;
        try {
            const QString target = QDir(modelsDirectory()).filePath(descriptor.fileName);
            if (QFileInfo::exists(target)) {
                QFile::remove(legacy);
                continue;
            }
            QFile file(legacy);
            if (!file.rename(target)) throw std::runtime_error(file.errorString().toStdString());
            logger().info(QStringLiteral("Moved ") + descriptor.fileName + QStringLiteral(" into the models directory."));
        } catch (...) {
            logger().warning(QStringLiteral("Could not move the legacy copy of ") + descriptor.fileName
                             + QStringLiteral(": ") + describeModelError(std::current_exception()));
        }
    }
}

QCoro::Task<> ModelManager::initialise()
{
    loadVerificationCache();
    moveLegacyCopies();
    for (const ModelDescriptor& descriptor : options_.catalogue) {
        const auto location = locateModel(descriptor);
        if (!location) {
            const qint64 part = partLength(descriptor);
            setState(ModelState(descriptor, part >= 1 ? ModelAvailability::paused : ModelAvailability::missing,
                                ModelOrigin::none, part, descriptor.sizeBytes));
            continue;
        }
        const bool cached = isFingerprintCached(descriptor, location->file);
        const qint64 size = descriptor.isArchive() ? descriptor.sizeBytes : QFileInfo(location->file).size();
        setState(ModelState(descriptor, cached ? ModelAvailability::ready : ModelAvailability::verifying,
                            location->origin, size, descriptor.sizeBytes));
        if (cached) {
            removeRedundantCopy(descriptor, location->origin);
        } else {
            startVerification(descriptor);
        }
    }
    co_return;
}

QCoro::Task<> ModelManager::deleteModel(ModelDescriptor descriptor)
{
    const QDir folder(modelsDirectory());
    QFile::remove(folder.filePath(descriptor.fileName));
    QFile::remove(partFile(descriptor));
    if (descriptor.isArchive()) {
        removeRecursively(folder.filePath(*descriptor.archiveDirectory));
        removeRecursively(folder.filePath(*descriptor.archiveDirectory + QStringLiteral(".incomplete")));
    }
    forgetVerification(descriptor);
    const auto location = locateModel(descriptor);
    setState(ModelState(descriptor, location ? ModelAvailability::verifying : ModelAvailability::missing,
                        location ? location->origin : ModelOrigin::none, 0, descriptor.sizeBytes));
    if (location) startVerification(descriptor);
    co_return;
}

// ---- Downloads -------------------------------------------------------------------------------

bool ModelManager::isAllowedRedirect(const QUrl& from, const QUrl& to)
{
    if (!to.isValid()) return false;
    const QString target = to.scheme().toLower();
    if (from.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0) return target == u"https";
    return target == u"https" || target == u"http";
}

std::optional<qint64> ModelManager::freeBytesOf(const QString& path)
{
    const QStorageInfo storage(path);
    if (!storage.isValid() || !storage.isReady()) return std::nullopt;
    const qint64 available = storage.bytesAvailable();
    return available >= 0 ? std::optional<qint64>(available) : std::nullopt;
}

QCoro::Task<> ModelManager::prepare(ModelDescriptor descriptor)
{
    std::shared_ptr<ModelPreparation> preparation = preparations_.value(descriptor.id);
    if (!preparation) {
        preparation = std::make_shared<ModelPreparation>();
        preparations_.insert(descriptor.id, preparation);
        runPreparation(descriptor, preparation);
    }
    co_await preparation->completion.wait();
}

QCoro::Task<> ModelManager::runPreparation(ModelDescriptor descriptor, std::shared_ptr<ModelPreparation> preparation)
{
    std::exception_ptr error;
    try {
        co_await downloadModel(descriptor, preparation);
    } catch (...) {
        error = std::current_exception();
    }
    if (preparations_.value(descriptor.id) == preparation) preparations_.remove(descriptor.id);
    preparation->completion.finish(error);
}

QCoro::Task<QString> ModelManager::ensureModelFile(ModelDescriptor descriptor)
{
    if (stateOf(descriptor).availability() != ModelAvailability::ready) co_await prepare(descriptor);
    const auto location = locateModel(descriptor);
    if (!location) throw ModelException(ModelFailureKind::io, QStringLiteral("Model file disappeared after download."));
    co_return location->file;
}

std::optional<StopMode> ModelManager::pauseDownload(const ModelDescriptor& descriptor)
{
    const auto preparation = preparations_.value(descriptor.id);
    if (!preparation) return std::nullopt;
    preparation->stopMode = StopMode::pause;
    // Aborted from the event loop, so that the transfer ends now but not inside this call.
    if (preparation->reply) QMetaObject::invokeMethod(preparation->reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    return StopMode::pause;
}

QCoro::Task<> ModelManager::cancelDownload(ModelDescriptor descriptor)
{
    if (const auto preparation = preparations_.value(descriptor.id)) {
        preparation->stopMode = StopMode::cancel;
        if (preparation->reply) {
            QMetaObject::invokeMethod(preparation->reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
        }
        try {
            co_await preparation->completion.wait();
        } catch (...) {
        }
    }
    QFile::remove(partFile(descriptor));
    if (locateModel(descriptor)) {
        startVerification(descriptor);
    } else {
        setState(ModelState(descriptor, ModelAvailability::missing, ModelOrigin::none, 0, descriptor.sizeBytes));
    }
}

void ModelManager::checkFreeSpace(const ModelDescriptor& descriptor, const QString& folder, const QString& partPath)
{
    const QFileInfo part(partPath);
    const qint64 needed =
        descriptor.sizeBytes + descriptor.extractedSizeBytes - (part.isFile() ? part.size() : 0) + freeSpaceMargin;
    const auto free = freeBytesOf(folder);
    if (!free || *free >= needed) return;
    const ModelFailure failure{ModelFailureKind::notEnoughDiskSpace,
                               QStringLiteral("Needs ") + formatByteSize(needed) + QStringLiteral(", only ")
                                   + formatByteSize(*free) + QStringLiteral(" free.")};
    setStateOf(descriptor, {.availability = ModelAvailability::missing, .failure = failure});
    throw ModelException(failure);
}

QCoro::Task<> ModelManager::downloadModel(ModelDescriptor descriptor, std::shared_ptr<ModelPreparation> preparation)
{
    if (const auto location = locateModel(descriptor)) {
        if (co_await isInstalledCopyValid(descriptor, location->file)) {
            setStateOf(descriptor,
                       {.availability = ModelAvailability::ready, .origin = location->origin, .clearFailure = true});
            co_return;
        }
    }
    if (!ModelCatalogue::mayDownload(descriptor)) {
        const ModelFailure failure{ModelFailureKind::checksum,
                                   QStringLiteral("No SHA-256 digest is known for ") + descriptor.fileName
                                       + QStringLiteral("; unverified downloads are not allowed.")};
        setStateOf(descriptor, {.availability = ModelAvailability::missing, .failure = failure});
        throw ModelException(failure);
    }

    const QString folder = modelsDirectory();
    const QString finalPath = QDir(folder).filePath(descriptor.fileName);
    const QString part = partFile(descriptor);
    checkFreeSpace(descriptor, folder, part);
    setStateOf(descriptor, {.availability = ModelAvailability::downloading, .downloadedBytes = partLength(descriptor),
                            .totalBytes = descriptor.sizeBytes, .clearFailure = true});

    bool alreadyComplete = QFileInfo(part).isFile() && partLength(descriptor) >= descriptor.sizeBytes;
    std::optional<ModelFailure> lastFailure;
    for (const QUrl& source : descriptor.downloadSources()) {
        std::exception_ptr error;
        try {
            if (alreadyComplete) {
                logger().info(descriptor.id + QStringLiteral(": an interrupted transfer is already complete, verifying it."));
            } else {
                co_await downloadRange(preparation, descriptor, part, source);
            }
            setStateOf(descriptor, {.availability = ModelAvailability::verifying});
            if (co_await verifyFileDigest(descriptor, part)) {
                if (descriptor.sha256.isEmpty()) ModelCatalogue::logUnverifiedDownloadAccepted(descriptor);
                removeRecursively(finalPath);
                if (!QFile::rename(part, finalPath)) {
                    throw ModelException(ModelFailureKind::io,
                                         QStringLiteral("Could not move ") + part + QStringLiteral(" into place."));
                }
                if (descriptor.isArchive()) co_await extractArchive(descriptor, finalPath, folder);
                const auto location = locateModel(descriptor);
                if (!location) {
                    throw ModelException(ModelFailureKind::io, QStringLiteral("Model file disappeared after download."));
                }
                recordVerification(descriptor, location->file);
                setState(ModelState(descriptor, ModelAvailability::ready, ModelOrigin::downloaded, descriptor.sizeBytes,
                                    stateOf(descriptor).totalBytes()));
                logger().info(QStringLiteral("Model ") + descriptor.id + QStringLiteral(" ready (")
                              + formatByteSize(descriptor.sizeBytes) + QStringLiteral(")."));
                co_return;
            }
            QFile::remove(part);
            lastFailure = ModelFailure{ModelFailureKind::checksum, QStringLiteral("Checksum mismatch from ") + source.toString()};
            logger().warning(QStringLiteral("Checksum mismatch for ") + descriptor.id + QStringLiteral(" from ")
                             + source.toString() + QStringLiteral(", trying the next source."));
            alreadyComplete = false;
            continue;
        } catch (...) {
            error = std::current_exception();
        }
        try {
            std::rethrow_exception(error);
        } catch (const ModelException& e) {
            if (e.kind() == ModelFailureKind::cancelled) {
                if (preparation->stopMode == StopMode::pause) {
                    setStateOf(descriptor, {.availability = ModelAvailability::paused, .clearFailure = true});
                }
                throw;
            }
            lastFailure = e.failure();
        } catch (const std::exception& e) {
            lastFailure = ModelFailure{ModelFailureKind::network, QString::fromUtf8(e.what())};
        }
        logger().warning(QStringLiteral("Download of ") + descriptor.id + QStringLiteral(" from ") + source.toString()
                         + QStringLiteral(" failed: ") + lastFailure->toString());
        alreadyComplete = false;
    }
    const ModelFailure failure =
        lastFailure.value_or(ModelFailure{ModelFailureKind::network, QStringLiteral("No download source available.")});
    setStateOf(descriptor, {.availability = ModelAvailability::missing, .failure = failure});
    throw ModelException(failure);
}

QCoro::Task<> ModelManager::downloadRange(std::shared_ptr<ModelPreparation> preparation, ModelDescriptor descriptor,
                                          QString partPath, QUrl source)
{
    // A 206 that does not start where we asked makes one fresh request from byte 0.
    bool restartFromZero = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (restartFromZero) QFile::remove(partPath);
        const QFileInfo partInfo(partPath);
        qint64 start = partInfo.isFile() ? partInfo.size() : 0;

        QNetworkRequest request(source);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(10);
        request.setTransferTimeout(static_cast<int>(options_.idleTimeout.count()));
        // Byte ranges of the stored representation: no transfer compression.
        request.setRawHeader("accept-encoding", "identity");
        if (start > 0) request.setRawHeader("range", "bytes=" + QByteArray::number(start) + '-');

        std::unique_ptr<QNetworkReply, DeleteLater> reply(network_->get(request));
        reply->setReadBufferSize(8 << 20);
        preparation->reply = reply.get();
        const auto cleanup = qScopeGuard([&] {
            preparation->reply = nullptr;
            reply->disconnect(this);
            if (reply->isRunning()) reply->abort();
        });

        std::optional<ModelFailure> failure;
        bool decided = false;
        bool discard = false;
        bool mismatchedRange = false;
        bool refusedRedirect = false;
        qint64 received = start;
        qint64 expected = descriptor.sizeBytes;
        bool lengthAnnounced = false;
        qint64 lastReported = 0;
        QFile file(partPath);
        QByteArray buffer(1 << 20, Qt::Uninitialized);

        connect(reply.get(), &QNetworkReply::redirected, this, [&](const QUrl& target) {
            if (isAllowedRedirect(reply->url(), target)) {
                emit reply->redirectAllowed();
                return;
            }
            refusedRedirect = true;
            failure = ModelFailure{ModelFailureKind::network, QStringLiteral("Refused a redirect from ")
                                                                  + reply->url().toString() + QStringLiteral(" to ")
                                                                  + target.toString()};
            reply->abort();
        });

        const auto decide = [&] {
            decided = true;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status == 416) {
                discard = true;
                return;
            }
            if (status != 200 && status != 206) {
                failure = ModelFailure{ModelFailureKind::network, QStringLiteral("HTTP ") + QString::number(status)};
                return;
            }
            if (status == 206) {
                const auto rangeStart = contentRangeStart(reply->rawHeader("content-range"));
                if (!rangeStart || *rangeStart != start) {
                    mismatchedRange = true;
                    return;
                }
            } else {
                start = 0;
            }
            received = start;
            const bool opened = status == 206 ? file.open(QIODevice::WriteOnly | QIODevice::Append)
                                              : file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            if (!opened) {
                failure = ModelFailure{ModelFailureKind::io, QStringLiteral("Could not write ") + partPath
                                                                 + QStringLiteral(": ") + file.errorString()};
                return;
            }
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            lengthAnnounced = length.isValid();
            expected = lengthAnnounced ? length.toLongLong() + start : descriptor.sizeBytes;
        };

        const auto consume = [&] {
            if (!decided) decide();
            if (!reply->isReadable()) return;
            if (discard || failure || mismatchedRange || preparation->stopMode || !file.isOpen()) {
                reply->readAll();
                // A stop asked before this transfer began (say, during a digest test) ends it here too.
                if (failure || mismatchedRange || (preparation->stopMode && !discard)) reply->abort();
                return;
            }
            for (;;) {
                const qint64 n = reply->read(buffer.data(), buffer.size());
                if (n <= 0) break;
                if (file.write(buffer.constData(), n) != n) {
                    failure = ModelFailure{ModelFailureKind::io, QStringLiteral("Could not write ") + partPath
                                                                     + QStringLiteral(": ") + file.errorString()};
                    reply->abort();
                    return;
                }
                received += n;
            }
            file.flush();
            if (received - lastReported >= progressStep) {
                setStateOf(descriptor, {.downloadedBytes = received, .totalBytes = expected});
                lastReported = received;
            }
        };
        connect(reply.get(), &QNetworkReply::readyRead, this, consume);

        if (!reply->isFinished()) co_await qCoro(reply.get(), &QNetworkReply::finished);
        if (!decided && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) decide();
        consume();
        file.close();

        if (preparation->stopMode) {
            throw ModelException(ModelFailureKind::cancelled, QStringLiteral("Download stopped by the user (")
                                                                  + stopModeName(*preparation->stopMode)
                                                                  + QStringLiteral(")."));
        }
        if (failure) throw ModelException(*failure);
        if (refusedRedirect) throw ModelException(ModelFailureKind::network, QStringLiteral("Refused a redirect."));
        if (mismatchedRange) {
            if (restartFromZero) {
                throw ModelException(ModelFailureKind::network,
                                     QStringLiteral("The server answered another range than the one asked for."));
            }
            logger().warning(descriptor.id + QStringLiteral(": ") + source.toString()
                             + QStringLiteral(" answered another range than asked; restarting from byte 0."));
            restartFromZero = true;
            continue;
        }
        if (discard) co_return;
        if (reply->error() != QNetworkReply::NoError) {
            if (reply->error() == QNetworkReply::OperationCanceledError) {
                throw ModelException(ModelFailureKind::network,
                                     QStringLiteral("The transfer stalled: nothing received for %1 ms.")
                                         .arg(options_.idleTimeout.count()));
            }
            if (decided) setStateOf(descriptor, {.downloadedBytes = received, .totalBytes = expected});
            throw ModelException(ModelFailureKind::network, reply->errorString());
        }
        setStateOf(descriptor, {.downloadedBytes = received, .totalBytes = expected});
        // A connection closed before the announced length is a cut, not the end: the part stays.
        if (lengthAnnounced && received < expected) {
            throw ModelException(ModelFailureKind::network, QStringLiteral("The connection closed after %1 of %2 bytes.")
                                                                .arg(received)
                                                                .arg(expected));
        }
        co_return;
    }
}

QCoro::Task<> ModelManager::extractArchive(ModelDescriptor descriptor, QString archive, QString folder)
{
    const QString target = QDir(folder).filePath(*descriptor.archiveDirectory);
    const QString staging = target + QStringLiteral(".incomplete");
    removeRecursively(staging);
    if (!QDir().mkpath(staging)) {
        throw ModelException(ModelFailureKind::io, QStringLiteral("Could not extract ") + descriptor.fileName
                                                       + QStringLiteral(": cannot create ") + staging);
    }
    const QStringList names = extractedNames(descriptor);
    const qint64 cap = descriptor.extractedSizeBytes;
    QFuture<ArchiveExtractor::Result> future = QtConcurrent::run(&ArchiveExtractor::extract, archive, staging, names, cap);
    const ArchiveExtractor::Result result = co_await future;
    if (!result.ok) {
        removeRecursively(staging);
        QFile::remove(archive);
        throw ModelException(ModelFailureKind::io,
                             QStringLiteral("Could not extract ") + descriptor.fileName + QStringLiteral(": ") + result.error);
    }
    if (!co_await verifyExtractedFiles(descriptor, staging)) {
        removeRecursively(staging);
        QFile::remove(archive);
        throw ModelException(ModelFailureKind::checksum, QStringLiteral("The extracted contents of ") + descriptor.fileName
                                                             + QStringLiteral(" are incomplete or corrupt."));
    }
    removeRecursively(target);
    if (!QDir().rename(staging, target)) {
        removeRecursively(staging);
        throw ModelException(ModelFailureKind::io, QStringLiteral("Could not extract ") + descriptor.fileName
                                                       + QStringLiteral(": cannot move ") + staging + QStringLiteral(" into place"));
    }
    QFile::remove(archive);
}

} // namespace parlavox::models
