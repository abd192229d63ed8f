// The overlay's running cost and responsiveness, host and panel both real (the panel's view
// shown in a window of this process, as the Runner's second engine does), the recorder fed by
// a scripted microphone at the recorder's own 66 ms pace:
//   - StatePushes: process CPU time per second of wall time while the host pushes the whole
//     state with 80 levels every 66 ms to the shown panel, against the same recording with the
//     panel shown but no pushes (the reference, same run). The difference is the pushes' share
//     of one core.
//   - CommandToState: from the panel sending toggleRecording to the panel holding a state that
//     reflects it (recording ↔ paused), against the 66 ms refresh interval.

#include "app/application/overlay_host.h"
#include "app/screens/overlay/overlay_panel_view_store.h"

#include "dictation/dictation_fixtures.h"
#include "overlay/overlay_fixtures.h"

#include "bench/bench_measure.h"

#include <QApplication>
#include <QEventLoop>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

using namespace parlavox;
using parlavox::testing::await;
using parlavox::testing::processCpuSeconds;
using parlavox::testing::waitUntil;
using Clock = std::chrono::steady_clock;

namespace {

// Runs the event loop for a wall-clock span and gives the CPU seconds the process used. The
// loop sleeps while nothing is due, as the application's does (processEvents with a time limit
// never waits: it would keep a core busy on both sides).
double cpuDuring(std::chrono::milliseconds span)
{
    const double before = processCpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
    return processCpuSeconds() - before;
}

// Host, dictation parts and the panel's real view, recording from the scripted microphone.
struct Rig {
    Rig()
    {
        auto recorder = std::make_unique<parlavox::testing::FakeMicrophoneRecorder>();
        mic = recorder.get();
        f = std::make_unique<parlavox::testing::OverlayHostFixture>(std::move(recorder));
        f->configure();
        f->selectNewReport(QStringLiteral("Bilan"));
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Parlavox/Screens/OverlayAppRoot.qml")));
        view.resize(400, 92);
        view.show();
        store = view.rootObject()->findChild<screens::OverlayPanelViewStore*>();
        if (!store) qFatal("the panel's view did not load");
        // The recorder's amplitude readings, at its own pace.
        readings.setInterval(66);
        QObject::connect(&readings, &QTimer::timeout, [this] { mic->emitAmplitude(-30.0 + (++tick % 20)); });
        if (await(f->dictation.toggleRecording(QStringLiteral("fr")))) qFatal("the recording did not start");
        readings.start();
        // A full history: more than 80 levels.
        waitUntil([this] { return f->recorder().levels().size() > 100; }, 20000);
    }
    ~Rig()
    {
        readings.stop();
        await(f->dictation.cancel());
    }

    parlavox::testing::FakeMicrophoneRecorder* mic = nullptr;
    std::unique_ptr<parlavox::testing::OverlayHostFixture> f;
    QQuickView view;
    screens::OverlayPanelViewStore* store = nullptr;
    QTimer readings;
    int tick = 0;
};

Rig& rig()
{
    static Rig* instance = new Rig; // lives to the end of the program
    return *instance;
}

void StatePushes(benchmark::State& state)
{
    Rig& r = rig();
    const auto span = std::chrono::milliseconds(3000);
    double withPushes = 0, without = 0;
    qint64 pushes = 0;
    for (auto _ : state) {
        await(r.f->host.dismiss());
        without += cpuDuring(span);
        const qsizetype before = r.f->overlay.calls.size();
        await(r.f->host.present(desktop::OverlayTrigger::hotkey));
        if (r.f->overlay.calls.size() == before) qFatal("the panel was not presented");
        withPushes += cpuDuring(span);
        pushes += span.count() / 66;
    }
    const double seconds = double(state.iterations()) * 3.0;
    state.counters["cpu_share_with_pushes_pct"] = 100.0 * withPushes / seconds;
    state.counters["cpu_share_reference_pct"] = 100.0 * without / seconds;
    state.counters["pushes_share_of_one_core_pct"] = 100.0 * (withPushes - without) / seconds;
    state.counters["amplitudes_per_push"] = double(r.f->host.snapshot().amplitudes.size());
    state.counters["pushes"] = double(pushes);
}
BENCHMARK(StatePushes)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void CommandToState(benchmark::State& state)
{
    Rig& r = rig();
    await(r.f->host.present(desktop::OverlayTrigger::hotkey));
    for (auto _ : state) {
        const desktop::OverlayRecorderState from = r.store->state().recorderState;
        const desktop::OverlayRecorderState to = from == desktop::OverlayRecorderState::recording
            ? desktop::OverlayRecorderState::paused
            : desktop::OverlayRecorderState::recording;
        const Clock::time_point start = Clock::now();
        r.store->toggleRecording();
        if (!waitUntil([&] { return r.store->state().recorderState == to; }, 10000)) qFatal("no state came back");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["refresh_interval_ms"] = 66.0;
}
BENCHMARK(CommandToState)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("parlavox-bench"));
    QApplication::setApplicationName(QStringLiteral("overlay"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
