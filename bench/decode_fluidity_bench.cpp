// The interface while a take is transcribed: the dashboard (200 reports, one selected) renders
// frame after frame on the UI thread; the intervals between its frames while nothing else runs,
// against the intervals while the App's whisper.cpp engine decodes a 30 s take (a job's
// request, beam 5) with a model of large-v3-turbo's size on its decoder threads (one per
// physical core the process may use), in the same run, alternated. Software scene graph,
// offscreen. Two cores: run it under taskset -c 0,1.
//
//   decode_fluidity_bench [--repeats N]

#include "app/application/app_state.h"
#include "app/core/app_notices.h"
#include "app/kit/translator.h"
#include "app/screens/dashboard/dashboard_scaffold.h"
#include "app/screens/dashboard/report_dialogs.h"
#include "app/speech/decoder_threads.h"
#include "app/speech/whisper_engine.h"

#include "bench/bench_measure.h"
#include "bench/bench_media.h"

#include "tests/support/async.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using namespace parlavox;
using namespace std::chrono_literals;
using parlavox::testing::await;

namespace {

// Builds the dashboard's data from a single reading of the clock, so the reports sit exactly one
// hour apart, newest first: r0 is now, r1 an hour earlier and, with 200 reports, r199 is 199 hours
// back. The order matters to main, which selects the first entry.
QList<core::ReportPtr> makeReports(int count)
{
    QList<core::ReportPtr> reports;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i) {
        const QDateTime at = now.addSecs(-3600LL * i);
        auto report = std::make_shared<core::Report>(QStringLiteral("r%1").arg(i),
                                                     QStringLiteral("Consultation n°%1").arg(i), QString(), QString(),
                                                     QString(), at, at, at);
        for (int t = 0; t < 5; ++t) {
            report->transcriptions.append(std::make_shared<core::Transcription>(
                QStringLiteral("texte"), QStringLiteral("Texte dicté."), std::chrono::microseconds(20s),
                QList<core::LexiconCorrection>{}, std::nullopt, std::nullopt));
        }
        reports << report;
    }
    return reports;
}

// Frame intervals (ms) of the window asking for a new frame as soon as one is shown, for as long
// as `running` holds, at least `minimum`.
std::vector<double> frameIntervals(QQuickWindow& window, const std::function<bool()>& running,
                                   std::chrono::milliseconds minimum)
{
    // The first swap has no predecessor, so it only replaces the -1 in `last`: N swaps give N-1
    // intervals. Naming the window as context runs the handler in the window's thread, which is
    // also the one reading the vector, so no lock is needed.
    std::vector<double> intervals;
    QElapsedTimer clock;
    clock.start();
    qint64 last = -1;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0) intervals.push_back(double(now - last) / 1e6);
        last = now;
        // Keeps the chain of frames going: without this request a static page would stop drawing
        // after the first frame.
        window.update();
    });
    window.update();
    // Both conditions must hold to stop. With `running` false from the start the minimum alone
    // decides; otherwise the run lasts as long as the work does, with one hour as the limit.
    parlavox::testing::waitUntil([&] { return clock.elapsed() >= minimum.count() && !running(); }, 3600000);
    // The handler refers to this function's locals, so it must be gone before they are; the window
    // outlives the call and goes on swapping.
    QObject::disconnect(connection);
    return intervals;
}

// Takes its values by copy because it sorts them. The index is p times the count, cut to an
// integer: for 100 values p = 0.5 reads index 50, and p = 1.0 gives 100, held to 99, the maximum.
// Empty input returns early, as size() - 1 would wrap around.
double percentile(std::vector<double> values, double p)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

// Each ratio compares the same percentile of both runs: 6 ms against an idle 4 ms prints x1.50.
// `idle` needs at least one interval, since an empty run has percentile 0 as divisor.
void report(const char* label, const std::vector<double>& intervals, const std::vector<double>& idle)
{
    const auto ratio = [&](double p) { return percentile(intervals, p) / percentile(idle, p); };
    std::printf("  %-28s %5zu frames  p50 %6.2f ms (x%.2f)  p95 %6.2f ms (x%.2f)  p99 %6.2f ms (x%.2f)  max %7.2f ms\n",
                label, intervals.size(), percentile(intervals, 0.5), ratio(0.5), percentile(intervals, 0.95),
                ratio(0.95), percentile(intervals, 0.99), ratio(0.99), percentile(intervals, 1.0));
}

} // namespace

int main(int argc, char** argv)
{
    // Both variables must be set before Qt reads them, the platform one when QApplication is
    // constructed. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    int repeats = 3;
    const QStringList args = QCoreApplication::arguments();
    // Text that is not a number converts to 0, and the loop below then measures nothing.
    if (args.size() == 3 && args[1] == QLatin1String("--repeats")) repeats = args[2].toInt();

    QTemporaryDir dir;
    const QString model = dir.filePath(QStringLiteral("turbo.bin"));
    parlavox::testing::makeWhisperModel(model,
                                        {QStringLiteral("--width"), QStringLiteral("1280"), QStringLiteral("--heads"),
                                         QStringLiteral("20"), QStringLiteral("--audio-layers"), QStringLiteral("32"),
                                         QStringLiteral("--text-layers"), QStringLiteral("4"), QStringLiteral("--mels"),
                                         QStringLiteral("128"), QStringLiteral("--words"), QStringLiteral("100"),
                                         QStringLiteral("--end-ms"), QStringLiteral("30000")});
    const QString spoken = dir.filePath(QStringLiteral("spoken.wav"));
    parlavox::testing::speakSentence(spoken);
    const QString take = dir.filePath(QStringLiteral("take30.wav"));
    parlavox::testing::writeTakeAudio(spoken, take, 6, 30);
    speech::WhisperEngine whisper(QCoreApplication::applicationDirPath());
    // Loading is awaited here so that none of its work falls into the first idle run.
    await(whisper.load(model), 600000);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    kit::Translator* translator = kit::Translator::forEngine(&engine);
    application::AppState state;
    core::AppNotices notices;
    const auto reports = makeReports(200);
    state.setReports(state.reports().loaded(reports));
    state.setSelectedReport(state.selectedReport().loaded(reports.first()));
    QQuickWindow window;
    window.resize(1200, 800);
    window.show();
    screens::DashboardScaffold scaffold(state, notices, *translator);
    screens::ReportDialogs dialogs(state, *translator, screens::DashboardPageActions{});
    QQmlComponent component(&engine);
    component.setData("import Parlavox.Screens\nDashboardPage { width: 1200; height: 800 }",
                      QUrl(QStringLiteral("qrc:/bench.qml")));
    // The initial properties are set before the page completes, so its bindings find them from the
    // start. They carry plain pointers to the two locals, which must outlive the page.
    std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{QStringLiteral("scaffold"), QVariant::fromValue(&scaffold)},
                                               {QStringLiteral("dialogs"), QVariant::fromValue(&dialogs)}})));
    if (!page) qFatal("%s", qPrintable(component.errorString()));
    // This sets the visual parent only, which is what gets the page drawn; the unique_ptr still
    // owns it.
    page->setParentItem(window.contentItem());

    std::printf("Dashboard frame intervals, %d decoder threads; ratios against the idle run before each decode\n",
                speech::decoderThreadCount());
    for (int repeat = 0; repeat < repeats; ++repeat) {
        // A fresh 3 s baseline in each repeat keeps slow drifts of the machine out of the ratios.
        const std::vector<double> idle = frameIntervals(
            window, [] { return false; }, 3s);
        bool decoding = true;
        double decodeSeconds = 0;
        // The coroutine reaches its captures through this closure, so `decode` has to stay alive
        // until the task ends; a temporary lambda would leave them dangling after the first
        // suspension.
        auto decode = [&]() -> QCoro::Task<> {
            const auto start = std::chrono::steady_clock::now();
            auto transcribing = whisper.transcribe(speech::buildTranscriptionRequest(take, QStringLiteral("fr")));
            co_await transcribing;
            decodeSeconds = parlavox::testing::secondsSince(start);
            // Cleared last: this ends the wait in frameIntervals, and the duration printed
            // afterwards must already be stored.
            decoding = false;
        };
        auto running = decode();
        // A decode shorter than 1 s still yields 1 s of frames, including those after its end.
        const std::vector<double> busy = frameIntervals(
            window, [&] { return decoding; }, 1s);
        std::printf("repeat %d (decode %.1f s)\n", repeat + 1, decodeSeconds);
        // Compared with itself, so its ratios read x1.00, the reference for the next row.
        report("idle", idle, idle);
        report("during the decode", busy, idle);
    }
    // The page goes while the scaffold, dialogs, window and engine it uses still exist.
    page.reset();
    return 0;
}
