// The encrypted report database: opening it and loading 2,000 reports with 10 takes each, and
// flushing 100 edited reports. Each benchmark times the product and its reference in the same
// iterations and reports both medians and their ratio (counters product_ms, reference_ms,
// ratio): the two load statements read through a bare connection without building reports,
// and 100 bare report upserts in one transaction.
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

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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
        DatabaseProvider provider(keys, nullptr, directory);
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

// Each iteration times the product, then the reference, on the same file: the report shows
// both medians and their ratio, so that a loaded machine slows both alike.
template<typename Product, typename Reference>
void compare(benchmark::State& state, Product product, Reference reference)
{
    std::vector<double> productMs;
    std::vector<double> referenceMs;
    for (auto _ : state) {
        const double p = product();
        const double r = reference();
        productMs.push_back(p);
        referenceMs.push_back(r);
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
}

// The reference read: the same two statements, every column of every row read into a value.
qsizetype readRowsOnly(Connection& conn)
{
    return conn.query(QStringLiteral("SELECT * FROM reports ORDER BY created_at DESC")).rows.size()
        + conn.query(QStringLiteral("SELECT * FROM transcriptions ORDER BY rowid")).rows.size();
}

// Open and load everything as the dashboard does (the report rows first, then the takes),
// against a bare connection opened with the key that runs the same two statements. Counters:
// first_screen_ms (until the report rows are there) and its ratio to the same reference, and
// statements_ms, the two statements alone on an open connection, with the ratio of the whole
// open and load to it.
void BM_OpenAndLoadAll(benchmark::State& state)
{
    Corpus& c = corpus();
    const QString path = c.directory + QStringLiteral("/parlavox.db");
    std::vector<double> firstScreenMs;
    std::vector<double> statementsMs;
    auto bare = Connection::open(path, /*readOnly=*/true);
    bare->executeScript(QStringLiteral("PRAGMA cipher = 'chacha20'"));
    bare->applyKey(c.keys.key);
    compare(
        state,
        [&] {
            const auto start = Clock::now();
            DatabaseProvider provider(c.keys, nullptr, c.directory);
            ReportRepository repository(provider);
            ReportService service(repository, nullptr, takeAudioStore(repository));
            const auto reports = await(
                service.loadAll([&](const QList<core::ReportPtr>&) { firstScreenMs.push_back(msSince(start)); }));
            const double ms = msSince(start);
            if (reports.size() != kReports || reports.first()->transcriptions.size() != kTakes)
                state.SkipWithError("unexpected corpus");
            await(provider.close());
            return ms;
        },
        [&] {
            const auto start = Clock::now();
            auto conn = Connection::open(path, /*readOnly=*/true);
            conn->executeScript(QStringLiteral("PRAGMA cipher = 'chacha20'"));
            conn->applyKey(c.keys.key);
            benchmark::DoNotOptimize(readRowsOnly(*conn));
            const double ms = msSince(start);
            conn->close();
            const auto statements = Clock::now();
            benchmark::DoNotOptimize(readRowsOnly(*bare));
            statementsMs.push_back(msSince(statements));
            return ms;
        });
    const double first = median(firstScreenMs);
    const double statements = median(statementsMs);
    state.counters["first_screen_ms"] = first;
    state.counters["first_screen_ratio"] = first / state.counters["reference_ms"];
    state.counters["statements_ms"] = statements;
    state.counters["ratio_to_statements"] = state.counters["product_ms"] / statements;
}
BENCHMARK(BM_OpenAndLoadAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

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
            DatabaseProvider provider(c.keys, nullptr, c.directory);
            await(provider.database());
            const double ms = msSince(start);
            await(provider.close());
            return ms;
        },
        [&] {
            const auto start = Clock::now();
            auto conn = Connection::open(path, /*readOnly=*/true);
            conn->executeScript(QStringLiteral("PRAGMA cipher = 'chacha20'"));
            conn->applyKey(c.keys.key);
            conn->query(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            const double ms = msSince(start);
            conn->close();
            return ms;
        });
}
BENCHMARK(BM_OpenOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// Loading on an open database, against the same statements on the same connection.
void BM_LoadAllOnOpenDatabase(benchmark::State& state)
{
    Corpus& c = corpus();
    DatabaseProvider provider(c.keys, nullptr, c.directory);
    ReportRepository repository(provider);
    await(provider.database());
    compare(
        state,
        [&] {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(await(repository.loadAll()));
            return msSince(start);
        },
        [&] {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(await(provider.withDatabase([](Connection& conn) { return readRowsOnly(conn); })));
            return msSince(start);
        });
}
BENCHMARK(BM_LoadAllOnOpenDatabase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// 100 reports edited (titles, and one take each with Arg 1), written by one flush, against 100
// bare report upserts in one transaction on the same connection. With the takes the flush
// writes 200 rows, so a second reference runs the same 200 rows as bare upserts in one
// transaction (counters same_rows_ms and ratio_same_rows), and a third the same edits as bare
// statements, the report upserts and an update of each take's text (counters same_edits_ms and
// ratio_same_edits): what the service adds of its own.
void BM_Flush100EditedReports(benchmark::State& state)
{
    Corpus& c = corpus();
    DatabaseProvider provider(c.keys, nullptr, c.directory);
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
