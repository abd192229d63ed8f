// Model files: SHA-256 of a 3 GB file against sha256sum on the same file, and the preparation
// of a 1 GB model (transfer, digest, move into place) from the loopback server against curl on
// the same server, alternating in the same run, and against curl followed by
// "openssl dgst -sha256" of what it wrote. The ratios (ours / reference, throughput) are
// printed at the end, with the figures they come from.
#include "app/core/preferences_store.h"
#include "app/models/file_digest.h"
#include "app/models/model_manager.h"
#include "tests/support/async.h"
#include "tests/support/range_http_server.h"
#include "bench/bench_measure.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <map>
#include <string>

using namespace parlavox;
using parlavox::testing::processCpuSeconds;

namespace {

constexpr qint64 kHashBytes = qint64(3) << 30;     // 3 GiB
constexpr qint64 kDownloadBytes = qint64(1) << 30; // 1 GiB

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Bytes and seconds of every iteration of each measurement, for the ratios.
std::map<std::string, std::pair<double, double>>& totals()
{
    static std::map<std::string, std::pair<double, double>> values;
    return values;
}

void add(const std::string& name, qint64 bytes, double seconds)
{
    totals()[name].first += bytes;
    totals()[name].second += seconds;
}

void record(benchmark::State& state, const std::string& name, qint64 bytes, double seconds)
{
    state.SetIterationTime(seconds);
    state.SetBytesProcessed(state.bytes_processed() + bytes);
    add(name, bytes, seconds);
}

void runOrFail(benchmark::State& state, const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        state.SkipWithError((program + " failed: " + process.readAllStandardError()).toStdString().c_str());
    }
}

// A 3 GiB sparse file: both hashers read the same bytes.
const QString& sparseFile()
{
    static const QString path = [] {
        const QString p = workDir().filePath(QStringLiteral("sparse.bin"));
        QFile file(p);
        file.open(QIODevice::WriteOnly);
        file.resize(kHashBytes);
        return p;
    }();
    return path;
}

void BM_HashFileSha256(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(models::hashFileSha256(sparseFile()));
        record(state, "hash", kHashBytes, timer.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_HashFileSha256)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_Sha256sum(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        runOrFail(state, QStringLiteral("sha256sum"), {sparseFile()});
        record(state, "sha256sum", kHashBytes, timer.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_Sha256sum)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The loopback server on its own thread, serving a 1 GiB file.
class ServerThread : public QThread {
public:
    explicit ServerThread(QString file) : file_(std::move(file)) {}
    quint16 port = 0;
    QSemaphore ready;

protected:
    void run() override
    {
        testing::RangeHttpServer server;
        server.setRoute("/model.bin", {.filePath = file_});
        port = server.port();
        ready.release();
        exec();
    }

private:
    QString file_;
};

struct DownloadFixture;
DownloadFixture* madeFixture = nullptr;

struct DownloadFixture {
    QString file;
    QString digest;
    std::unique_ptr<ServerThread> server;

    static DownloadFixture& get()
    {
        static DownloadFixture fixture = [] {
            DownloadFixture f;
            f.file = workDir().filePath(QStringLiteral("served.bin"));
            QFile out(f.file);
            out.open(QIODevice::WriteOnly);
            QByteArray block(1 << 20, Qt::Uninitialized);
            quint32 x = 88172645u;
            for (qint64 written = 0; written < kDownloadBytes; written += block.size()) {
                for (char& c : block) {
                    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                    c = static_cast<char>(x);
                }
                out.write(block);
            }
            out.close();
            f.digest = models::hashFileSha256(f.file);
            f.server = std::make_unique<ServerThread>(f.file);
            f.server->start();
            f.server->ready.acquire();
            return f;
        }();
        madeFixture = &fixture;
        return fixture;
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/model.bin").arg(server->port)); }
};

// One preparation of the served file by a fresh manager: transfer, digest check, move into place.
// Records the whole and the part until the manager starts verifying.
void prepareOnce(const DownloadFixture& fixture, core::PreferencesStore& preferences)
{
    models::ModelDescriptor d;
    d.id = QStringLiteral("bench");
    d.fileName = QStringLiteral("bench.bin");
    d.primaryUrl = d.mirrorUrl = fixture.url();
    d.sha256 = fixture.digest;
    d.sizeBytes = kDownloadBytes;
    QTemporaryDir support;
    models::ModelManager::Options options;
    options.catalogue = {};
    options.applicationSupportDirectory = support.path();
    options.resourcesDirectory = support.filePath(QStringLiteral("none"));
    models::ModelManager manager(preferences, options);
    QElapsedTimer timer;
    double transferSeconds = 0;
    QObject::connect(&manager, &models::ModelManager::stateChanged, &manager, [&](const models::ModelState& s) {
        if (s.availability() == models::ModelAvailability::verifying && transferSeconds == 0) {
            transferSeconds = timer.nsecsElapsed() / 1e9;
        }
    });
    const double cpuBefore = processCpuSeconds();
    timer.start();
    testing::await(manager.prepare(d), 600000);
    add("prepare", kDownloadBytes, timer.nsecsElapsed() / 1e9);
    add("prepare_cpu", kDownloadBytes, processCpuSeconds() - cpuBefore);
    add("transfer", kDownloadBytes, transferSeconds);
}

void curlOnce(benchmark::State& state, const DownloadFixture& fixture)
{
    const QString out = workDir().filePath(QStringLiteral("curl.bin"));
    QFile::remove(out);
    QElapsedTimer timer;
    timer.start();
    runOrFail(state, QStringLiteral("curl"),
              {QStringLiteral("-sSf"), QStringLiteral("-o"), out, fixture.url().toString()});
    add("curl", kDownloadBytes, timer.nsecsElapsed() / 1e9);
    // The same transfer followed by its digest: what a preparation does that curl alone does not.
    runOrFail(state, QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha256"), out});
    add("curl_then_digest", kDownloadBytes, timer.nsecsElapsed() / 1e9);
    QFile::remove(out);
}

// The preparation and curl from the same server, alternating (which goes first swaps every
// iteration), so that both see the same load of the machine.
void BM_PrepareModelAgainstCurl(benchmark::State& state)
{
    DownloadFixture& fixture = DownloadFixture::get();
    core::PreferencesStore preferences;
    bool curlFirst = false;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (curlFirst) curlOnce(state, fixture);
        prepareOnce(fixture, preferences);
        if (!curlFirst) curlOnce(state, fixture);
        curlFirst = !curlFirst;
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        state.SetBytesProcessed(state.bytes_processed() + 2 * kDownloadBytes);
    }
}
BENCHMARK(BM_PrepareModelAgainstCurl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);

} // namespace

int main(int argc, char** argv)
{
    qputenv("XDG_CONFIG_HOME", workDir().filePath(QStringLiteral("config")).toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("parlavox-bench"));
    QCoreApplication::setApplicationName(QStringLiteral("parlavox-bench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto rate = [](const std::string& name) {
        const auto& [bytes, seconds] = totals()[name];
        return bytes / seconds;
    };
    const auto ratio = [&](const char* ours, const char* reference) {
        if (!totals().count(ours) || !totals().count(reference)) return;
        std::printf("%s / %s: %.1f MB/s / %.1f MB/s = %.2f\n", ours, reference, rate(ours) / 1e6, rate(reference) / 1e6,
                    rate(ours) / rate(reference));
    };
    ratio("hash", "sha256sum");
    ratio("prepare", "curl");
    ratio("transfer", "curl");
    ratio("prepare", "curl_then_digest");
    if (totals().count("prepare_cpu")) {
        const auto& [bytes, seconds] = totals()["prepare_cpu"];
        std::printf("prepare: %.2f s of processor time per GB, every thread of the process\n", seconds / (bytes / 1e9));
    }
    if (madeFixture) {
        madeFixture->server->quit();
        madeFixture->server->wait();
    }
    return 0;
}
