// The real root view (AppRoot.qml over the application's modules, the store and the encrypted
// database) drawn as the application draws it (X11, OpenGL: Mesa under the harness's Xvfb),
// with long texts.
// Idle: a long take sits on screen; the process's processor time over 20 s, as a share of one
// core (counter cpu_percent) and the frames drawn meanwhile (frames), after
// - import: a 60-minute dictation (9,000 words) landing as a new take of the report shown,
//   as the import's transcription leaves it in the store;
// - paste: 100,000 words pasted into a short take;
// each with the take's field focused (1) or not (0).
// Key to pixel: one key typed at the end of a note (in paragraphs of 80 words) or of a take
// (one paragraph) of 2,000, 20,000 and 100,000 words, until the frame that shows it, against
// a one-line note in the same run (product_ms, reference_ms: medians; difference_ms, ratio).
// Opening: selecting the long report from another until its text is drawn (open_ms, and
// ratio against opening a one-line report on the same tab).
// Run it under scripts/with-services.sh (X display, keychain).
#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/application/prefs_app_config_repository.h"
#include "app/core/bootstrap_config.h"
#include "app/core/preferences_store.h"
#include "app/kit/translator.h"
#include "app/screens/dashboard/dashboard_editor_controller.h"
#include "app/screens/dashboard/editor_tab_mode.h"
#include "app/screens/shell/app_root.h"
#include "app/screens/shell/root_module.h"
#include "app/screens/shell/shell_modules.h"
#include "engine/engine.h"
#include "tests/support/async.h"

#include "bench/bench_measure.h"
#include "bench/bench_reports.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QQuickItem>
#include <QQuickView>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QtTest/QTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace parlavox;
using parlavox::testing::await;
using parlavox::testing::median;
using parlavox::testing::waitUntil;

namespace {

constexpr int kIdleMs = 20000;
constexpr int kKeys = 30;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The root view as the start-up builds it, on the dashboard, with a data folder of its own.
struct RootView {
    RootView()
    {
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        preferences.instance().remove(application::PrefsAppConfigRepository::preferenceKey);
        modules = std::make_unique<screens::RootModule>(bootstrap, preferences, config, engine.messenger(),
                                                        "parlavox-bench-"
                                                            + QUuid::createUuid().toString(QUuid::WithoutBraces));
        modules->setTranslator(*kit::Translator::forEngine(&engine.qmlEngine()));
        modules->setEngine(&engine.qmlEngine());
        root = std::make_unique<screens::AppRoot>(*modules, engine.view(), engine.qmlEngine());
        kit::Translator::forEngine(&engine.qmlEngine())->setLocaleTag(QStringLiteral("fr"));
        QQuickView& view = engine.view();
        view.setInitialProperties({{"appRoot", QVariant::fromValue<QObject*>(root.get())}});
        view.setSource(QUrl("qrc:/qt/qml/Parlavox/Screens/AppRoot.qml"));
        if (view.status() != QQuickView::Ready) qFatal("the root view did not load");
        view.resize(1280, 800);
        view.show();
        view.requestActivate();
        if (!QTest::qWaitForWindowActive(&view)) qFatal("the window was not activated");
        root->initState();
        await(controller().start());
        await(controller().setConfigField(&application::AppConfig::hasCompletedSetup, true));
        await(controller().setConfigField(&application::AppConfig::askTitleOnCreate, false));
        modules->router().navigateTo(screens::RootModule::dashboardPath);
        if (!waitUntil([&] { return modules->router().currentPath() == screens::RootModule::dashboardPath; }))
            qFatal("the dashboard did not show");
    }

    ~RootView()
    {
        if (!root->isClosing()) await(root->handleWindowClose());
        engine.view().setSource(QUrl());
        QCoreApplication::processEvents();
        root.reset();
        modules.reset();
        preferences.instance().remove(application::PrefsAppConfigRepository::preferenceKey);
    }

    application::AppController& controller() { return modules->get<application::AppController>(); }
    application::AppState& state() { return modules->get<application::AppState>(); }
    screens::DashboardEditorController& editor()
    {
        auto* module = qobject_cast<screens::DashboardModule*>(
            modules->router().moduleOf(screens::RootModule::dashboardPath));
        if (!module) qFatal("no dashboard");
        return module->editor();
    }

    // The shown item of that name.
    QQuickItem* find(const QString& name)
    {
        std::vector<QQuickItem*> pending{engine.view().contentItem()};
        while (!pending.empty()) {
            QQuickItem* item = pending.back();
            pending.pop_back();
            if (!item->isVisible()) continue;
            if (item->objectName() == name) return item;
            for (QQuickItem* child : item->childItems()) pending.push_back(child);
        }
        return nullptr;
    }

    // The selected report gets `take` as a new take, as a finished transcription adds it.
    void land(const QString& take)
    {
        const core::ReportPtr report = editor().selectedReport();
        report->addTranscription(std::make_shared<core::Transcription>(
            take, take, std::chrono::minutes(60), QList<core::LexiconCorrection>(), std::nullopt, std::nullopt,
            std::nullopt, std::nullopt, false, core::TakeAudioState::missing));
        report->recomputeTexts();
        state().replaceReport(report);
    }

    // A new report shown on its dictated tab.
    void showNewReport()
    {
        const core::ReportPtr report = await(controller().createReport(QStringLiteral("Banc d'essai")));
        if (!report) qFatal("no report");
        editor().setModeIndex(int(screens::EditorTabMode::transcription));
        pump(200);
    }

    // A new report whose note, or single take, holds `text`.
    core::ReportPtr addReport(const QString& text, bool inTake)
    {
        const core::ReportPtr report = await(controller().createReport(QStringLiteral("Banc d'essai")));
        if (!report) qFatal("no report");
        if (inTake) {
            report->addTranscription(std::make_shared<core::Transcription>(
                text, text, std::chrono::minutes(60), QList<core::LexiconCorrection>(), std::nullopt, std::nullopt,
                std::nullopt, std::nullopt, false, core::TakeAudioState::missing));
            report->recomputeTexts();
        } else {
            report->llmContent = text;
            report->formattingRevision += 1;
        }
        state().replaceReport(report);
        return report;
    }

    void select(const core::ReportPtr& report) { state().setSelectedReport(state().selectedReport().copyWith(report)); }

    // The text edit of the field showing the whole of `length` characters.
    QQuickItem* shownEdit(bool inTake, qsizetype length, int timeoutMs = 600000)
    {
        QQuickItem* edit = nullptr;
        const QString name = inTake ? QStringLiteral("takeField") : QStringLiteral("noteField");
        waitUntil(
            [&] {
                QQuickItem* field = find(name);
                if (!field || field->property("text").toString().size() != length) return false;
                for (QQuickItem* child : field->findChildren<QQuickItem*>()) {
                    if (child->inherits("QQuickTextEdit")) edit = child;
                }
                return edit != nullptr;
            },
            timeoutMs);
        return edit;
    }

    void nextFrame()
    {
        QEventLoop loop;
        QObject::connect(&engine.view(), &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        engine.view().update();
        loop.exec();
    }

    // Shows `report` on its tab with the caret at the end of its text.
    QQuickItem* focusEnd(const core::ReportPtr& report, bool inTake, qsizetype length)
    {
        select(report);
        editor().setModeIndex(int(inTake ? screens::EditorTabMode::transcription : screens::EditorTabMode::llm));
        QQuickItem* edit = shownEdit(inTake, length);
        if (!edit) qFatal("the text is not shown");
        edit->forceActiveFocus();
        QTest::keyClick(&engine.view(), Qt::Key_End, Qt::ControlModifier);
        nextFrame();
        return edit;
    }

    // One key, until the frame that shows it.
    double key(QQuickItem* edit)
    {
        double drawnMs = -1;
        QEventLoop loop;
        const auto start = Clock::now();
        const auto drawn = QObject::connect(&engine.view(), &QQuickWindow::frameSwapped, [&] {
            if (drawnMs < 0) drawnMs = msSince(start);
            loop.quit();
        });
        const int before = edit->property("length").toInt();
        QTest::keyClick(&engine.view(), Qt::Key_A);
        if (edit->property("length").toInt() != before + 1) qFatal("the key did not reach the field");
        if (drawnMs < 0) {
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        QObject::disconnect(drawn);
        return drawnMs;
    }

    // From `from` to `to`, until the text of `to` is drawn.
    double open(const core::ReportPtr& from, const core::ReportPtr& to, bool inTake, qsizetype length)
    {
        select(from);
        waitUntil([&] { return editor().selectedReport() == from; });
        pump(300);
        const auto start = Clock::now();
        select(to);
        if (!shownEdit(inTake, length)) qFatal("the text is not shown");
        nextFrame();
        return msSince(start);
    }

    QQuickItem* takeEdit(qsizetype length)
    {
        QQuickItem* edit = nullptr;
        waitUntil(
            [&] {
                QQuickItem* field = find(QStringLiteral("takeField"));
                if (!field || field->property("text").toString().size() < length) return false;
                for (QQuickItem* child : field->findChildren<QQuickItem*>()) {
                    if (child->inherits("QQuickTextEdit")) edit = child;
                }
                return edit != nullptr;
            },
            600000);
        if (!edit) qFatal("the take is not shown");
        return edit;
    }

    QTemporaryDir dataHome;
    core::BootstrapConfig bootstrap;
    core::PreferencesStore preferences;
    application::PrefsAppConfigRepository config{preferences};
    engine::Engine engine{QStringList()};
    std::unique_ptr<screens::RootModule> modules;
    std::unique_ptr<screens::AppRoot> root;
};

enum class After { import, paste };

void BM_Idle(benchmark::State& state)
{
    const After after = After(state.range(0));
    const bool focused = state.range(1) != 0;
    RootView view;
    double cpuPercent = 0;
    int frames = 0;
    for (auto _ : state) {
        view.showNewReport();
        QQuickItem* edit = nullptr;
        if (after == After::import) {
            const QString text = testing::reportWords(9000);
            view.land(text);
            edit = view.takeEdit(text.size());
            if (focused) edit->forceActiveFocus();
        } else {
            view.land(QStringLiteral("Patient vu ce jour."));
            edit = view.takeEdit(1);
            edit->forceActiveFocus();
            QGuiApplication::clipboard()->setText(testing::reportWords(100000));
            QTest::keyClick(&view.engine.view(), Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(&view.engine.view(), Qt::Key_V, Qt::ControlModifier);
            view.takeEdit(600000);
            if (!focused) view.find(QStringLiteral("takeList"))->forceActiveFocus();
        }
        // What the edit started (the write 750 ms after it, its frames) is over.
        pump(2000);
        frames = 0;
        const auto counting = QObject::connect(&view.engine.view(), &QQuickWindow::frameSwapped, [&] { ++frames; });
        const double cpu = testing::processCpuSeconds();
        pump(kIdleMs);
        cpuPercent = (testing::processCpuSeconds() - cpu) * 1000.0 / kIdleMs * 100.0;
        QObject::disconnect(counting);
        state.SetIterationTime(kIdleMs / 1000.0);
    }
    state.counters["cpu_percent"] = cpuPercent;
    state.counters["frames"] = frames;
}
BENCHMARK(BM_Idle)
    ->ArgsProduct({{int(After::import), int(After::paste)}, {0, 1}})
    ->ArgNames({"paste", "focused"})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

void BM_KeyToPixel(benchmark::State& state)
{
    const bool inTake = state.range(0) != 0;
    const QString text = testing::reportWords(int(state.range(1)), inTake ? 0 : 80);
    const QString line = QStringLiteral("Patient vu ce jour.");
    RootView view;
    const core::ReportPtr reference = view.addReport(line, false);
    const core::ReportPtr product = view.addReport(text, inTake);
    std::vector<double> productMs, referenceMs;
    QQuickItem* edit = view.focusEnd(reference, false, line.size());
    for (int i = 0; i < kKeys; ++i) referenceMs.push_back(view.key(edit));
    edit = view.focusEnd(product, inTake, text.size());
    for (auto _ : state) {
        const double ms = view.key(edit);
        productMs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    const double p = median(productMs), r = median(referenceMs);
    state.counters["product_ms"] = p;
    state.counters["reference_ms"] = r;
    state.counters["difference_ms"] = p - r;
    state.counters["ratio"] = r > 0 ? p / r : 0;
}
BENCHMARK(BM_KeyToPixel)
    ->ArgsProduct({{0, 1}, {2000, 20000, 100000}})
    ->ArgNames({"take", "words"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kKeys);

void BM_Open(benchmark::State& state)
{
    const bool inTake = state.range(0) != 0;
    const QString text = testing::reportWords(int(state.range(1)), inTake ? 0 : 80);
    const QString line = QStringLiteral("Patient vu ce jour.");
    RootView view;
    const core::ReportPtr other = view.addReport(QStringLiteral("Autre."), inTake);
    const core::ReportPtr reference = view.addReport(line, inTake);
    const core::ReportPtr product = view.addReport(text, inTake);
    view.editor().setModeIndex(int(inTake ? screens::EditorTabMode::transcription : screens::EditorTabMode::llm));
    std::vector<double> productMs, referenceMs;
    for (auto _ : state) {
        referenceMs.push_back(view.open(other, reference, inTake, line.size()));
        const double ms = view.open(other, product, inTake, text.size());
        productMs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    const double p = median(productMs), r = median(referenceMs);
    state.counters["open_ms"] = p;
    state.counters["reference_ms"] = r;
    state.counters["ratio"] = r > 0 ? p / r : 0;
}
BENCHMARK(BM_Open)
    ->ArgsProduct({{0, 1}, {100000}})
    ->ArgNames({"take", "words"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // As the application draws: X11 and the default (hardware) scene graph.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("QT_QUICK_BACKEND");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("parlavox-bench"));
    QApplication::setApplicationName(QStringLiteral("parlavox"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
