/*
 * Runs models through scan, verification, download, installation and removal, and keeps the last
 * published state of each by id. A fetch enters at prepare, which registers one shared
 * ModelPreparation per id; runPreparation then drives downloadModel, which tries the sources in
 * turn through fetchAndInstall, transfer, install and, for archives, extractArchive. Progress and
 * outcomes leave as states, and errors also reach the waiting callers through the preparation's
 * completion. A download stays in its part file until its digest has been checked, and the
 * verification cache is written after a passed test or an install and cleared after a failed test
 * or a deletion. Pause and cancel work from outside the run, by setting its stop mode and aborting
 * its reply.
 */
#include "app/models/model_manager.h"

#include "app/core/async.h"
#include "app/core/error.h"
#include "app/core/app_logger.h"
#include "app/core/preferences_store.h"
#include "app/models/archive_extractor.h"
#include "app/models/format_byte_size.h"
#include "app/models/model_verification.h"
#include "app/models/ranged_download.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStorageInfo>

namespace parlavox::models {

namespace {

core::AppLogger& logger()
{
    return core::AppLogger::instance();
}

QStringList extractedNames(const ModelDescriptor& descriptor)
{
    QStringList names;
    // The digests are left out: the extractor gets the names, and verifyExtractedFiles tests the
    // contents afterwards.
    for (const auto& [name, digest] : descriptor.extractedChecksums) names << name;
    return names;
}

} // namespace

std::optional<qint64> freeBytesOf(const QString& path)
{
    const QStorageInfo storage(path);
    if (!storage.isValid() || !storage.isReady()) return std::nullopt;
    const qint64 available = storage.bytesAvailable();
    // QStorageInfo reports a negative number when it has no answer. That becomes no value, which
    // differs from 0 for a full disk: checkFreeSpace lets the unknown case pass and refuses the
    // full one.
    return available >= 0 ? std::optional<qint64>(available) : std::nullopt;
}

ModelManager::ModelManager(core::PreferencesStore& preferences, QObject* parent)
    : ModelManager(preferences, Options(), parent)
{}

// locator_ is built from options_, not from the moved-from parameter. This relies on options_
// being declared before locator_ in the class, as members are initialised in declaration order.
ModelManager::ModelManager(core::PreferencesStore& preferences, Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)),
      locator_(options_.applicationSupportDirectory, options_.resourcesDirectory), verificationCache_(preferences),
      network_(new QNetworkAccessManager(this))
{}

ModelManager::~ModelManager() = default;

// ---- States ----------------------------------------------------------------------------------

ModelState ModelManager::stateOf(const ModelDescriptor& descriptor) const
{
    const auto it = states_.constFind(descriptor.id);
    // An id without a published state gets the initial one, which is not stored, so asking about a
    // model does not add it to the snapshot.
    return it != states_.cend() ? *it : ModelState::initial(descriptor);
}

void ModelManager::setState(const ModelState& state)
{
    const QString& id = state.descriptor().id;
    // The hash has no order of its own, so the id is noted at its first state and the snapshot
    // keeps that order. The state is stored before the signal goes out, so a slot that calls
    // stateOf sees the new one.
    if (!states_.contains(id)) stateOrder_.append(id);
    states_.insert(id, state);
    emit stateChanged(state);
}

void ModelManager::setStateOf(const ModelDescriptor& descriptor, const ModelState::Changes& changes)
{
    // Starts from the current state, so callers name just the fields they change. Code that must
    // drop the old values passes a whole new ModelState to setState instead.
    setState(stateOf(descriptor).copyWith(changes));
}

QList<ModelState> ModelManager::statesSnapshot() const
{
    QList<ModelState> snapshot;
    // Dereferenced without a test for the end: setState adds an id to both containers, and nothing
    // takes one out.
    for (const QString& id : stateOrder_) snapshot.append(*states_.constFind(id));
    return snapshot;
}

// ---- Verification and the start-up scan ------------------------------------------------------

QCoro::Task<bool> ModelManager::verifyModel(ModelDescriptor descriptor)
{
    // The descriptor is a by-value parameter because the coroutine can outlive the caller's object
    // while it waits for the hash.
    const auto location = locator_.locateModel(descriptor);
    if (!location) {
        setStateOf(descriptor, {.availability = ModelAvailability::missing, .origin = ModelOrigin::none});
        co_return false;
    }
    setStateOf(descriptor, {.availability = ModelAvailability::verifying, .origin = location->origin});
    // Hashing suspends this coroutine, and the manager may be destroyed meanwhile. After the await
    // no member may be used until this pointer has been tested.
    const QPointer<ModelManager> alive(this);
    QCoro::Task<bool> check = isInstalledCopyValid(descriptor, location->file);
    const bool valid = co_await check;
    if (!alive) co_return valid; // the manager went away while the file was hashed
    if (valid) {
        verificationCache_.record(descriptor, location->file);
        // Done after the test has passed, so a downloaded copy is not given up for a bundled one
        // that turns out to be damaged.
        locator_.removeRedundantCopy(descriptor, location->origin);
    } else {
        verificationCache_.forget(descriptor);
    }
    // For an archive the located file is just one of the extracted files, so its size would
    // understate the download. A 100 MB archive whose first file has 3 MB is reported as 100 MB,
    // in line with its total.
    const qint64 size = descriptor.isArchive() ? descriptor.sizeBytes : QFileInfo(location->file).size();
    if (valid) {
        setStateOf(descriptor,
                   {.availability = ModelAvailability::ready,
                    .origin = location->origin,
                    .downloadedBytes = size,
                    .clearFailure = true});
    } else {
        setStateOf(descriptor,
                   {.availability = ModelAvailability::corrupted,
                    .origin = location->origin,
                    .downloadedBytes = size,
                    .failure = ModelFailure{ModelFailureKind::checksum,
                                            QStringLiteral("The file on disk does not match its expected checksum.")}});
    }
    co_return valid;
}

void ModelManager::startVerification(const ModelDescriptor& descriptor)
{
    // The bool result is dropped here; whoever is interested follows the published states.
    core::startDetached(verifyModel(descriptor), QStringLiteral("Verification of ") + descriptor.id);
}

QCoro::Task<> ModelManager::initialise()
{
    // Order matters: the cache must be loaded before fingerprints are looked up, and legacy copies
    // moved before the loop, or they would be reported as missing.
    verificationCache_.load();
    locator_.moveLegacyCopies(options_.catalogue);
    for (const ModelDescriptor& descriptor : options_.catalogue) {
        const auto location = locator_.locateModel(descriptor);
        if (!location) {
            const qint64 part = locator_.partLength(descriptor);
            // Bytes left from an earlier run make the model paused. With 40 of 100 bytes present
            // it starts as paused at 40 of 100; with none it is missing.
            setState(ModelState(descriptor, part >= 1 ? ModelAvailability::paused : ModelAvailability::missing,
                                ModelOrigin::none, part, descriptor.sizeBytes));
            continue;
        }
        // A matching fingerprint makes the model ready without reading the whole file again.
        // Otherwise it is published as verifying and hashed by a detached task, so the scan does
        // not wait for the hashes.
        const bool cached = verificationCache_.isFingerprintCached(descriptor, location->file);
        const qint64 size = descriptor.isArchive() ? descriptor.sizeBytes : QFileInfo(location->file).size();
        setState(ModelState(descriptor, cached ? ModelAvailability::ready : ModelAvailability::verifying,
                            location->origin, size, descriptor.sizeBytes));
        if (cached) {
            // verifyModel does this clean-up itself, but it does not run for a cached copy.
            locator_.removeRedundantCopy(descriptor, location->origin);
        } else {
            startVerification(descriptor);
        }
    }
    co_return;
}

QCoro::Task<> ModelManager::deleteModel(ModelDescriptor descriptor)
{
    // The files go first, so that the lookup below sees what is left, such as a bundled copy. That
    // copy is verified afresh, because the cache entry has just been dropped.
    locator_.removeDownloadedFiles(descriptor);
    verificationCache_.forget(descriptor);
    const auto location = locator_.locateModel(descriptor);
    setState(ModelState(descriptor, location ? ModelAvailability::verifying : ModelAvailability::missing,
                        location ? location->origin : ModelOrigin::none, 0, descriptor.sizeBytes));
    if (location) startVerification(descriptor);
    co_return;
}

// ---- Preparation -----------------------------------------------------------------------------

QCoro::Task<> ModelManager::prepare(ModelDescriptor descriptor)
{
    std::shared_ptr<ModelPreparation> preparation = preparations_.value(descriptor.id);
    if (!preparation) {
        preparation = std::make_shared<ModelPreparation>();
        // Registered before the run starts, because a QCoro task runs at once up to its first
        // suspension and may even finish there. Inserted later, a finished preparation would stay
        // in the map and later callers would join it.
        preparations_.insert(descriptor.id, preparation);
        core::startDetached(runPreparation(descriptor, preparation), QStringLiteral("Preparing ") + descriptor.id);
    }
    // The local shared pointer keeps the completion alive after runPreparation has taken the entry
    // out of the map.
    QCoro::Task<> waiting = preparation->completion.wait();
    co_await waiting;
}

QCoro::Task<> ModelManager::runPreparation(ModelDescriptor descriptor, std::shared_ptr<ModelPreparation> preparation)
{
    std::exception_ptr error;
    try {
        QCoro::Task<> downloading = downloadModel(descriptor, preparation);
        co_await downloading;
    } catch (...) {
        // The error is held until the bookkeeping below is done, then handed to the waiters; on
        // success it stays null.
        error = std::current_exception();
    }
    // The entry is removed before the waiters are released, so one that calls prepare again starts
    // a new run instead of joining this finished one. Comparing the pointers leaves a newer
    // preparation under the same id alone.
    if (preparations_.value(descriptor.id) == preparation) preparations_.remove(descriptor.id);
    preparation->completion.finish(error);
}

QCoro::Task<QString> ModelManager::ensureModelFile(ModelDescriptor descriptor)
{
    // Any state other than ready goes through prepare, including verifying and corrupted;
    // downloadModel then tests the copy on disk itself before it fetches anything.
    if (stateOf(descriptor).availability() != ModelAvailability::ready) {
        QCoro::Task<> preparing = prepare(descriptor);
        co_await preparing;
    }
    // Looked up again even when the state was ready, since the file may have vanished since it was
    // tested.
    const auto location = locator_.locateModel(descriptor);
    if (!location) throw ModelError(ModelFailureKind::io, QStringLiteral("Model file disappeared after download."));
    co_return location->file;
}

std::optional<StopMode> ModelManager::pauseDownload(const ModelDescriptor& descriptor)
{
    const auto preparation = preparations_.value(descriptor.id);
    if (!preparation) return std::nullopt;
    // Set before the abort, because downloadModel reads the mode when the cancelled error arrives
    // and publishes paused on the strength of it. Without a live reply, the mode is all that
    // changes.
    preparation->stopMode = StopMode::pause;
    // Aborted from the event loop, so that the transfer ends now but not inside this call.
    if (preparation->reply)
        QMetaObject::invokeMethod(preparation->reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    return StopMode::pause;
}

QCoro::Task<> ModelManager::cancelDownload(ModelDescriptor descriptor)
{
    if (const auto preparation = preparations_.value(descriptor.id)) {
        preparation->stopMode = StopMode::cancel;
        if (preparation->reply) {
            QMetaObject::invokeMethod(preparation->reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
        }
        // Waits for the run to end, so that the part is not deleted while the transfer may still
        // write to it. The wait normally ends in the cancelled error; that and any other failure
        // lead to the same clean-up.
        try {
            QCoro::Task<> waiting = preparation->completion.wait();
            co_await waiting;
        } catch (...) {
        }
    }
    // This is what sets cancel apart from pause, which leaves the part for a later resume.
    QFile::remove(locator_.partFile(descriptor));
    // A copy can still be there, for instance when the install finished before the stop took
    // effect. It is verified rather than declared missing.
    if (locator_.locateModel(descriptor)) {
        startVerification(descriptor);
    } else {
        setState(ModelState(descriptor, ModelAvailability::missing, ModelOrigin::none, 0, descriptor.sizeBytes));
    }
}

void ModelManager::checkFreeSpace(const ModelDescriptor& descriptor, const QString& folder, const QString& partPath)
{
    const QFileInfo part(partPath);
    // Archive and extracted files lie side by side until the extraction ends, so both sizes count,
    // less what the part already holds. An archive of 1000 MiB that unpacks to 1500 MiB, with a
    // part of 400 MiB, needs 1000 + 1500 - 400 + 256 = 2356 MiB.
    const qint64 needed = descriptor.sizeBytes + descriptor.extractedSizeBytes - (part.isFile() ? part.size() : 0)
        + freeSpaceMargin;
    const auto free = freeBytesOf(folder);
    // Unknown free space does not block the download; a full disk would then show up as a write
    // error.
    if (!free || *free >= needed) return;
    const ModelFailure failure{ModelFailureKind::notEnoughDiskSpace,
                               QStringLiteral("Needs ") + formatByteSize(needed) + QStringLiteral(", only ")
                                   + formatByteSize(*free) + QStringLiteral(" free.")};
    setStateOf(descriptor, {.availability = ModelAvailability::missing, .failure = failure});
    throw ModelError(failure);
}

QCoro::Task<> ModelManager::downloadModel(ModelDescriptor descriptor, std::shared_ptr<ModelPreparation> preparation)
{
    // A good copy already on disk ends the preparation without any network access. A bad one is
    // left in place for now and does not stop the download.
    if (const auto location = locator_.locateModel(descriptor)) {
        QCoro::Task<bool> check = isInstalledCopyValid(descriptor, location->file);
        if (co_await check) {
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
        throw ModelError(failure);
    }

    const QString part = locator_.partFile(descriptor);
    // Runs before the state turns to downloading; on too little space it publishes missing and
    // throws, and the part stays as it was.
    checkFreeSpace(descriptor, locator_.modelsDirectory(), part);
    setStateOf(descriptor,
               {.availability = ModelAvailability::downloading,
                .downloadedBytes = locator_.partLength(descriptor),
                .totalBytes = descriptor.sizeBytes,
                .clearFailure = true});

    // A part can be whole but not installed, for instance when the program ended during the hash.
    // It then goes straight to the digest check without a request. This holds for the first
    // attempt alone, as each failed attempt resets the flag.
    bool partComplete = QFileInfo(part).isFile() && locator_.partLength(descriptor) >= descriptor.sizeBytes;
    std::optional<ModelFailure> lastFailure;
    for (const QUrl& source : descriptor.downloadSources()) {
        std::exception_ptr error;
        try {
            QCoro::Task<bool> attempt = fetchAndInstall(descriptor, preparation, source, partComplete);
            // False means a digest mismatch; other failures arrive as exceptions.
            if (co_await attempt) co_return;
            lastFailure = ModelFailure{ModelFailureKind::checksum,
                                       QStringLiteral("Checksum mismatch from ") + source.toString()};
            logger().warning(QStringLiteral("Checksum mismatch for ") + descriptor.id + QStringLiteral(" from ")
                             + source.toString() + QStringLiteral(", trying the next source."));
            partComplete = false;
            continue;
        } catch (...) {
            error = std::current_exception();
        }
        try {
            // Thrown again so that the handlers below can sort it by type. A failure recorded
            // there leads on to the next source, while a cancelled one leaves the loop.
            std::rethrow_exception(error);
        } catch (const ModelError& e) {
            // Trying another source would undo the stop the user asked for. Pause publishes its
            // state here; for cancel, cancelDownload does so once the run has ended.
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
        partComplete = false;
    }
    // The last failure is the one reported: a mismatch from the first source followed by a timeout
    // from the second gives the timeout. The fallback covers a descriptor without sources.
    const ModelFailure failure = lastFailure.value_or(
        ModelFailure{ModelFailureKind::network, QStringLiteral("No download source available.")});
    setStateOf(descriptor, {.availability = ModelAvailability::missing, .failure = failure});
    throw ModelError(failure);
}

QCoro::Task<bool> ModelManager::fetchAndInstall(ModelDescriptor descriptor,
                                                std::shared_ptr<ModelPreparation> preparation, QUrl source,
                                                bool partComplete)
{
    // Stays empty when no transfer was needed or when the transfer returned no digest; both cases
    // hash the part from disk below.
    std::optional<QString> digest;
    if (partComplete) {
        logger().info(descriptor.id + QStringLiteral(": an interrupted transfer is already complete, verifying it."));
    } else {
        QCoro::Task<std::optional<QString>> transferring = transfer(descriptor, preparation, source);
        digest = co_await transferring;
    }
    setStateOf(descriptor, {.availability = ModelAvailability::verifying});
    // The digest taken while the bytes arrived, else the part hashed now; checked before
    // anything is installed, and a mismatch discards the part.
    const QString part = locator_.partFile(descriptor);
    bool valid = false;
    if (digest) {
        // The digest describes the bytes as they arrived, so the presence of the file is tested
        // separately.
        valid = QFileInfo(part).isFile() && digestMatches(descriptor, *digest);
    } else {
        QCoro::Task<bool> check = verifyFileDigest(descriptor, part);
        valid = co_await check;
    }
    if (!valid) {
        // Left in place, the wrong bytes would be taken as the start of the next source's
        // transfer.
        QFile::remove(part);
        co_return false;
    }
    QCoro::Task<> installing = install(descriptor);
    co_await installing;
    co_return true;
}

QCoro::Task<std::optional<QString>> ModelManager::transfer(ModelDescriptor descriptor,
                                                           std::shared_ptr<ModelPreparation> preparation, QUrl source)
{
    const auto progress = [this, descriptor](qint64 received, qint64 expected) {
        // Just the two counters change, so the model stays in downloading. The expected total
        // reported by the transfer replaces the descriptor's size.
        setStateOf(descriptor, {.downloadedBytes = received, .totalBytes = expected});
    };
    RangedDownload download(*network_, std::move(preparation), descriptor, locator_.partFile(descriptor),
                            std::move(source), options_.idleTimeout, progress);
    QCoro::Task<std::optional<QString>> running = download.run();
    // Awaited here instead of returning the task, because download lives in this coroutine's frame
    // and must last until its run has ended.
    co_return co_await running;
}

QCoro::Task<> ModelManager::install(ModelDescriptor descriptor)
{
    if (descriptor.sha256.isEmpty()) ModelCatalogue::logUnverifiedDownloadAccepted(descriptor);
    const QString folder = locator_.modelsDirectory();
    const QString finalPath = QDir(folder).filePath(descriptor.fileName);
    const QString part = locator_.partFile(descriptor);
    // QFile::rename refuses an existing target, so an older copy has to make way first. By now the
    // new bytes have passed their check. Part and target share a folder, so the move stays within
    // one file system.
    removeRecursively(finalPath);
    if (!QFile::rename(part, finalPath)) {
        throw ModelError(ModelFailureKind::io,
                         QStringLiteral("Could not move ") + part + QStringLiteral(" into place."));
    }
    if (descriptor.isArchive()) {
        QCoro::Task<> extracting = extractArchive(descriptor, finalPath, folder);
        co_await extracting;
    }
    // For an archive this looks for the first extracted file, as the archive itself is gone by
    // now.
    const auto location = locator_.locateModel(descriptor);
    if (!location) throw ModelError(ModelFailureKind::io, QStringLiteral("Model file disappeared after download."));
    verificationCache_.record(descriptor, location->file);
    // The total is carried over from the published state, which the transfer's progress may have
    // updated.
    setState(ModelState(descriptor, ModelAvailability::ready, ModelOrigin::downloaded, descriptor.sizeBytes,
                        stateOf(descriptor).totalBytes()));
    logger().info(QStringLiteral("Model ") + descriptor.id + QStringLiteral(" ready (")
                  + formatByteSize(descriptor.sizeBytes) + QStringLiteral(")."));
}

QCoro::Task<> ModelManager::extractArchive(ModelDescriptor descriptor, QString archive, QString folder)
{
    const QString target = QDir(folder).filePath(*descriptor.archiveDirectory);
    // Files are unpacked and tested under this name, which locateModel does not look at, so an
    // interrupted extraction is not mistaken for an installed model.
    const QString staging = target + QStringLiteral(".incomplete");
    // Clears what an interrupted run left, so that old files cannot mix with the new ones.
    removeRecursively(staging);
    if (!QDir().mkpath(staging)) {
        throw ModelError(ModelFailureKind::io,
                         QStringLiteral("Could not extract ") + descriptor.fileName + QStringLiteral(": cannot create ")
                             + staging);
    }
    const QStringList names = extractedNames(descriptor);
    const qint64 cap = descriptor.extractedSizeBytes;
    // The lambda copies what it needs and does not capture this, so the worker thread does not
    // touch the manager.
    QCoro::Task<> extracting = core::runOnWorker(QThreadPool::globalInstance(), [archive, staging, names, cap] {
        ArchiveExtractor::extract(archive, staging, names, cap);
    });
    try {
        co_await extracting;
    } catch (const ArchiveError& refused) {
        // A refused archive is deleted along with its staging folder. The ModelError then lets
        // downloadModel go on to the next source, which starts with a fresh transfer.
        removeRecursively(staging);
        QFile::remove(archive);
        throw ModelError(ModelFailureKind::io,
                         QStringLiteral("Could not extract ") + descriptor.fileName + QStringLiteral(": ")
                             + refused.message());
    }
    // The archive's own digest covers the download; this tests the files as written to disk,
    // before they replace an earlier folder.
    QCoro::Task<bool> check = verifyExtractedFiles(descriptor, staging);
    if (!co_await check) {
        removeRecursively(staging);
        QFile::remove(archive);
        throw ModelError(ModelFailureKind::checksum,
                         QStringLiteral("The extracted contents of ") + descriptor.fileName
                             + QStringLiteral(" are incomplete or corrupt."));
    }
    // A rename onto an existing folder fails, so the old one goes first, and not before its
    // replacement has been verified.
    removeRecursively(target);
    if (!QDir().rename(staging, target)) {
        removeRecursively(staging);
        throw ModelError(ModelFailureKind::io,
                         QStringLiteral("Could not extract ") + descriptor.fileName + QStringLiteral(": cannot move ")
                             + staging + QStringLiteral(" into place"));
    }
    // Deleted last, once the extracted folder is in place.
    QFile::remove(archive);
}

} // namespace parlavox::models
