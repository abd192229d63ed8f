// Delivery of a 1,000-character text into another application, from the delivery call to
// the text being fully present in that application: by paste, by keystrokes, and, as the
// reference, the same XTest calls typed without the service's checks (the X server's and the
// target's own limit). Run under scripts/with-services.sh (Xvfb and a window manager):
//   scripts/with-services.sh build/bin/delivery_bench
#include "runner/dictation_target_controller.h"
#include "runner/key_typer.h"
#include "runner/x11_display.h"
#include "runner/target_app.h"
#include "runner/x11_fixtures.h"
#include "support/async.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>

using parlavox::runner::DictationTargetController;
using parlavox::runner::KeyTyper;
using parlavox::runner::X11Display;
using parlavox::testing::await;
using parlavox::testing::TargetApp;
using parlavox::testing::TestKeyboard;
using parlavox::testing::waitUntil;

namespace {

constexpr int textLength = 1000;

QString reportText()
{
    const QString sentence = QStringLiteral(
        "Échographie abdominale : foie de taille normale, « homogène », sans lésion focale. Dose 5 µg/j.\n");
    QString text;
    while (text.size() < textLength) text += sentence;
    text.truncate(textLength);
    return text;
}

struct Fixture {
    std::unique_ptr<X11Display> display = X11Display::open();
    TestKeyboard keyboard;
    std::unique_ptr<TargetApp> target;
    std::unique_ptr<DictationTargetController> controller;
    QString token;
    QString text = reportText();

    bool ready()
    {
        if (!display) {
            std::fprintf(stderr, "no X display\n");
            return false;
        }
        if (!target) {
            target = std::make_unique<TargetApp>(QStringLiteral("Delivery benchmark"));
            if (!target->waitReady()) {
                std::fprintf(stderr, "the target application did not start\n");
                return false;
            }
            // Captured only once the window manager has made it the active window with the
            // keyboard focus, as the tests wait for it.
            if (!keyboard.waitActive(target->window())) {
                std::fprintf(stderr, "the window manager never activated the target\n");
                return false;
            }
            controller = std::make_unique<DictationTargetController>(display.get());
            token = controller->capture().value_or(QVariantMap()).value("token").toString();
        }
        if (token.isEmpty()) std::fprintf(stderr, "nothing to capture: the target is not in front\n");
        return !token.isEmpty();
    }
    void reset()
    {
        target->clear();
        keyboard.waitActive(target->window());
    }
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void deliver(benchmark::State& state, bool typeItOut)
{
    Fixture& f = fixture();
    if (!f.ready()) {
        state.SkipWithError("no X display or target application: run under scripts/with-services.sh");
        return;
    }
    for (auto _ : state) {
        f.reset();
        QElapsedTimer timer;
        timer.start();
        const QVariantMap outcome = await(f.controller->deliver(f.token, f.text, typeItOut));
        const bool arrived = waitUntil([&] { return f.target->text() == f.text; }, 60000);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (outcome.value("status") != QStringLiteral("delivered") || !arrived) {
            state.SkipWithError("the text did not arrive whole");
            return;
        }
    }
    state.counters["characters_per_second"] = benchmark::Counter(double(textLength) * state.iterations(),
                                                                 benchmark::Counter::kIsRate);
}

void BM_DeliverByPaste(benchmark::State& state)
{
    deliver(state, false);
}
void BM_DeliverByKeystrokes(benchmark::State& state)
{
    deliver(state, true);
}

// The reference: the same keys, batches and keymap changes through XTest, without the checks
// of focus, grabs and modifiers and without returning to the event loop between batches.
void BM_RawXTestTyping(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready()) {
        state.SkipWithError("no X display or target application: run under scripts/with-services.sh");
        return;
    }
    const std::u32string characters = f.text.toStdU32String();
    for (auto _ : state) {
        f.reset();
        QElapsedTimer timer;
        timer.start();
        {
            KeyTyper typer(*f.display);
            for (size_t typed = 0; typed < characters.size();) {
                const KeyTyper::Batch batch = typer.plan(characters, typed, f.controller->batchCharacters);
                if (batch.strokes.isEmpty()) {
                    // No check that the target has read its keys: the raw reference.
                    if (!batch.waitsForRead) break;
                    typer.confirmRead();
                    continue;
                }
                typer.applyRemaps(batch);
                typer.type(batch);
                typed += batch.strokes.size();
            }
            // Keycodes go back only once the target has handled the keys that used them.
            waitUntil([&] { return f.target->text() == f.text; }, 60000);
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (f.target->text() != f.text) {
            state.SkipWithError("the text did not arrive whole");
            return;
        }
    }
    state.counters["characters_per_second"] = benchmark::Counter(double(textLength) * state.iterations(),
                                                                 benchmark::Counter::kIsRate);
}

BENCHMARK(BM_DeliverByPaste)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DeliverByKeystrokes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RawXTestTyping)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Before the application goes: the controller and the target's process live on it.
    fixture().controller.reset();
    fixture().target.reset();
    benchmark::Shutdown();
    return 0;
}
