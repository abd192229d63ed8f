// The application shell. Start-up: the real `parlavox` executable from its start to the
// dashboard's first frame, over a database of 2,000 reports with 10 takes each, against the
// same start over an empty database, and the empty start against a bare Qt Quick window
// (bare_quick_window), each alternated in the same run (counters product_ms, reference_ms,
// difference_ms, ratio). Close: the close sequence of the root view, from the
// close button to the window's destruction, with a loaded whisper.cpp model and a running
// llama-server (counter close_ms). Run under scripts/with-services.sh (X display, keychain).
#include "app/application/app_controller.h"
#include "app/application/prefs_app_config_repository.h"
#include "app/core/bootstrap_config.h"
#include "app/core/preferences_store.h"
#include "app/core/row_id.h"
#include "app/layout/llama_server_manager.h"
#include "app/models/model_catalogue.h"
#include "app/models/verification_cache.h"
#include "app/screens/shell/app_root.h"
#include "app/screens/shell/root_module.h"
#include "app/speech/transcription_engines.h"
#include "app/storage/connection.h"
#include "app/storage/database_provider.h"
#include "app/storage/qt_keychain_store.h"
#include "app/storage/report_repository.h"
#include "engine/engine.h"
#include "tests/support/async.h"

#include "bench/bench_measure.h"
#include "bench/bench_reports.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QQuickView>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace parlavox;
using parlavox::testing::await;
using parlavox::testing::median;
using parlavox::testing::waitUntil;

namespace {

constexpr int kReports = 2000;
constexpr int kTakes = 10;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(600000);
    if (process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
}

// A home as the executable sees it: the generated transcription model in its models folder
// with its verification on record, and the setup already done (no wizard in the timing).
struct Home {
    QTemporaryDir dir;
    QString support() const { return dir.filePath("share/Parlavox/parlavox"); }
    QString configFile() const { return dir.filePath("config/Parlavox/parlavox.conf"); }

    explicit Home(const QString& parakeet)
    {
        const auto descriptor = models::findModelDescriptor(QStringLiteral("parakeet-tdt-0.6b-v3"),
                                                            models::ModelKind::transcription);
        const QString folder = support() + "/models/" + *descriptor->archiveDirectory;
        QDir().mkpath(folder);
        for (const QString& name : QDir(parakeet).entryList(QDir::Files)) {
            QFile::copy(parakeet + "/" + name, folder + "/" + name);
        }
        QDir().mkpath(QFileInfo(configFile()).path());
        QSettings settings(configFile(), QSettings::IniFormat);
        const auto fingerprint = models::VerificationCache::modelFingerprint(
            *descriptor, folder + "/" + descriptor->extractedChecksums.first().first);
        settings.setValue("model_verification_cache_v1",
                          QString("{\"%1\":\"%2\"}").arg(descriptor->fileName, fingerprint.value_or(QString())));
        settings.setValue("app_config",
                          R"({"hasCompletedSetup":true,"selectedModelIds":{"transcription":"parakeet-tdt-0.6b-v3"}})");
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("HOME", dir.path());
        environment.insert("XDG_DATA_HOME", dir.filePath("share"));
        environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        environment.insert("PARLAVOX_RELEASE_ENDPOINT", "http://127.0.0.1:1/");
        for (const char* host : {"PARLAVOX_MODEL_HUB_HOST", "PARLAVOX_RELEASE_HOST", "PARLAVOX_MIRROR_HOST"}) {
            environment.insert(host, "localhost");
        }
        return environment;
    }

    // 2,000 reports of 10 takes, under the keychain's database key (the one the App uses).
    void populate()
    {
        storage::QtKeychainStore keys;
        storage::DatabaseProvider provider(keys, support() + "/databases");
        const QList<core::ReportPtr> reports = parlavox::testing::sampleReports(kReports, kTakes);
        await(
            provider.withDatabase([&reports](storage::Connection& c) { parlavox::testing::writeReports(c, reports); }),
            600000);
        await(provider.close());
    }
};

// From a program's start to the first line of its error output containing each of `lines`, in
// the order given.
std::vector<double> startToLines(const QString& program, const QProcessEnvironment& environment,
                                 const QStringList& lines)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    QString output;
    std::vector<double> times;
    const auto start = Clock::now();
    QObject::connect(&process, &QProcess::readyReadStandardError, [&] {
        output += QString::fromUtf8(process.readAllStandardError());
        while (times.size() < size_t(lines.size()) && output.contains(lines.at(qsizetype(times.size()))))
            times.push_back(msSince(start));
    });
    process.start(program, {});
    const bool shown = waitUntil([&] { return times.size() == size_t(lines.size()); }, 120000);
    process.kill();
    process.waitForFinished(10000);
    if (!shown)
        qFatal("%s never printed all of %s: %s", qPrintable(program), qPrintable(lines.join(", ")), qPrintable(output));
    return times;
}

// From the process's start to the line the root view prints on the dashboard's first frame.
double startToDashboard(const Home& home)
{
    return startToLines(QCoreApplication::applicationDirPath() + "/parlavox", home.environment(),
                        {"Dashboard first frame"})
        .back();
}

QString& parakeetModel()
{
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        path = dir.filePath("parakeet");
        run("/usr/bin/python3", {PARLAVOX_SOURCE_DIR "/tools/make_parakeet_model.py", path});
    }
    return path;
}

QString& whisperModel()
{
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        path = dir.filePath("model.bin");
        run("/usr/bin/python3", {PARLAVOX_SOURCE_DIR "/tools/make_whisper_model.py", path});
    }
    return path;
}

// Times a reference start and a product start in turns, and reports their medians (counters
// product_ms, reference_ms, difference_ms, ratio).
template<typename Reference, typename Product>
void alternateStarts(benchmark::State& state, Reference reference, Product product)
{
    std::vector<double> productMs, referenceMs;
    for (auto _ : state) {
        referenceMs.push_back(reference());
        productMs.push_back(product());
        state.SetIterationTime(productMs.back() / 1000.0);
    }
    const double p = median(productMs), r = median(referenceMs);
    state.counters["product_ms"] = p;
    state.counters["reference_ms"] = r;
    state.counters["difference_ms"] = p - r;
    state.counters["ratio"] = r > 0 ? p / r : 0;
}

void BM_StartToDashboardFirstFrame(benchmark::State& state)
{
    Home empty(parakeetModel());
    Home loaded(parakeetModel());
    loaded.populate();
    startToDashboard(empty); // the first start creates the empty database
    alternateStarts(
        state, [&] { return startToDashboard(empty); }, [&] { return startToDashboard(loaded); });
}
BENCHMARK(BM_StartToDashboardFirstFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// An empty start against a bare Qt Quick window on the same display, alternated: its first
// frame (the splash; counters first_frame_ms, first_frame_ratio) and the dashboard's, which
// waits for the model's preload (product_ms, reference_ms, difference_ms, ratio).
void BM_EmptyStartAgainstBareWindow(benchmark::State& state)
{
    Home empty(parakeetModel());
    startToDashboard(empty); // the first start creates the empty database
    const QString app = QCoreApplication::applicationDirPath() + "/parlavox";
    const QString bare = QCoreApplication::applicationDirPath() + "/bare_quick_window";
    std::vector<double> firstFrames;
    alternateStarts(
        state, [&] { return startToLines(bare, empty.environment(), {"Bare window first frame"}).back(); },
        [&] {
            const auto times = startToLines(app, empty.environment(), {"First frame", "Dashboard first frame"});
            firstFrames.push_back(times.front());
            return times.back();
        });
    state.counters["first_frame_ms"] = median(firstFrames);
    state.counters["first_frame_ratio"] = median(firstFrames) / state.counters["reference_ms"];
}
BENCHMARK(BM_EmptyStartAgainstBareWindow)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// The close sequence as the close button runs it, over the application's own modules.
void BM_CloseSequence(benchmark::State& state)
{
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        core::BootstrapConfig bootstrap;
        core::PreferencesStore preferences;
        application::PrefsAppConfigRepository config(preferences);
        engine::Engine engine({});
        engine.view().resize(1000, 700);
        engine.view().show();
        screens::RootModule modules(bootstrap, preferences, config, engine.messenger());
        screens::AppRoot root(modules, engine.view(), engine.qmlEngine());
        root.initState();
        await(modules.get<application::AppController>().start(), 600000);
        await(modules.get<speech::TranscriptionEngines>().whisper.load(whisperModel()), 600000);
        const auto instruct = models::ModelCatalogue::instructModels().first();
        await(modules.get<layout::LlamaServerManager>().ensureStarted(4096, instruct.id), 600000);
        if (!modules.get<layout::LlamaServerManager>().isRunning()) qFatal("llama-server did not start");
        state.ResumeTiming();
        const auto start = Clock::now();
        await(root.handleWindowClose(), 600000);
        times.push_back(msSince(start));
        state.SetIterationTime(times.back() / 1000.0);
    }
    state.counters["close_ms"] = median(times);
}
BENCHMARK(BM_CloseSequence)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The language model the close sequence finds running: the catalogue's first instruct model,
// generated tiny, with its verification on record.
void installInstructModel()
{
    const models::ModelDescriptor descriptor = models::ModelCatalogue::instructModels().first();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/models";
    QDir().mkpath(folder);
    const QString file = folder + "/" + descriptor.fileName;
    run("/usr/bin/python3",
        {PARLAVOX_SOURCE_DIR "/tools/make_tiny_llama_gguf.py", file, "--gguf-py", PARLAVOX_GGUF_PY_DIR});
    core::PreferencesStore preferences;
    models::VerificationCache(preferences).record(descriptor, file);
}

} // namespace

int main(int argc, char** argv)
{
    // The benchmark's own data and settings folders, for the in-process close sequence.
    QTemporaryDir own;
    qputenv("XDG_DATA_HOME", own.filePath("share").toUtf8());
    qputenv("XDG_CONFIG_HOME", own.filePath("config").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Parlavox");
    QApplication::setApplicationName("parlavox");
    core::BootstrapConfig::loadConfig();
    installInstructModel();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
