// The real root view (AppRoot.qml over the application's modules, the store and the encrypted
// database) drawn as the application draws it (X11, OpenGL: Mesa under the harness's Xvfb),
// sitting idle with a long take on screen: the process's processor time over 20 s, as a share
// of one core (counter cpu_percent) and the frames drawn meanwhile (frames), after
// - import: a 60-minute dictation (9,000 words) landing as a new take of the report shown,
//   as the import's transcription leaves it in the store;
// - paste: 100,000 words pasted into a short take;
// each with the take's field focused (1) or not (0).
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

#include <memory>
#include <vector>

using namespace parlavox;
using parlavox::testing::await;
using parlavox::testing::waitUntil;

namespace {

constexpr int kIdleMs = 20000;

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
