/*
 * Wires a dashboard editor controller to working parts, from the application state to the
 * repository, audio cache, player and live transcriber, and replaces only the dictation workflow
 * with callbacks that record their arguments. Tests create reports and takes through it, select
 * one, act on the editor, and read the outcome back from the database. The members are built from
 * one another in the order they are declared, so that order is part of the design. The destructor
 * ends running work before the members go.
 */
#pragma once

#include "app/application/app_state.h"
#include "app/application/prefs_app_config_repository.h"
#include "app/application/reports_controller.h"
#include "app/audio/audio_importer.h"
#include "app/audio/take_player.h"
#include "app/audio/wav_format.h"
#include "app/core/app_notices.h"
#include "app/export/report_service_adapter.h"
#include "app/screens/dashboard/dashboard_editor_controller.h"
#include "app/screens/dashboard/dashboard_page_state.h"
#include "app/speech/live_transcriber.h"
#include "engine/method_channel.h"

#include "support/app_controller_parts.h"
#include "support/async.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace parlavox::testing {

// A live preview engine that answers every decode with the same words.
class FixedWordsEngine : public speech::TranscriptionEngine {
public:
    FixedWordsEngine()
    {
        // The engine holds a model from construction on, without a call to load(). The release
        // callback does nothing because no native library is loaded behind the model.
        setModel(std::make_shared<speech::LoadedModel>(speech::NativeLibrary{}, quintptr(1), u"fixed"_qs,
                                                       [](const speech::NativeLibrary&, quintptr) {}));
    }
    QCoro::Task<> load(QString, speech::ModelFileExpectation) override { co_return; }
    // The request is ignored, so neither the audio nor the language changes the words returned.
    QCoro::Task<speech::TranscriptionResult> transcribe(speech::TranscriptionRequest) override
    {
        speech::TranscriptionResult result;
        result.text = QStringLiteral("Patient de cinquante-quatre ans, douleur thoracique depuis deux jours");
        co_return result;
    }
};

// What the editor asked of the dictation workflow, answered at once.
struct RecordedDictation {
    QStringList toggles;
    QStringList transcribes;
    // Counts calls, whether or not a take was in progress.
    int cancels = 0;
    QList<QStringList> imports;
    QList<core::ReportPtr> importReports;
    // Returned by each toggle; it stays empty unless a test sets the error key it wants the
    // controller to receive.
    std::optional<QString> toggleAnswer;

    // The callbacks hold a pointer to this object, so it must outlive whoever receives them; in
    // the fixture it is declared before the editor and is therefore destroyed after it.
    screens::DashboardDictation calls()
    {
        return {[this](QString language) -> QCoro::Task<std::optional<QString>> {
                    toggles << language;
                    co_return toggleAnswer;
                },
                [this](QString language) -> QCoro::Task<> {
                    transcribes << language;
                    co_return;
                },
                [this]() -> QCoro::Task<> {
                    ++cancels;
                    co_return;
                },
                [this](QStringList paths, QString, core::ReportPtr report) -> QCoro::Task<> {
                    // The paths of one call stay together as one entry, at the same index as its
                    // report below. The language is not recorded.
                    imports << paths;
                    importReports << report;
                    co_return;
                }};
    }
};

// The editor controller over the real store, queue, encrypted database, take audio cache,
// player and live transcriber of one test; the dictation workflow is recorded.
struct DashboardEditorFixture {
    DashboardEditorFixture()
    {
        // The saved configuration is removed here and again in the destructor, so that one test's
        // settings are not found by the next.
        preferences.instance().remove(application::PrefsAppConfigRepository::preferenceKey);
        // An empty but loaded list: pages that wait for the reports to have a value can go on at
        // once.
        state.setReports(state.reports().loaded({}));
    }
    ~DashboardEditorFixture()
    {
        // Work still running on the cache, the player or the database ends before they go.
        editor.dispose();
        // Disposing comes before the waiting, which then only has to see the remaining work
        // through.
        waitUntil([&] { return editor.isSettled() && !player.isRefreshingDurations(); });
        await(player.stop());
        // The writes settle while the repository in parts still exists; the members are destroyed
        // only after this body ends.
        await(parts.reports->writesSettled());
        preferences.instance().remove(application::PrefsAppConfigRepository::preferenceKey);
    }

    // A new report with takes of `takeMs` of silence each (stored with their audio unless
    // `withAudio` is false), listed in the store and stored in the database.
    core::ReportPtr listedReport(const QString& title, const QStringList& takeTexts = {}, bool withAudio = true,
                                 int takeMs = 400)
    {
        // The report is listed and created in the database before its takes are added, so each
        // take is saved into a report that is already there. The takes keep the order of
        // takeTexts.
        auto report = core::Report::newReport(title);
        QList<core::ReportPtr> reports = state.reports().value().value_or(QList<core::ReportPtr>());
        reports.append(report);
        state.setReports(state.reports().loaded(reports));
        await(parts.reports->create(report));
        for (const QString& text : takeTexts) addTake(report, text, withAudio, takeMs);
        return report;
    }

    core::TranscriptionPtr addTake(const core::ReportPtr& report, const QString& text, bool withAudio = true,
                                   int takeMs = 400)
    {
        // The raw text differs from the shown text, "un (raw)" beside "un", so a test can tell
        // which of the two it is looking at.
        auto take = std::make_shared<core::Transcription>(
            text + QStringLiteral(" (raw)"), text, std::chrono::milliseconds(takeMs), QList<core::LexiconCorrection>(),
            std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
            withAudio ? core::TakeAudioState::stored : core::TakeAudioState::missing);
        report->addTranscription(take);
        // The joined text of the report does not follow from adding a take; it has to be
        // recomputed before the save.
        report->recomputeTexts();
        if (withAudio) {
            const QString wav = scratch.filePath(take->id + QStringLiteral(".wav"));
            QFile file(wav);
            // 16 samples per millisecond of 2 bytes each: 400 ms gives 12800 bytes.
            const qint64 bytes = qint64(takeMs) * 16 * 2;
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(audio::buildWavHeader(1, bytes, 16000));
            QByteArray samples(bytes, '\0');
            // Only the high byte of each little-endian sample is set, to 40 or -40, which gives
            // values of 10240 or -10240. The sign changes every 64 bytes, or 32 samples, so the
            // audio is a square wave with a period of 4 ms and its waveform has peaks to show.
            for (qint64 i = 0; i + 1 < bytes; i += 2) samples[i + 1] = char((i / 64) % 2 ? 40 : -40);
            file.write(samples);
            // Closing flushes the file, so the whole audio is on disk before its path is handed to
            // the save.
            file.close();
            await(parts.reports->saveTranscription(wav, report, take));
        } else {
            await(parts.reports->saveTranscriptionText(report, take));
        }
        return take;
    }

    void select(const core::ReportPtr& report) { state.setSelectedReport(state.selectedReport().copyWith(report)); }

    core::ReportPtr stored(const QString& id)
    {
        // Pending edits are flushed before the read, or the database could still hold the older
        // text. An id that is not found gives nullptr, which is how tests see that a report was
        // deleted.
        auto flushing = parts.reports->flush();
        await(std::move(flushing));
        for (const auto& report : await(parts.repository->loadAll())) {
            if (report->id == id) return report;
        }
        return nullptr;
    }

    // The callbacks read the state, the queue and liveEngine when they are called, not when the
    // transcriber is built, so a test may set liveEngine after the fixture exists.
    speech::LiveTranscriberInputs liveInputs()
    {
        return {[this] { return state.enableLiveTranscription() && state.isReadyToTranscribe(); },
                [this] { return !state.operationQueue().isEmpty(); },
                [this]() -> speech::TranscriptionEngine& {
                    return liveEngine ? *liveEngine : parts.engines->engineFor(models::ModelEngine::whisperCpp);
                },
                [this](QString text, QString language) { return parts.postProcessor.process(text, language, {}); }};
    }

    // Declared first and so removed last, after the members that may still use files in it.
    QTemporaryDir scratch;
    // The engine of the live preview, when a test gives one.
    speech::TranscriptionEngine* liveEngine = nullptr;
    // From here on members are built from those above them and destroyed in reverse: the editor
    // goes before the player, and the player before the audio cache in parts.
    core::PreferencesStore preferences;
    application::PrefsAppConfigRepository configRepository{preferences};
    application::AppState state;
    core::AppNotices notices;
    AppControllerParts parts{state, configRepository, notices};
    audio::TakePlayer player{*parts.takeAudio};
    speech::LiveTranscriber live{*state.sessionRecorder(), liveInputs()};
    // Audio is looked up by take id through the report service at the moment of the export.
    exporting::ReportServiceAdapter exports{[this](QString takeId) { return parts.reports->readTakeAudio(takeId); }};
    RecordedDictation dictation;
    screens::DashboardEditorController editor{{state, *parts.controller, *parts.reports, player, *parts.takeAudio,
                                               dictation.calls(), exports, live, notices}};
    application::ReportsController reportsController{state, *parts.controller, *parts.reports, *parts.provider};
};

} // namespace parlavox::testing
