/*
 * Drives a model activation from choosing a descriptor to a loaded engine, and checks what is left
 * in the application state, the stored configuration and the notices. Files come from a loopback
 * HTTP server or are placed in the manager's folder beforehand, so each test decides whether an
 * activation downloads, loads or fails. The fixture builds the manager and the activation together
 * over one catalogue, and `useCatalogue` replaces both when a test needs other models. Tables at
 * the side cover the mapping from exceptions to failure causes, the clearing of a configured id
 * and the check for a ready instruct model.
 */
#include "app/application/app_controller.h"
#include "app/core/app_notices.h"
#include "app/application/app_state.h"
#include "app/core/preferences_store.h"
#include "app/application/prefs_app_config_repository.h"
#include "app/application/model_activation.h"
#include "app/models/model_error.h"
#include "app/models/model_manager.h"
#include "app/speech/transcription_engines.h"
#include "app/speech/transcription_error.h"

#include "models/model_fixtures.h"
#include "speech/speech_fixtures.h"
#include "support/app_controller_parts.h"
#include "support/async.h"
#include "support/range_http_server.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace parlavox;
using namespace parlavox::application;
using namespace parlavox::models;
namespace pt = parlavox::testing;
using pt::await;
using pt::waitUntil;

namespace {

// Activation against the real whisper.cpp engine with generated models, a real manager on
// private folders and the real settings store.
class ActivationTest : public ::testing::Test {
protected:
    // The models are generated once for the suite and kept as bytes. The second uses another seed,
    // so its content and digest differ from the first; the tests that swap files or switch models
    // rely on that.
    static void SetUpTestSuite()
    {
        models_ = new QTemporaryDir;
        tinyA_ = pt::readFile(pt::makeWhisperModel(*models_, "a.bin"));
        tinyB_ = pt::readFile(pt::makeWhisperModel(*models_, "b.bin", {"--seed", "2"}));
    }
    static void TearDownTestSuite() { delete models_; }

    void SetUp() override
    {
        // The preferences outlive a single test. A leftover verification record could spare a file
        // its hashing, and a leftover configuration could name a model that another test chose.
        preferences.instance().remove(VerificationCache::preferenceKey);
        preferences.instance().remove(QStringLiteral("app_config"));
        repository = std::make_unique<application::PrefsAppConfigRepository>(preferences);
        parts = std::make_unique<pt::AppControllerParts>(state, *repository, notices);
        engines = std::make_unique<speech::TranscriptionEngines>(pt::binaryFolder());
        useCatalogue(loopbackCatalogue());
    }
    void TearDown() override
    {
        // The engines are released while the event loop can still be driven. A model left loaded
        // here would also spoil the live count of exactly one that the overlapping test expects.
        await(engines->release());
        // Backup keys are matched by their prefix. `allKeys` returns a list of its own, so
        // removing entries inside the loop does not disturb the iteration.
        for (const QString& key : preferences.instance().allKeys()) {
            if (key.startsWith(application::PrefsAppConfigRepository::corruptBackupKey)) {
                preferences.instance().remove(key);
            }
        }
    }

    // A manager of this catalogue on the test's folders, and the activation over it.
    void useCatalogue(const QList<ModelDescriptor>& catalogue)
    {
        // The old activation was built over the old manager, so it has to go before the manager is
        // replaced.
        activation.reset();
        ModelManager::Options options;
        options.catalogue = catalogue;
        options.applicationSupportDirectory = root.filePath("support");
        options.resourcesDirectory = root.filePath("bundled");
        manager = std::make_unique<ModelManager>(preferences, options);
        activation = std::make_unique<ModelActivation>(state, *parts->controller, *repository, notices, *manager,
                                                       *engines);
    }

    // The catalogue with every source on the loopback server, where nothing is routed: a test
    // that falls back to a catalogue model never reaches the network.
    QList<ModelDescriptor> loopbackCatalogue() const
    {
        // The list is a copy, so rewriting the addresses leaves the static catalogue as it was. A
        // file x.bin gets /catalogue/x.bin as its primary source and /catalogue-mirror/x.bin as
        // its mirror.
        QList<ModelDescriptor> catalogue = ModelCatalogue::allModels();
        for (ModelDescriptor& d : catalogue) {
            d.primaryUrl = server.url("/catalogue/" + d.fileName.toLatin1());
            d.mirrorUrl = server.url("/catalogue-mirror/" + d.fileName.toLatin1());
        }
        return catalogue;
    }

    // A whisper model at /<id> on the server; installed beforehand when asked.
    ModelDescriptor whisperModel(const QString& id, const QByteArray& content, bool installed)
    {
        // The descriptor is made from the same bytes that are served or written, so its digest
        // matches. Only the primary path gets a route; a test that wants an answer from the mirror
        // has to add one. The manager must already exist, because an installed copy goes into its
        // models folder.
        const ModelDescriptor d = pt::singleFileModel(id, content, server.url("/" + id.toLatin1()),
                                                      server.url("/mirror/" + id.toLatin1()));
        server.setRoute("/" + id.toLatin1(), {.body = content});
        if (installed) pt::writeFile(manager->locator().modelsDirectory() + "/" + d.fileName, content);
        return d;
    }

    std::optional<QString> configuredTranscriptionId()
    {
        // Loads the record through the repository instead of looking at the in-memory state, so it
        // shows what was really stored. A configuration with no selection, or with none for
        // transcription, gives nullopt.
        const application::AppConfig config = await(repository->load());
        for (const auto& [kind, id] : config.selectedModelIds.value_or(application::SelectedModelIds{})) {
            if (kind == ModelKind::transcription) return id;
        }
        return std::nullopt;
    }

    static inline QTemporaryDir* models_ = nullptr;
    static inline QByteArray tinyA_, tinyB_;

    // Members are destroyed in reverse order, so the activation goes first and the manager,
    // repository, state, notices and preferences it was built over go after it. Keep it last when
    // adding a member.
    QTemporaryDir root;
    core::PreferencesStore preferences;
    application::AppState state;
    core::AppNotices notices;
    pt::RangeHttpServer server;
    std::unique_ptr<ModelManager> manager;
    std::unique_ptr<application::PrefsAppConfigRepository> repository;
    std::unique_ptr<pt::AppControllerParts> parts;
    std::unique_ptr<speech::TranscriptionEngines> engines;
    std::unique_ptr<ModelActivation> activation;
};

} // namespace

TEST_F(ActivationTest, DownloadsLoadsAndRemembers)
{
    const ModelDescriptor a = whisperModel("wa", tinyA_, false);
    EXPECT_TRUE(await(activation->activateModel(a), 60000));
    EXPECT_EQ(state.loadModelStatus(), LoadModelStatus::ready);
    EXPECT_EQ(state.selectedModel(), a);
    EXPECT_EQ(engines->whisper.loadedPath(), manager->locator().modelsDirectory() + "/wa.bin");
    EXPECT_FALSE(engines->sherpaOnnx.isLoaded());
    EXPECT_EQ(configuredTranscriptionId(), "wa");
    // One request in total means the primary source was enough and the mirror was not asked.
    EXPECT_EQ(server.requests.size(), 1);

    // The same model again: nothing reloaded.
    const quintptr handle = engines->whisper.handle();
    // The handle is compared as well as the result, because a reload of the same file would also
    // succeed and end in `ready`.
    EXPECT_TRUE(await(activation->activateModel(a), 60000));
    EXPECT_EQ(engines->whisper.handle(), handle);
    EXPECT_EQ(state.loadModelStatus(), LoadModelStatus::ready);
}

TEST_F(ActivationTest, AFailedSwitchKeepsThePreviousModel)
{
    // The first model is already on disk, so the failing routes below can affect only the switch
    // to the second.
    const ModelDescriptor a = whisperModel("ka", tinyA_, true);
    ModelDescriptor broken = whisperModel("kb", tinyB_, false);
    // Both sources have to fail: with only the primary broken, the mirror could still be tried.
    // The 404 and the 503 together end as one network failure.
    server.setRoute("/kb", {.status = 404});
    server.setRoute("/mirror/kb", {.status = 503});
    ASSERT_TRUE(await(activation->activateModel(a), 60000));

    EXPECT_FALSE(await(activation->activateModel(broken), 60000));
    // The status returns to `ready` because the earlier model is still loaded. The cause of the
    // failed switch is kept beside it, so `ready` and a failure can be set at the same time.
    EXPECT_EQ(state.loadModelStatus(), LoadModelStatus::ready);
    EXPECT_EQ(state.selectedModel(), a);
    EXPECT_TRUE(engines->whisper.isLoaded());
    ASSERT_TRUE(notices.latest());
    EXPECT_EQ(notices.latest()->titleKey, ModelActivation::failureTitleKey);
    EXPECT_EQ(notices.latest()->description, "modelError_network");
    EXPECT_EQ(state.loadModelFailure(), LoadModelFailure::network);
}

TEST_F(ActivationTest, AFailureWithNothingLoadedIsAnError)
{
    // A file that passes its digest but is no whisper model: the engine refuses it.
    const ModelDescriptor junk = whisperModel("junk", pt::patternBytes(4096), true);
    EXPECT_FALSE(await(activation->activateModel(junk), 60000));
    EXPECT_EQ(state.loadModelStatus(), LoadModelStatus::error);
    // With no earlier model to go back to, the refused one stays selected and the status is
    // `error`. In the failed switch above, the selection went back to the working model.
    EXPECT_EQ(state.selectedModel(), junk);
    EXPECT_FALSE(notices.latest()) << "no notice without a kept model";
    EXPECT_EQ(state.loadModelFailure(), LoadModelFailure::damagedFile) << "the splash says why";

    // A later activation that succeeds leaves no cause behind.
    EXPECT_TRUE(await(activation->activateModel(whisperModel("ka", tinyA_, true)), 60000));
    EXPECT_EQ(state.loadModelFailure(), std::nullopt);
}

TEST(LoadModelFailureTest, EachFailureNamesWhatThePhysicianMeets)
{
    const struct {
        const char* why;
        // A null pointer is a valid input and means that nothing failed. It gives no cause, just
        // as a cancelled download does, while an unknown exception type still gives `other`.
        std::exception_ptr error;
        std::optional<LoadModelFailure> cause;
    } cases[] = {
        {"no model host answers",
         std::make_exception_ptr(ModelError(ModelFailureKind::network, QStringLiteral("Connection refused"))),
         LoadModelFailure::network},
        {"the disk is too full for the download",
         std::make_exception_ptr(ModelError(ModelFailureKind::notEnoughDiskSpace, QStringLiteral("Needs 3 GB"))),
         LoadModelFailure::notEnoughDiskSpace},
        {"the download does not match its digest",
         std::make_exception_ptr(ModelError(ModelFailureKind::checksum, QStringLiteral("digest mismatch"))),
         LoadModelFailure::damagedFile},
        {"the engine refuses the file",
         std::make_exception_ptr(speech::TranscriptionError(QStringLiteral("not a whisper model"))),
         LoadModelFailure::damagedFile},
        {"the file cannot be read or written",
         std::make_exception_ptr(ModelError(ModelFailureKind::io, QStringLiteral("Permission denied"))),
         LoadModelFailure::diskError},
        {"the physician cancelled the download",
         std::make_exception_ptr(ModelError(ModelFailureKind::cancelled, QStringLiteral("cancelled"))), std::nullopt},
        {"anything else", std::make_exception_ptr(std::runtime_error("bad_alloc")), LoadModelFailure::other},
        {"no failure at all", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(loadModelFailureOf(c.error), c.cause);
    }
}

TEST_F(ActivationTest, TheLastOfTwoOverlappingActivationsWins)
{
    // The first request waits on a stalled download while the second one completes.
    const ModelDescriptor slow = whisperModel("slow", tinyA_, false);
    // The stall has to be set before the activation starts, since it changes how the route answers
    // the coming request.
    server.route("/slow").stallAfter = 1000;
    const ModelDescriptor fast = whisperModel("fast", tinyB_, true);
    bool slowDone = false;
    bool slowResult = true;
    // The lambda takes parameters and captures nothing: the closure is a temporary that ends with
    // this statement, while parameters live in the coroutine's frame. The two flags are locals of
    // the test, so it must wait for `slowDone` before it returns. `slowResult` starts as true, so
    // the false expected later can only come from the coroutine.
    [](ModelActivation* activation, ModelDescriptor d, bool* done, bool* result) -> QCoro::Task<> {
        *result = co_await activation->activateModel(d);
        *done = true;
    }(activation.get(), slow, &slowDone, &slowResult);
    // Waiting for the request proves that the first activation is under way; otherwise the second
    // could start first and the two would not overlap in the intended order.
    ASSERT_TRUE(waitUntil([&] { return !server.requestsFor("/slow").isEmpty(); }));

    EXPECT_TRUE(await(activation->activateModel(fast), 60000));
    server.resumeStalled();
    ASSERT_TRUE(waitUntil([&] { return slowDone; }, 60000));

    EXPECT_FALSE(slowResult);
    EXPECT_EQ(manager->stateOf(slow).availability(), ModelAvailability::ready) << "its download did finish";
    EXPECT_EQ(state.selectedModel(), fast);
    EXPECT_EQ(state.loadModelStatus(), LoadModelStatus::ready);
    EXPECT_EQ(engines->whisper.loadedPath(), manager->locator().modelsDirectory() + "/fast.bin");
    EXPECT_FALSE(engines->sherpaOnnx.isLoaded());
    // The count covers all loaded models, so one means the overtaken activation left no second
    // model in memory beside the fast one.
    EXPECT_EQ(speech::LoadedModel::liveCount(), 1);
    EXPECT_EQ(configuredTranscriptionId(), "fast");
}

TEST_F(ActivationTest, PreloadFallsBackToTheDefaultModel)
{
    const struct {
        const char* why;
        std::optional<QString> configured;
    } cases[] = {{"nothing configured", std::nullopt}, {"an id the catalogue lost", QStringLiteral("gone-model")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.configured) {
            // The first case relies on SetUp having removed the configuration; the second stores
            // an id that is in no catalogue. Both have to end at the same default.
            await(parts->controller->updateConfig([&](application::AppConfig& config) {
                config.selectedModelIds = application::SelectedModelIds{{ModelKind::transcription, *c.configured}};
            }));
        }
        // The default model is neither installed nor served here, so it fails; what matters
        // is which model was chosen.
        await(activation->preloadSelectedModel(), 60000);
        ASSERT_TRUE(state.selectedModel());
        EXPECT_EQ(state.selectedModel(), ModelCatalogue::defaultTranscriptionModel());
        // The manager's entry had its addresses rewritten to loopback, so the host tells it from
        // the static catalogue's entry.
        EXPECT_EQ(state.selectedModel()->primaryUrl.host(), u"127.0.0.1") << "the manager's catalogue";
        EXPECT_EQ(state.loadModelStatus(), LoadModelStatus::error);
    }
}

// The settings were reset (an unreadable record replaced by the defaults): no model is named,
// and a verified copy on disk is used rather than the default one that would be downloaded.
TEST_F(ActivationTest, AfterASettingsResetPreloadTakesAVerifiedModelOnDisk)
{
    // Both after the catalogue's default, both on disk; the first copy no longer matches its digest.
    const ModelDescriptor damaged = pt::singleFileModel("damaged", tinyB_, server.url("/damaged"),
                                                        server.url("/mirror/damaged"));
    const ModelDescriptor kept = pt::singleFileModel("kept", tinyA_, server.url("/kept"), server.url("/mirror/kept"));
    // This replaces the manager, so it comes before the files are written through its locator and
    // before the scan. `damaged` stands ahead of `kept`, so a preload that simply took the first
    // file present would choose wrongly.
    useCatalogue(loopbackCatalogue() << damaged << kept);
    // The descriptor was made from the second model's bytes but the first model's are written, so
    // the file is there and loadable, yet fails its digest.
    pt::writeFile(manager->locator().modelsDirectory() + "/damaged.bin", tinyA_);
    pt::writeFile(manager->locator().modelsDirectory() + "/kept.bin", tinyA_);
    // No record of earlier verifications: both copies are being hashed when the preload starts
    // (the scan ends at once; the hashes come back through the event loop).
    QCoro::Task<> scanning = manager->initialise();
    ASSERT_TRUE(scanning.isReady());
    ASSERT_EQ(manager->stateOf(kept).availability(), ModelAvailability::verifying);
    // A lone brace is not complete JSON, so loading the configuration has to fall back to the
    // defaults, which `wasReset` confirms below.
    preferences.instance().setValue(application::PrefsAppConfigRepository::preferenceKey, QStringLiteral("{"));

    await(activation->preloadSelectedModel(), 60000);
    EXPECT_TRUE(repository->wasReset());
    ASSERT_TRUE(state.selectedModel());
    EXPECT_EQ(state.selectedModel()->id, kept.id);
    EXPECT_EQ(state.loadModelStatus(), LoadModelStatus::ready);
    EXPECT_EQ(engines->whisper.loadedPath(), manager->locator().modelsDirectory() + "/kept.bin");
    EXPECT_TRUE(server.requests.isEmpty()) << "nothing was downloaded";
    // The model found on disk is stored as the choice, so the next start has a configured id
    // again.
    EXPECT_EQ(configuredTranscriptionId(), "kept");
}

TEST(ModelSelectionTest, ClearSelectedModelIdOnlyRemovesThatModel)
{
    const struct {
        const char* why;
        QString cleared;
        application::SelectedModelIds after;
    } cases[] = {
        {"the configured model", "a", {{ModelKind::instruct, "q"}}},
        {"another model", "b", {{ModelKind::transcription, "a"}, {ModelKind::instruct, "q"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        application::AppConfig config;
        config.selectedModelIds = application::SelectedModelIds{{ModelKind::transcription, "a"},
                                                                {ModelKind::instruct, "q"}};
        // Both the kind and the id have to match. Clearing "a" drops the transcription entry and
        // leaves "q"; clearing "b" changes nothing, although a transcription model is configured.
        ModelActivation::clearSelectedModelId(config, ModelKind::transcription, c.cleared);
        EXPECT_EQ(config.selectedModelIds, c.after);
    }
}

TEST(ModelSelectionTest, ReadyInstructModel)
{
    application::AppState state;
    EXPECT_FALSE(hasReadyInstructModel(state));
    const ModelDescriptor& second = ModelCatalogue::instructModels()[1];
    // The second instruct model is used, so a check that looked only at the first one would fail.
    // A model still being verified does not count; the same entry put again as `ready` does.
    state.putModelState(ModelState(second, ModelAvailability::verifying, ModelOrigin::downloaded, 0, 1));
    EXPECT_FALSE(hasReadyInstructModel(state));
    state.putModelState(ModelState(second, ModelAvailability::ready, ModelOrigin::downloaded, 1, 1));
    EXPECT_TRUE(hasReadyInstructModel(state));
}
