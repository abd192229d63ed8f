#pragma once

#include "app/models/model_catalogue.h"
#include "app/models/model_descriptor.h"
#include "app/models/model_error.h"
#include "app/models/model_locator.h"
#include "app/models/model_preparation.h"
#include "app/models/model_state.h"
#include "app/models/verification_cache.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace parlavox::core {
class PreferencesStore;
}

namespace parlavox::models {

// The state of every catalogue model and what changes it: the start-up scan, verification,
// preparation (download with resume, digest check, extraction), pause, cancel and deletion.
// Publishes every state on stateChanged. The files themselves are found by its ModelLocator and
// the passed tests kept by its VerificationCache. UI thread only.
class ModelManager : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 freeSpaceMargin = 268435456; // 256 MiB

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
    ModelLocator& locator() { return locator_; }
    VerificationCache& verificationCache() { return verificationCache_; }

    ModelState stateOf(const ModelDescriptor& descriptor) const;
    QList<ModelState> statesSnapshot() const;

    std::optional<ModelFileLocation> locateModel(const ModelDescriptor& descriptor)
    {
        return locator_.locateModel(descriptor);
    }
    std::optional<QString> locateModelFile(const ModelDescriptor& descriptor)
    {
        return locator_.locateModelFile(descriptor);
    }
    qint64 directorySize() { return locator_.directorySize(); }

    // The start-up scan: first states, cached fingerprints trusted, the rest tested.
    QCoro::Task<> initialise();
    // Tests the located copy's digests; publishes verifying, then ready, corrupted or missing.
    QCoro::Task<bool> verifyModel(ModelDescriptor descriptor);
    QCoro::Task<> deleteModel(ModelDescriptor descriptor);

    // Has the model ready, fetching it when needed; callers of a running preparation join it.
    QCoro::Task<> prepare(ModelDescriptor descriptor);
    QCoro::Task<QString> ensureModelFile(ModelDescriptor descriptor);
    std::optional<StopMode> pauseDownload(const ModelDescriptor& descriptor);
    QCoro::Task<> cancelDownload(ModelDescriptor descriptor);
    bool isPreparing(const ModelDescriptor& descriptor) const { return preparations_.contains(descriptor.id); }

signals:
    void stateChanged(const parlavox::models::ModelState& state);

private:
    void setState(const ModelState& state);
    void setStateOf(const ModelDescriptor& descriptor, const ModelState::Changes& changes);
    void startVerification(const ModelDescriptor& descriptor);
    QCoro::Task<> runPreparation(ModelDescriptor descriptor, std::shared_ptr<ModelPreparation> preparation);
    QCoro::Task<> downloadModel(ModelDescriptor descriptor, std::shared_ptr<ModelPreparation> preparation);
    QCoro::Task<bool> fetchAndInstall(ModelDescriptor descriptor, std::shared_ptr<ModelPreparation> preparation,
                                      QUrl source, bool partComplete);
    QCoro::Task<std::optional<QString>> transfer(ModelDescriptor descriptor,
                                                 std::shared_ptr<ModelPreparation> preparation, QUrl source);
    QCoro::Task<> install(ModelDescriptor descriptor);
    void checkFreeSpace(const ModelDescriptor& descriptor, const QString& folder, const QString& partPath);
    QCoro::Task<> extractArchive(ModelDescriptor descriptor, QString archive, QString folder);

    Options options_;
    ModelLocator locator_;
    VerificationCache verificationCache_;
    QHash<QString, ModelState> states_;
    QList<QString> stateOrder_;
    QHash<QString, std::shared_ptr<ModelPreparation>> preparations_;
    QNetworkAccessManager* network_ = nullptr;
};

// Free bytes of the file system that holds the path; none when it cannot be read.
std::optional<qint64> freeBytesOf(const QString& path);

} // namespace parlavox::models
