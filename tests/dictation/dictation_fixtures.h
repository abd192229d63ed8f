/*
 * Builds a dictation controller on real application parts, with fakes only at the edges: the
 * stored input device and the channel that captures and releases dictation targets. A test sets
 * the device, preview and model state, then drives the controller and reads results from the
 * state, the notices or the database. The state, the notices and the messenger are shared by the
 * parts, so a handler set on the messenger also serves the importer. Members refer to those
 * declared above them, so their order is part of the design.
 */
#pragma once

#include "app/application/app_state.h"
#include "app/application/dictation_controller.h"
#include "app/application/prefs_app_config_repository.h"
#include "app/audio/audio_cache_directory.h"
#include "app/audio/audio_importer.h"
#include "app/audio/recorder_service.h"
#include "app/core/app_notices.h"
#include "app/desktop/dictation_delivery_service.h"
#include "app/desktop/dictation_target_client.h"
#include "app/models/model_catalogue.h"
#include "app/speech/live_transcriber.h"
#include "engine/method_channel.h"

#include "audio/fake_microphone_recorder.h"
#include "desktop/fake_channel.h"
#include "speech/speech_fixtures.h"
#include "support/app_controller_parts.h"
#include "support/async.h"

#include <QProperty>
#include <QSettings>

#include <gtest/gtest.h>

namespace parlavox::testing {

// The stored input device of a test: a fixed id (none by default).
class FixedInputDeviceStore : public audio::InputDeviceStore {
public:
    // Read at each request, so a test can set it after the fixture is built, as long as it does so
    // before recording starts.
    std::optional<QString> id;
    QCoro::Task<std::optional<QString>> storedInputDeviceId() override { co_return id; }
    QCoro::Task<std::optional<QString>> storedInputDeviceLabel() override { co_return std::nullopt; }
    QCoro::Task<> storeInputDevice(audio::InputDevice device) override
    {
        // A device stored by the code under test replaces the test's choice for later reads; its
        // label is not kept.
        id = device.id;
        co_return;
    }
};

// A dictation controller over the real application parts (store, queue, encrypted database,
// engines, importer) with the Runner's dictation-target channel played by a fake that captures
// "tok-<n>" and records every call. The recorder is the given one, or Qt Multimedia's.
struct DictationFixture {
    explicit DictationFixture(std::unique_ptr<audio::MicrophoneRecorder> microphone = nullptr)
        : state(std::move(microphone)), parts(state, configRepository, notices)
    {
        // Settings outlive a test, so the saved configuration is removed here and again in the
        // destructor to keep one test from shaping the next.
        preferences.instance().remove(application::PrefsAppConfigRepository::preferenceKey);
        // Puts the report list in its loaded state with nothing in it, so tests start from an
        // empty list and not from one still to be loaded.
        state.setReports(state.reports().loaded({}));
        targetChannel.answer = [this](const engine::MethodCall& call) {
            if (call.method == QStringLiteral("probe")) {
                return engine::ChannelReply::value(
                    QVariantMap{{"supported", true}, {"trusted", true}, {"canPrompt", false}});
            }
            if (call.method == QStringLiteral("captureTarget")) {
                // Incremented before use, so the first token is "tok-1" and captures equals the
                // number of tokens given out.
                return engine::ChannelReply::value(QVariantMap{{"token", QStringLiteral("tok-%1").arg(++captures)}});
            }
            if (call.method == QStringLiteral("releaseTarget")) {
                // Notes the recorder's state at the moment of the call, which lets a test tell a
                // release during a take from one after it. The call then gets the same empty
                // answer as the remaining methods.
                releases.append({call.arguments.toMap().value("token").toString(), recorder().state()});
            }
            return engine::ChannelReply::value();
        };
        // As the dependency modules wire it: the Runner gets tokens back from the queue too.
        controller().setTargetReleaser([this](const core::DictationTargetArming& target) {
            // A target without a token has nothing to give back, so no call is made for it.
            if (target.token) targetClient.releaseDictationTarget(*target.token);
        });
    }
    ~DictationFixture()
    {
        // Jobs still running use the members about to be destroyed, so they are allowed to finish
        // first, for up to four minutes.
        waitUntil([this] { return queueIsIdle(); }, 240000);
        await(live.reset());
        // A take left recording is not left in the shared audio cache folder.
        const std::optional<QString> left = recorder().currentPath();
        await(recorder().discard());
        if (left) QFile::remove(*left);
        preferences.instance().remove(application::PrefsAppConfigRepository::preferenceKey);
    }

    audio::RecorderSession& recorder() { return *state.sessionRecorder(); }
    application::AppController& controller() { return *parts.controller; }
    // Also true before anything has been queued, so a test that waits for a result should wait for
    // a second sign too.
    bool queueIsIdle() { return state.operationQueue().isEmpty() && !state.currentOperation(); }
    // Null both when the state holds no value and when no report is selected.
    core::ReportPtr selected() const { return state.selectedReport().value().value_or(nullptr); }
    QList<core::ReportPtr> listed() const { return state.reports().value().value_or(QList<core::ReportPtr>()); }
    // Goes to the repository at each call, so it shows what was saved and not what the state holds
    // in memory.
    QList<core::ReportPtr> stored() { return await(parts.repository->loadAll()); }

    // A report listed in the store, stored, and selected.
    core::ReportPtr selectNewReport(const QString& title = QStringLiteral("Consultation"))
    {
        auto report = await(controller().createReport(title));
        return report;
    }
    // Marks the catalogue's whisper.cpp model selected and loaded.
    void setModelReady(bool ready)
    {
        application::StateAction action;
        for (const auto& model : models::ModelCatalogue::transcriptionModels()) {
            // With several whisper.cpp models in the catalogue, the last one stays selected.
            if (model.engine == models::ModelEngine::whisperCpp) state.setSelectedModel(model);
        }
        state.setLoadModelStatus(ready ? models::LoadModelStatus::ready : models::LoadModelStatus::idle);
    }
    QList<std::shared_ptr<core::PendingTranscription>> queuedTakes() const
    {
        QList<std::shared_ptr<core::PendingTranscription>> takes;
        for (const auto& job : state.operationQueue()) {
            // The kind is checked first because static_pointer_cast does no check of its own. The
            // takes keep their order in the queue.
            if (job->kind() == core::PendingOperation::Kind::transcription)
                takes.append(std::static_pointer_cast<core::PendingTranscription>(job));
        }
        return takes;
    }
    int callsOf(const QString& method) const { return int(targetChannel.methods().count(method)); }

    struct Release {
        QString token;
        audio::RecorderState recorderStateThen;
    };

    core::PreferencesStore preferences;
    application::PrefsAppConfigRepository configRepository{preferences};
    application::AppState state;
    core::AppNotices notices;
    AppControllerParts parts;

    engine::BinaryMessenger messenger;
    FakeChannel targetChannel{messenger, desktop::DictationTargetClient::channelName};
    int captures = 0;
    QList<Release> releases;
    desktop::DictationTargetClient targetClient{messenger};
    // The delivery service is bound to these properties by address, so they must be declared
    // before it; a test can change them while the fixture lives.
    QProperty<bool> insertIntoActiveApp{true};
    QProperty<core::DictationTargetPolicy> targetPolicy{core::DictationTargetPolicy::whereDictationStarted};
    QProperty<core::DictationDeliveryMode> deliveryMode{core::DictationDeliveryMode::paste};
    QProperty<bool> formatInsertion{false};
    QProperty<core::ReportFormattingMode> formattingMode{core::ReportFormattingMode::local};
    desktop::DictationDeliveryService delivery{
        {QBindable<bool>(&insertIntoActiveApp), QBindable<core::DictationTargetPolicy>(&targetPolicy),
         QBindable<core::DictationDeliveryMode>(&deliveryMode), QBindable<bool>(&formatInsertion),
         QBindable<core::ReportFormattingMode>(&formattingMode)},
        targetClient,
        [](QString text, core::ReportFormattingMode) -> QCoro::Task<QString> { co_return text; },
        notices};

    FixedInputDeviceStore deviceStore;
    audio::RecorderService recorderService{deviceStore};
    bool livePreview = false;
    // The recorder is looked up once, here, so the state must already own it. The preview switch
    // and the engine are behind functions and are read when asked for; the last function hands the
    // text back unchanged.
    speech::LiveTranscriber live{recorder(),
                                 {[this] { return livePreview; }, [] { return false; },
                                  [this]() -> speech::TranscriptionEngine& { return parts.engines->whisper; },
                                  [](QString text, QString) -> QCoro::Task<QString> { co_return text; }}};
    audio::AudioImporter importer{messenger};
    application::DictationController dictation{state, controller(), recorderService, live, delivery, importer, notices};
};

} // namespace parlavox::testing
