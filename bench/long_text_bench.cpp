// Long texts in the report editor pane (the real pane over the editor controller, the store and
// the encrypted database), at 1,000, 10,000 and 100,000 words, each against a short note of
// 40 words timed in the same iterations:
// - key to pixel: one typed key in the note (or in the take's text) until the frame that shows
//   it (counters product_ms, reference_ms, ratio: medians);
// - opening: selecting the report until its text is on screen (open_ms, cpu_ms: the process's
//   processor time meanwhile and for 500 ms after, rss_mb: the resident memory it added, and
//   ratio against the short note's open_ms).
// The note is in paragraphs of 80 words; the take is one paragraph, as a long dictation is.
// Software scene graph offscreen unless QT_QPA_PLATFORM / QT_QUICK_BACKEND say otherwise
// (QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=rhi: the graphics path the application takes).
// Run it with the test services (scripts/with-services.sh): the database key is in the keychain.
#include "app/application/app_state.h"
#include "app/application/prefs_app_config_repository.h"
#include "app/audio/take_player.h"
#include "app/core/app_notices.h"
#include "app/export/report_service_adapter.h"
#include "app/kit/px_theme.h"
#include "app/screens/dashboard/dashboard_editor_controller.h"
#include "app/screens/dashboard/editor_tab_mode.h"
#include "app/speech/live_transcriber.h"
#include "tests/support/app_controller_parts.h"
#include "tests/support/async.h"

#include "bench/bench_measure.h"
#include "bench/bench_reports.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtTest/QTest>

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

using Clock = std::chrono::steady_clock;
constexpr int kShortWords = 40;
constexpr int kKeys = 40;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

enum class Place { note, take };

// One pane in its own window over its own store and database, holding an empty report and a
// report whose note or single take has the text.
struct Editor {
    Editor(Place place, int words) : place(place)
    {
        state.setReports(state.reports().loaded({}));
        empty = core::Report::newReport(QStringLiteral("Vide"));
        shown = core::Report::newReport(QStringLiteral("Long"));
        text = testing::reportWords(words, place == Place::note ? 80 : 0);
        if (place == Place::note) {
            shown->llmContent = text;
        } else {
            shown->addTranscription(std::make_shared<core::Transcription>(
                text, text, std::chrono::seconds(words / 3), QList<core::LexiconCorrection>(), std::nullopt,
                std::nullopt, std::nullopt, std::nullopt, false, core::TakeAudioState::missing));
            shown->recomputeTexts();
        }
        await(parts.reports->create(empty));
        await(parts.reports->create(shown));
        state.setReports(state.reports().loaded({empty, shown}));
        editor.setModeIndex(
            int(place == Place::note ? screens::EditorTabMode::llm : screens::EditorTabMode::transcription));

        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import Parlavox.Screens\nReportEditorPane { width: 980; height: 760 }",
                          QUrl(QStringLiteral("qrc:/long_text_bench.qml")));
        pane.reset(qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(&editor)}})));
        if (!pane) qFatal("%s", qPrintable(component.errorString()));
        pane->setParentItem(window.contentItem());
        window.resize(980, 760);
        window.show();
        nextFrame();
    }

    ~Editor()
    {
        pane.reset();
        editor.dispose();
        waitUntil([&] { return editor.isSettled(); });
        await(parts.reports->writesSettled());
    }

    void nextFrame()
    {
        QEventLoop loop;
        QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        window.update();
        loop.exec();
    }

    void select(const core::ReportPtr& report) { state.setSelectedReport(state.selectedReport().copyWith(report)); }

    // The field showing the text, once it shows all of it.
    QQuickItem* field() const
    {
        const QString name = place == Place::note ? QStringLiteral("noteField") : QStringLiteral("takeField");
        std::vector<QQuickItem*> pending{window.contentItem()};
        while (!pending.empty()) {
            QQuickItem* item = pending.back();
            pending.pop_back();
            if (!item->isVisible()) continue;
            if (item->objectName() == name && item->property("text").toString().size() >= text.size()) return item;
            for (QQuickItem* child : item->childItems()) pending.push_back(child);
        }
        return nullptr;
    }

    struct Opening {
        double ms = 0;
        double cpuMs = 0;
        double rssMb = 0;
    };

    // From the empty report to the long one, until its text is on screen.
    Opening open()
    {
        select(empty);
        waitUntil([&] { return field() == nullptr; }, 60000);
        nextFrame();
        const double rss = residentMb();
        const double cpu = testing::processCpuSeconds();
        const auto start = Clock::now();
        select(shown);
        waitUntil([&] { return field() != nullptr; }, 600000);
        nextFrame();
        Opening opening;
        opening.ms = msSince(start);
        QTest::qWait(500);
        opening.cpuMs = (testing::processCpuSeconds() - cpu) * 1000.0;
        opening.rssMb = residentMb() - rss;
        return opening;
    }

    // Shows the long report with the cursor at the end of its text, its window active.
    void focusEnd()
    {
        window.requestActivate();
        if (!QTest::qWaitForWindowActive(&window)) qFatal("the window was not activated");
        select(shown);
        QQuickItem* found = nullptr;
        waitUntil([&] { return (found = field()) != nullptr; }, 600000);
        for (QQuickItem* child : found->findChildren<QQuickItem*>()) {
            if (child->inherits("QQuickTextEdit")) edit = child;
        }
        edit->forceActiveFocus();
        QTest::keyClick(&window, Qt::Key_End, Qt::ControlModifier);
        nextFrame();
    }

    // One key, until the frame that shows it (drawn at once or on a later turn of the loop).
    double key()
    {
        double drawnMs = -1;
        QEventLoop loop;
        const auto start = Clock::now();
        const auto drawn = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
            if (drawnMs < 0) drawnMs = msSince(start);
            loop.quit();
        });
        const int before = edit->property("length").toInt();
        QTest::keyClick(&window, Qt::Key_A);
        if (edit->property("length").toInt() != before + 1) qFatal("the key did not reach the field");
        if (drawnMs < 0) {
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        QObject::disconnect(drawn);
        return drawnMs;
    }

    speech::LiveTranscriberInputs liveInputs()
    {
        return {[] { return false; }, [] { return false; },
                [this]() -> speech::TranscriptionEngine& {
                    return parts.engines->engineFor(models::ModelEngine::whisperCpp);
                },
                [](QString text, QString) -> QCoro::Task<QString> { co_return text; }};
    }

    Place place;
    QString text;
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
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* edit = nullptr;
    std::unique_ptr<QQuickItem> pane;
    core::ReportPtr empty;
    core::ReportPtr shown;
};

void BM_KeyToPixel(benchmark::State& state)
{
    const Place place = Place(state.range(0));
    Editor reference(Place::note, kShortWords);
    Editor product(place, int(state.range(1)));
    // As many keys in the short note first, then in the long text (one active window at a time).
    std::vector<double> productMs;
    std::vector<double> referenceMs;
    reference.focusEnd();
    for (int i = 0; i < kKeys; ++i) referenceMs.push_back(reference.key());
    product.focusEnd();
    for (auto _ : state) {
        const double p = product.key();
        productMs.push_back(p);
        state.SetIterationTime(p / 1000.0);
    }
    const double p = median(productMs);
    const double r = median(referenceMs);
    state.counters["product_ms"] = p;
    state.counters["reference_ms"] = r;
    state.counters["ratio"] = r > 0 ? p / r : 0;
    state.counters["product_max_ms"] = *std::max_element(productMs.begin(), productMs.end());
}
BENCHMARK(BM_KeyToPixel)
    ->ArgsProduct({{int(Place::note), int(Place::take)}, {1000, 10000, 100000}})
    ->ArgNames({"take", "words"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kKeys);

void BM_Open(benchmark::State& state)
{
    const Place place = Place(state.range(0));
    Editor reference(Place::note, kShortWords);
    Editor product(place, int(state.range(1)));
    std::vector<double> openMs, cpuMs, rssMb, referenceMs;
    for (auto _ : state) {
        referenceMs.push_back(reference.open().ms);
        const Editor::Opening opening = product.open();
        openMs.push_back(opening.ms);
        cpuMs.push_back(opening.cpuMs);
        rssMb.push_back(opening.rssMb);
        state.SetIterationTime(opening.ms / 1000.0);
    }
    const double r = median(referenceMs);
    state.counters["open_ms"] = median(openMs);
    state.counters["cpu_ms"] = median(cpuMs);
    state.counters["rss_mb"] = median(rssMb);
    state.counters["reference_ms"] = r;
    state.counters["ratio"] = r > 0 ? median(openMs) / r : 0;
}
BENCHMARK(BM_Open)
    ->ArgsProduct({{int(Place::note), int(Place::take)}, {1000, 10000, 100000}})
    ->ArgNames({"take", "words"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("parlavox-bench"));
    QApplication::setApplicationName(QStringLiteral("parlavox"));
    (void)parlavox::kit::PxTheme::fontFamily(QStringLiteral("Geist"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
