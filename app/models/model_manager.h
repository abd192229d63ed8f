#pragma once

#include "app/models/model_catalogue.h"
#include "app/models/model_descriptor.h"
#include "app/models/model_exception.h"
#include "app/models/model_state.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace parlavox::core {
class PreferencesStore;
}

namespace parlavox::models {

// A located copy of a model: the file at its model path and where it lies.
struct ModelFileLocation {
    QString file;
    ModelOrigin origin = ModelOrigin::none;
};

// How a running preparation was asked to stop.
enum class StopMode { pause, cancel };
QString stopModeName(StopMode mode);

// The one-shot outcome of a preparation, awaited by every caller that joined it.
class PreparationCompletion : public QObject {
    Q_OBJECT
public:
    // Resolves once the preparation ended; rethrows its error.
    QCoro::Task<> wait();
    void finish(std::exception_ptr error);
    bool isDone() const { return done_; }

signals:
    void finished();

private:
    bool done_ = false;
    std::exception_ptr error_;
};

// One model being prepared (download, verification, extraction).
struct ModelPreparation {
    std::optional<StopMode> stopMode;
    PreparationCompletion completion;
    QPointer<QNetworkReply> reply; // the running transfer, aborted on pause and cancel
};

// Owns the model files on disk and the state of every catalogue model: locating copies,
// verification with its fingerprint cache, the start-up scan, downloads with resume and
// extraction, pause, cancel and deletion. Publishes every state on stateChanged. UI thread only.
class ModelManager : public QObject {
    Q_OBJECT

public:
    static inline const QString verificationCacheKey = QStringLiteral("model_verification_cache_v1");
    static constexpr qint64 freeSpaceMargin = 268435456; // 256 MiB
    static constexpr qint64 progressStep = 4194304;      // 4 MiB

    struct Options {
        // The models the scan and the legacy move walk; the catalogue unless a test says otherwise.
        QList<ModelDescriptor> catalogue = ModelCatalogue::allModels();
        // Empty: the user's application-support folder.
        QString applicationSupportDirectory;
        // The read-only folder of bundled copies; empty: "models" next to the executable.
        QString resourcesDirectory;
        // A transfer that receives nothing for this long (connecting included) fails.
        std::chrono::milliseconds idleTimeout{30000};
    };

    explicit ModelManager(core::PreferencesStore& preferences, QObject* parent = nullptr);
    ModelManager(core::PreferencesStore& preferences, Options options, QObject* parent = nullptr);
    ~ModelManager() override;

    // The models it scans and fetches.
    const QList<ModelDescriptor>& catalogue() const { return options_.catalogue; }

    // States.
    ModelState stateOf(const ModelDescriptor& descriptor) const;
    void setState(const ModelState& state);
    QList<ModelState> statesSnapshot() const;

    // Places.
    QString applicationSupportDirectory() const;
    QString resourcesDirectory() const;
    // The models folder, created with its parents on first use. Throws ModelException (io).
    QString modelsDirectory();
    // single file: folder/fileName; archive: folder/archiveDirectory/first extracted file.
    static QString modelFilePath(const ModelDescriptor& descriptor, const QString& folder);
    std::optional<ModelFileLocation> locateModel(const ModelDescriptor& descriptor);
    std::optional<QString> locateModelFile(const ModelDescriptor& descriptor);
    QString partFile(const ModelDescriptor& descriptor);
    qint64 partLength(const ModelDescriptor& descriptor);
    // Bytes of the files under the models folder (links not followed).
    qint64 directorySize();

    // Verification and the start-up scan.
    QCoro::Task<bool> verifyFileDigest(ModelDescriptor descriptor, QString file);
    QCoro::Task<bool> verifyExtractedFiles(ModelDescriptor descriptor, QString folder);
    QCoro::Task<bool> isInstalledCopyValid(ModelDescriptor descriptor, QString locatedFile);
    QMap<QString, QString> loadVerificationCache();
    void saveVerificationCache(const QMap<QString, QString>& cache);
    void recordVerification(const ModelDescriptor& descriptor, const QString& file);
    void forgetVerification(const ModelDescriptor& descriptor);
    bool isFingerprintCached(const ModelDescriptor& descriptor, const QString& file) const;
    // The fingerprint the cache keeps: the file's for a single-file model; for an archive model
    // every listed file of the folder, so that touching any of them forces a new check.
    static std::optional<QString> modelFingerprint(const ModelDescriptor& descriptor, const QString& locatedFile);
    QCoro::Task<bool> verifyModel(ModelDescriptor descriptor);
    void removeRedundantCopy(const ModelDescriptor& descriptor, ModelOrigin origin);
    void moveLegacyCopies();
    QCoro::Task<> initialise();
    QCoro::Task<> deleteModel(ModelDescriptor descriptor);

    // Downloads.
    QCoro::Task<> prepare(ModelDescriptor descriptor);
    QCoro::Task<QString> ensureModelFile(ModelDescriptor descriptor);
    std::optional<StopMode> pauseDownload(const ModelDescriptor& descriptor);
    QCoro::Task<> cancelDownload(ModelDescriptor descriptor);
    bool isPreparing(const ModelDescriptor& descriptor) const { return preparations_.contains(descriptor.id); }

    // Whether a redirect may be followed: never from https to anything but https.
    static bool isAllowedRedirect(const QUrl& from, const QUrl& to);
    // Free bytes of the file system that holds the path; none when it cannot be read.
    static std::optional<qint64> freeBytesOf(const QString& path);

signals:
    void stateChanged(const parlavox::models::ModelState& state);

private:
    QCoro::Task<> runPreparation(ModelDescriptor descriptor, std::shared_ptr<ModelPreparation> preparation);
    QCoro::Task<> downloadModel(ModelDescriptor descriptor, std::shared_ptr<ModelPreparation> preparation);
    QCoro::Task<> downloadRange(std::shared_ptr<ModelPreparation> preparation, ModelDescriptor descriptor,
                                QString partPath, QUrl source);
    void checkFreeSpace(const ModelDescriptor& descriptor, const QString& folder, const QString& partPath);
    QCoro::Task<> extractArchive(ModelDescriptor descriptor, QString archive, QString folder);
    void startVerification(const ModelDescriptor& descriptor);
    void setStateOf(const ModelDescriptor& descriptor, const ModelState::Changes& changes);

    core::PreferencesStore& preferences_;
    Options options_;
    QHash<QString, ModelState> states_;
    QList<QString> stateOrder_;
    QHash<QString, std::shared_ptr<ModelPreparation>> preparations_;
    std::optional<QMap<QString, QString>> verificationCache_;
    std::optional<QString> modelsDirectoryCache_;
    QNetworkAccessManager* network_ = nullptr;
};

} // namespace parlavox::models
