// The encrypted report database: opening it and loading 2,000 reports with 10 takes each, and
// flushing 100 edited reports. References in the same run: the two load queries read through
// the connection without building reports, and 100 bare upserts in one transaction.
#include "app/core/row_id.h"
#include "app/storage/connection.h"
#include "app/storage/database_key.h"
#include "app/storage/database_provider.h"
#include "app/storage/report_repository.h"
#include "app/storage/report_service.h"
#include "tests/support/async.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace parlavox;
using namespace parlavox::storage;
using parlavox::testing::await;

namespace {

constexpr int kReports = 2000;
constexpr int kTakes = 10;

// The key as the keychain would give it; the benchmark measures the database, not D-Bus.
class FixedKeyStore final : public SecureKeyStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        if (key.isEmpty()) co_return std::nullopt;
        co_return std::optional<QString>(key);
    }
    QCoro::Task<> write(QString, QString value) override
    {
        key = value;
        co_return;
    }
    QString key;
};

QString sentence(int i)
{
    return QStringLiteral("Patient vu ce jour pour contrôle numéro %1, examen clinique sans "
                          "particularité, tension artérielle douze sur huit, poursuite du traitement.")
        .arg(i);
}

// One database of kReports reports with kTakes takes each, built once per process.
struct Corpus {
    QTemporaryDir dir;
    FixedKeyStore keys;
    QString directory = dir.path() + QStringLiteral("/databases");

    Corpus()
    {
        DatabaseProvider provider(keys, nullptr, directory);
        ReportRepository repository(provider);
        await(provider.withDatabase([](Connection& c) {
            c.transaction([&] {
                for (int r = 0; r < kReports; ++r) {
                    core::Report report(core::newRowId(), QStringLiteral("Compte-rendu %1").arg(r),
                        sentence(r), sentence(r), sentence(r), QDateTime::fromMSecsSinceEpoch(r * 1000LL),
                        QDateTime::fromMSecsSinceEpoch(r * 1000LL), QDateTime::fromMSecsSinceEpoch(r * 1000LL));
                    report.errorsAndSuggestions = {{QStringLiteral("orthographe"), QStringLiteral("ok")}};
                    const auto row = upsertStatement(QStringLiteral("reports"), ReportRowMapper::toRow(report));
                    c.execute(row.first, row.second);
                    for (int t = 0; t < kTakes; ++t) {
                        core::Transcription take(sentence(t), sentence(t), std::chrono::seconds(12),
                            {{QStringLiteral("tibia"), QStringLiteral("tibial"), 0.8}},
                            QStringLiteral("whisper-small"), std::nullopt);
                        Row takeRow = TranscriptionRowMapper::toRow(take);
                        takeRow.emplace_back(QStringLiteral("report_id"), report.id);
                        takeRow.emplace_back(QStringLiteral("position"), qint64(t));
                        const auto statement = upsertStatement(QStringLiteral("transcriptions"), takeRow);
                        c.execute(statement.first, statement.second);
                    }
                }
            });
        }));
        await(provider.close());
    }
};

Corpus& corpus()
{
    static Corpus instance;
    return instance;
}

void BM_OpenAndLoadAll(benchmark::State& state)
{
    Corpus& c = corpus();
    for (auto _ : state) {
        DatabaseProvider provider(c.keys, nullptr, c.directory);
        ReportRepository repository(provider);
        const auto reports = await(repository.loadAll());
        if (reports.size() != kReports || reports.first()->transcriptions.size() != kTakes)
            state.SkipWithError("unexpected corpus");
        await(provider.close());
    }
}
BENCHMARK(BM_OpenAndLoadAll)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening alone: key, cipher, the read-only key check and the configuration.
void BM_OpenOnly(benchmark::State& state)
{
    Corpus& c = corpus();
    for (auto _ : state) {
        DatabaseProvider provider(c.keys, nullptr, c.directory);
        await(provider.database());
        await(provider.close());
    }
}
BENCHMARK(BM_OpenOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadAllOnOpenDatabase(benchmark::State& state)
{
    Corpus& c = corpus();
    DatabaseProvider provider(c.keys, nullptr, c.directory);
    ReportRepository repository(provider);
    await(provider.database());
    for (auto _ : state) benchmark::DoNotOptimize(await(repository.loadAll()));
}
BENCHMARK(BM_LoadAllOnOpenDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the same two queries read into values, no reports built.
void BM_ReferenceReadRowsOnly(benchmark::State& state)
{
    Corpus& c = corpus();
    DatabaseProvider provider(c.keys, nullptr, c.directory);
    await(provider.database());
    for (auto _ : state) {
        benchmark::DoNotOptimize(await(provider.withDatabase([](Connection& conn) {
            return conn.query(QStringLiteral("SELECT * FROM reports ORDER BY created_at DESC")).rows.size()
                + conn.query(QStringLiteral("SELECT * FROM transcriptions ORDER BY report_id, position")).rows.size();
        })));
    }
}
BENCHMARK(BM_ReferenceReadRowsOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100 reports edited (title and one take each), written by one flush.
void BM_Flush100EditedReports(benchmark::State& state)
{
    Corpus& c = corpus();
    DatabaseProvider provider(c.keys, nullptr, c.directory);
    ReportRepository repository(provider);
    ReportService service(repository, nullptr, {});
    auto reports = await(repository.loadAll()).mid(0, 100);
    const bool withTakes = state.range(0) != 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (const auto& report : reports) {
            report->title = QStringLiteral("Titre %1").arg(round);
            service.scheduleReportWrite(report);
            if (withTakes) {
                report->transcriptions.first()->content = QStringLiteral("Prise %1").arg(round);
                service.scheduleTranscriptionWrite(report, report->transcriptions.first());
            }
        }
        state.ResumeTiming();
        await(service.flush());
    }
    state.SetLabel(withTakes ? "titles + one take each" : "titles only (one batch)");
}
BENCHMARK(BM_Flush100EditedReports)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: 100 bare report upserts in one transaction on the connection.
void BM_ReferenceUpsert100InOneTransaction(benchmark::State& state)
{
    Corpus& c = corpus();
    DatabaseProvider provider(c.keys, nullptr, c.directory);
    ReportRepository repository(provider);
    auto reports = await(repository.loadAll()).mid(0, 100);
    std::vector<std::pair<QString, QVariantList>> statements;
    for (const auto& report : reports) statements.push_back(upsertStatement(QStringLiteral("reports"), ReportRowMapper::toRow(*report)));
    for (auto _ : state) {
        await(provider.withDatabase([statements](Connection& conn) {
            conn.transaction([&] {
                for (const auto& s : statements) conn.execute(s.first, s.second);
            });
        }));
    }
}
BENCHMARK(BM_ReferenceUpsert100InOneTransaction)->Unit(benchmark::kMillisecond)->UseRealTime();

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
