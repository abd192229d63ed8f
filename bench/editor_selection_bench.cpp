// Selecting a report of 50 takes in the dashboard's editor: the controller's reactions (tab,
// player) and the take list's rows, until the list shows the 50 takes. The product holds
// 2,000 other reports of 10 takes in the store and in the encrypted database; the reference
// is the same selection over an empty database (the two reports alone), timed in the same
// iterations. Counters: product_ms, reference_ms (medians), ratio and ratio_min.
// Run it with the test services (scripts/with-services.sh): the database key is in the keychain.
#include "app/application/app_state.h"
#include "app/application/prefs_app_config_repository.h"
#include "app/audio/take_player.h"
#include "app/audio/wav_format.h"
#include "app/core/app_notices.h"
#include "app/export/report_service_adapter.h"
#include "app/screens/dashboard/dashboard_editor_controller.h"
#include "app/screens/dashboard/take_list_model.h"
#include "app/speech/live_transcriber.h"
#include "tests/support/app_controller_parts.h"
#include "tests/support/async.h"

#include "bench/bench_measure.h"
#include "bench/bench_reports.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace parlavox;
using parlavox::testing::await;
using parlavox::testing::median;
using parlavox::testing::waitUntil;

namespace {

constexpr int kOtherReports = 2000;
constexpr int kOtherTakes = 10;
constexpr int kSelectedTakes = 50;

core::TranscriptionPtr newTake(int i, core::TakeAudioState audio)
{
    return std::make_shared<core::Transcription>(testing::reportSentence(i), testing::reportSentence(i),
                                                 std::chrono::seconds(3), QList<core::LexiconCorrection>(),
                                                 QStringLiteral("whisper-small"), std::nullopt, std::nullopt,
                                                 std::nullopt, false, audio);
}

// The dashboard's editor over a real store, queue and encrypted database holding `others`
// reports of 10 takes besides the report of 50 takes (with audio) and a small one.
struct Dashboard {
    explicit Dashboard(int others)
    {
        state.setReports(state.reports().loaded({}));
        QList<core::ReportPtr> reports = testing::sampleReports(others, kOtherTakes, core::TakeAudioState::none);
        QList<storage::PendingTakeWrite> takes;
        for (const core::ReportPtr& report : std::as_const(reports)) {
            for (const core::TranscriptionPtr& take : std::as_const(report->transcriptions))
                takes.append({report, take});
        }
        small = core::Report::newReport(QStringLiteral("Petit"));
        selected = core::Report::newReport(QStringLiteral("Cinquante prises"));
        reports << small << selected;
        await(parts.repository->saveEdits(takes, reports));
        const qint64 bytes = 16000 * 2;
        QByteArray wav = audio::buildWavHeader(1, bytes, 16000) + QByteArray(bytes, '\x10');
        for (int t = 0; t < kSelectedTakes; ++t) {
            auto take = newTake(t, core::TakeAudioState::stored);
            selected->addTranscription(take);
            await(parts.repository->saveTranscription(wav, selected, take));
        }
        selected->recomputeTexts();
        state.setReports(state.reports().loaded(reports));
        model = std::make_unique<screens::TakeListModel>(&editor);
    }

    // Selects a report and runs the event loop until the take list shows its takes.
    double select(const core::ReportPtr& report)
    {
        const auto start = std::chrono::steady_clock::now();
        state.setSelectedReport(state.selectedReport().copyWith(report));
        waitUntil([&] { return model->rowCount() == report->transcriptions.size(); }, 60000);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

    speech::LiveTranscriberInputs liveInputs()
    {
        return {[] { return false; }, [] { return false; },
                [this]() -> speech::TranscriptionEngine& {
                    return parts.engines->engineFor(models::ModelEngine::whisperCpp);
                },
                [](QString text, QString) -> QCoro::Task<QString> { co_return text; }};
    }

    core::PreferencesStore preferences;
    application::PrefsAppConfigRepository configRepository{preferences};
    application::AppState state;
    core::AppNotices notices;
    testing::AppControllerParts parts{state, configRepository, notices};
    audio::TakePlayer player{*parts.takeAudio};
    speech::LiveTranscriber live{*state.sessionRecorder(), liveInputs()};
    exporting::ReportServiceAdapter exports{[this](QString id) { return parts.reports->readTakeAudio(id); }};
    screens::DashboardEditorController editor{
        {state, *parts.controller, *parts.reports, player, *parts.takeAudio,
         screens::DashboardDictation{[](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
                                     [](QString) -> QCoro::Task<> { co_return; }, []() -> QCoro::Task<> { co_return; },
                                     [](QStringList, QString, core::ReportPtr) -> QCoro::Task<> { co_return; }},
         exports, live, notices}};
    std::unique_ptr<screens::TakeListModel> model;
    core::ReportPtr small;
    core::ReportPtr selected;
};

void BM_SelectReportOfFiftyTakes(benchmark::State& state)
{
    static Dashboard product(kOtherReports);
    static Dashboard reference(0);
    std::vector<double> productMs;
    std::vector<double> referenceMs;
    for (auto _ : state) {
        product.select(product.small);
        const double p = product.select(product.selected);
        reference.select(reference.small);
        const double r = reference.select(reference.selected);
        productMs.push_back(p);
        referenceMs.push_back(r);
        state.SetIterationTime(p / 1000.0);
    }
    const double p = median(productMs);
    const double r = median(referenceMs);
    state.counters["product_ms"] = p;
    state.counters["reference_ms"] = r;
    state.counters["ratio"] = r > 0 ? p / r : 0;
    const double pMin = *std::min_element(productMs.begin(), productMs.end());
    const double rMin = *std::min_element(referenceMs.begin(), referenceMs.end());
    state.counters["product_min_ms"] = pMin;
    state.counters["ratio_min"] = rMin > 0 ? pMin / rMin : 0;
}
BENCHMARK(BM_SelectReportOfFiftyTakes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("parlavox-bench"));
    QApplication::setApplicationName(QStringLiteral("parlavox"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
