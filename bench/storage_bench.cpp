// The encrypted report database: opening it and loading 2,000 reports with 10 takes each, and
// flushing 100 edited reports. Each benchmark times the product and its reference in turns in
// the same iterations and reports both medians and their ratio (counters product_ms,
// reference_ms, ratio, ratio_min of the fastest runs, ratio_paired of each turn, and for the
// open and the loads cpu_ratio of their processor time): the loads against the same two
// statements on a bare sqlite3mc connection reading every column into values, the flush
// against 100 bare report upserts in one transaction. Stored times are read as local times of
// the zone of TZ: run with TZ=Europe/Paris for a zone with daylight saving time.
#include "app/core/row_id.h"
#include "app/storage/connection.h"
#include "app/storage/database_key.h"
#include "app/storage/database_provider.h"
#include "app/storage/report_repository.h"
#include "app/storage/report_service.h"
#include "app/storage/store_take_audio.h"
#include "tests/support/fixed_key_store.h"
#include "tests/support/async.h"

#include "bench/bench_reports.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

using namespace parlavox;
using namespace parlavox::storage;
using parlavox::testing::await;

using parlavox::testing::FixedKeyStore;

namespace {

constexpr int kReports = 2000;
constexpr int kTakes = 10;

// One database of kReports reports with kTakes takes each, built once per process.
struct Corpus {
    QTemporaryDir dir;
    FixedKeyStore keys;
    QString directory = dir.path() + QStringLiteral("/databases");

    Corpus()
    {
        DatabaseProvider provider(keys, directory);
        const QList<core::ReportPtr> reports = parlavox::testing::sampleReports(kReports, kTakes);
        await(provider.withDatabase([&reports](Connection& c) { parlavox::testing::writeReports(c, reports); }));
        await(provider.close());
    }
};

Corpus& corpus()
{
    static Corpus instance;
    return instance;
}

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The processor time of the whole process (every thread), in milliseconds.
double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// Each iteration times the product, then the reference, on the same file: the report shows
// both medians and their ratio, so that a loaded machine slows both alike. With `cpu`, where
// each side's call is all it times, their processor time is compared as well (counters
// product_cpu_ms, reference_cpu_ms, cpu_ratio): a machine shared with other work delays the
// wall clock far more than it changes the processor time of the work itself.
template<typename Product, typename Reference>
void compare(benchmark::State& state, Product product, Reference reference, bool cpu = false)
{
    std::vector<double> productMs;
    std::vector<double> referenceMs;
    std::vector<double> ratios;
    std::vector<double> productCpu;
    std::vector<double> referenceCpu;
    for (auto _ : state) {
        const double cpu0 = processCpuMs();
        const double p = product();
        const double cpu1 = processCpuMs();
        const double r = reference();
        productCpu.push_back(cpu1 - cpu0);
        referenceCpu.push_back(processCpuMs() - cpu1);
        productMs.push_back(p);
        referenceMs.push_back(r);
        ratios.push_back(r > 0 ? p / r : 0);
        state.SetIterationTime(p / 1000.0);
    }
    const double p = median(productMs);
    const double r = median(referenceMs);
    state.counters["product_ms"] = p;
    state.counters["reference_ms"] = r;
    state.counters["ratio"] = r > 0 ? p / r : 0;
    // On a busy machine the fastest runs of each show their own cost best.
    const double pMin = *std::min_element(productMs.begin(), productMs.end());
    const double rMin = *std::min_element(referenceMs.begin(), referenceMs.end());
    state.counters["ratio_min"] = rMin > 0 ? pMin / rMin : 0;
    // Each turn's own ratio: the two ran back to back, under nearly the same load.
    state.counters["ratio_paired"] = median(ratios);
    if (cpu) {
        const double pc = median(productCpu);
        const double rc = median(referenceCpu);
        state.counters["product_cpu_ms"] = pc;
        state.counters["reference_cpu_ms"] = rc;
        state.counters["cpu_ratio"] = rc > 0 ? pc / rc : 0;
    }
}

// The reference: bare sqlite3mc statements through its C interface, every column of every
// row read into a value of its own (an integer, a real, a QString or bytes), kept in a list
// that is destroyed inside the timing as the product's reports are.
struct BareRows {
    std::vector<QVariant> cells;
};

void readEveryColumn(sqlite3* db, const char* sql, BareRows& out)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) qFatal("%s", sqlite3_errmsg(db));
    const int count = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < count; ++i) {
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_INTEGER: out.cells.emplace_back(qint64(sqlite3_column_int64(statement, i))); break;
            case SQLITE_FLOAT: out.cells.emplace_back(sqlite3_column_double(statement, i)); break;
            case SQLITE_TEXT:
                out.cells.emplace_back(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)),
                                      sqlite3_column_bytes(statement, i)));
                break;
            case SQLITE_BLOB:
                out.cells.emplace_back(QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, i)),
                                                  sqlite3_column_bytes(statement, i)));
                break;
            default: out.cells.emplace_back(); break;
            }
        }
    }
    sqlite3_finalize(statement);
}

// The two statements of the load, on a bare connection; returns the number of values read.
std::size_t bareRead(sqlite3* db)
{
    BareRows rows;
    readEveryColumn(db, "SELECT * FROM reports ORDER BY created_at DESC", rows);
    readEveryColumn(db, "SELECT * FROM transcriptions ORDER BY rowid", rows);
    return rows.cells.size();
}

// A bare connection: open, cipher and key, nothing else.
sqlite3* bareOpen(const QString& path, const QString& key)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(path));
    const QByteArray keying = "PRAGMA key = '" + key.toLatin1() + "'";
    if (sqlite3_exec(db, "PRAGMA cipher = 'chacha20'", nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(db, keying.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("%s", sqlite3_errmsg(db));
    return db;
}

// Open and load everything as the application's start does (the report rows first, then the
// takes), the reports then destroyed, against a bare connection opened with the key that runs
// the same two statements and destroys what it read. Counter first_screen_ms: until the
// report rows are there.
void BM_OpenAndLoadAll(benchmark::State& state)
{
    Corpus& c = corpus();
    const QString path = c.directory + QStringLiteral("/parlavox.db");
    std::vector<double> firstScreenMs;
    compare(
        state,
        [&] {
            const auto start = Clock::now();
            {
                DatabaseProvider provider(c.keys, c.directory);
                ReportRepository repository(provider);
                ReportService service(repository, nullptr, takeAudioStore(repository));
                const auto reports = await(
                    service.loadAll([&](const QList<core::ReportPtr>&) { firstScreenMs.push_back(msSince(start)); }));
                if (reports.size() != kReports || reports.first()->transcriptions.size() != kTakes)
                    qFatal("unexpected corpus");
                await(provider.close());
            }
            return msSince(start);
        },
        [&] {
            const auto start = Clock::now();
            sqlite3* db = bareOpen(path, c.keys.key);
            benchmark::DoNotOptimize(bareRead(db));
            sqlite3_close_v2(db);
            return msSince(start);
        },
        /*cpu=*/true);
    const double first = median(firstScreenMs);
    state.counters["first_screen_ms"] = first;
    state.counters["first_screen_ratio"] = first / state.counters["reference_ms"];
}
BENCHMARK(BM_OpenAndLoadAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

// Opening alone: key, cipher, the key check and the configuration, against the bare open and
// the first read.
void BM_OpenOnly(benchmark::State& state)
{
    Corpus& c = corpus();
    const QString path = c.directory + QStringLiteral("/parlavox.db");
    compare(
        state,
        [&] {
            const auto start = Clock::now();
            {
                DatabaseProvider provider(c.keys, c.directory);
                await(provider.database());
                await(provider.close());
            }
            return msSince(start);
        },
        [&] {
            const auto start = Clock::now();
            sqlite3* db = bareOpen(path, c.keys.key);
            if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
                qFatal("%s", sqlite3_errmsg(db));
            sqlite3_close_v2(db);
            return msSince(start);
        },
        /*cpu=*/true);
}
BENCHMARK(BM_OpenOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

// Loading on an open database (the reports destroyed after), against the same statements on
// a bare connection kept open as well.
void BM_LoadAllOnOpenDatabase(benchmark::State& state)
{
    Corpus& c = corpus();
    DatabaseProvider provider(c.keys, c.directory);
    ReportRepository repository(provider);
    await(provider.database());
    sqlite3* db = bareOpen(c.directory + QStringLiteral("/parlavox.db"), c.keys.key);
    compare(
        state,
        [&] {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(await(repository.loadAll()).size());
            return msSince(start);
        },
        [&] {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(bareRead(db));
            return msSince(start);
        },
        /*cpu=*/true);
    sqlite3_close_v2(db);
}
BENCHMARK(BM_LoadAllOnOpenDatabase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

// 100 reports edited (titles, and one take each with Arg 1), written by one flush, against 100
// bare report upserts in one transaction on the same connection. With the takes the flush
// writes 200 rows, so a second reference runs the same 200 rows as bare upserts in one
// transaction (counters same_rows_ms and ratio_same_rows), and a third the same edits as bare
// statements, the report upserts and an update of each take's text (counters same_edits_ms and
// ratio_same_edits): what the service adds of its own.
void BM_Flush100EditedReports(benchmark::State& state)
{
    Corpus& c = corpus();
    DatabaseProvider provider(c.keys, c.directory);
    ReportRepository repository(provider);
    ReportService service(repository, nullptr, takeAudioStore(repository));
    auto reports = await(repository.loadAll()).mid(0, 100);
    std::vector<std::pair<QString, QVariantList>> statements;
    for (const auto& report : reports)
        statements.push_back(upsertStatement(QStringLiteral("reports"), ReportRowMapper::toRow(*report)));
    const bool withTakes = state.range(0) != 0;
    std::vector<std::pair<QString, QVariantList>> sameRows = statements;
    if (withTakes) {
        for (const auto& report : reports) {
            sameRows.push_back(upsertStatement(QStringLiteral("transcriptions"),
                                               ReportRepository::takeRow(*report, *report->transcriptions.first())));
        }
    }
    std::vector<std::pair<QString, QVariantList>> sameEdits = statements;
    if (withTakes) {
        for (const auto& report : reports) {
            sameEdits.push_back({QStringLiteral("UPDATE transcriptions SET content = ? WHERE id = ?"),
                                 {QStringLiteral("Prise"), report->transcriptions.first()->id}});
        }
    }
    const auto bareTransaction = [&provider](const std::vector<std::pair<QString, QVariantList>>& rows) {
        const auto start = Clock::now();
        await(provider.withDatabase([&rows](Connection& conn) {
            conn.transaction([&] {
                for (const auto& s : rows) conn.execute(s.first, s.second);
            });
        }));
        return msSince(start);
    };
    std::vector<double> sameRowsMs;
    std::vector<double> sameEditsMs;
    int round = 0;
    compare(
        state,
        [&] {
            ++round;
            for (const auto& report : reports) {
                report->title = QStringLiteral("Titre %1").arg(round);
                service.scheduleReportWrite(report);
                if (withTakes) {
                    report->transcriptions.first()->content = QStringLiteral("Prise %1").arg(round);
                    service.scheduleTranscriptionWrite(report, report->transcriptions.first());
                }
            }
            const auto start = Clock::now();
            await(service.flush());
            return msSince(start);
        },
        [&] {
            const double upserts = bareTransaction(statements);
            sameRowsMs.push_back(bareTransaction(sameRows));
            sameEditsMs.push_back(bareTransaction(sameEdits));
            return upserts;
        });
    const double same = median(sameRowsMs);
    state.counters["same_rows_ms"] = same;
    state.counters["ratio_same_rows"] = same > 0 ? state.counters["product_ms"] / same : 0;
    const double edits = median(sameEditsMs);
    state.counters["same_edits_ms"] = edits;
    state.counters["ratio_same_edits"] = edits > 0 ? state.counters["product_ms"] / edits : 0;
    state.SetLabel(withTakes ? "titles + one take each" : "titles only");
}
BENCHMARK(BM_Flush100EditedReports)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
