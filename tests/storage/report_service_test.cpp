#include "storage_test_support.h"

#include "app/application/app_state.h"
#include "app/core/console.h"
#include "app/core/row_id.h"
#include "app/storage/data_retention.h"
#include "app/storage/database_error.h"
#include "app/storage/report_service.h"

#include <QDateTime>
#include <QTest>

using namespace parlavox;
using namespace parlavox::storage;
using namespace parlavox::storage::testing;
using core::Report;
using core::ReportPtr;
using core::Transcription;
using core::TranscriptionPtr;
using parlavox::testing::await;
using parlavox::testing::waitUntil;

namespace {

ReportPtr makeReport(const QString& title)
{
    return Report::newReport(title);
}

TranscriptionPtr addTake(const ReportPtr& report, const QString& text)
{
    auto take = std::make_shared<Transcription>(text, text, std::nullopt,
        QList<core::LexiconCorrection>{}, std::nullopt, std::nullopt);
    report->addTranscription(take);
    return take;
}

struct ServiceFixture : ProviderFixture {
    ReportRepository repository{*provider};
    ReportService service{repository, &notices,
        [this](QString, ReportPtr report, TranscriptionPtr take) {
            return repository.saveTranscription(QByteArray("audio"), report, take);
        }};

    QList<ReportPtr> stored() { return await(repository.loadAll()); }
    QString storedTitle(const QString& id)
    {
        for (const auto& r : stored()) {
            if (r->id == id) return r->title;
        }
        return QStringLiteral("<absent>");
    }
    // A real SQL failure for rows carrying the text "boom", until allowed again.
    void refuse(const QString& table, const QString& column)
    {
        const QString sql = QStringLiteral(
            "CREATE TEMP TRIGGER refuse_%1_u BEFORE UPDATE ON %1 WHEN NEW.%2 = 'boom' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END; "
            "CREATE TEMP TRIGGER refuse_%1_i BEFORE INSERT ON %1 WHEN NEW.%2 = 'boom' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;").arg(table, column);
        await(provider->withDatabase([sql](Connection& c) { c.executeScript(sql); }));
    }
    void allow(const QString& table)
    {
        const QString sql = QStringLiteral("DROP TRIGGER refuse_%1_u; DROP TRIGGER refuse_%1_i;").arg(table);
        await(provider->withDatabase([sql](Connection& c) { c.executeScript(sql); }));
    }
    int failureNotices() const
    {
        int n = 0;
        for (const auto& notice : notices.notices()) n += notice.titleKey == ReportService::failureTitleKey;
        return n;
    }
};

} // namespace

TEST(ReportService, EditsAreWrittenOnceTheTypingPauses)
{
    ServiceFixture f;
    auto report = makeReport(QStringLiteral("v0"));
    await(f.service.create(report));
    auto take = addTake(report, QStringLiteral("t"));
    await(f.service.saveTranscriptionText(report, take));
    for (int i = 1; i <= 10; ++i) {
        report->title = QStringLiteral("v%1").arg(i);
        take->content = QStringLiteral("c%1").arg(i);
        f.service.scheduleReportWrite(report);
        f.service.scheduleTranscriptionWrite(report, take);
        QTest::qWait(100);
        // Nothing reached the database while edits keep coming.
        EXPECT_EQ(f.storedTitle(report->id), QStringLiteral("v0"));
    }
    ASSERT_TRUE(waitUntil([&] { return f.storedTitle(report->id) == QStringLiteral("v10"); }));
    EXPECT_EQ(f.stored().first()->transcriptions.first()->content, QStringLiteral("c10"));
    EXPECT_EQ(f.service.pendingWriteCount(), 0);
}

TEST(ReportService, DirectWriteCancelsTheDebouncedOne)
{
    ServiceFixture f;
    auto report = makeReport(QStringLiteral("a"));
    await(f.service.create(report));
    report->title = QStringLiteral("b");
    f.service.scheduleReportWrite(report);
    report->llmContent = QStringLiteral("laid out");
    await(f.service.save(report));
    EXPECT_EQ(f.service.pendingWriteCount(), 0);
    EXPECT_EQ(f.storedTitle(report->id), QStringLiteral("b"));
}

TEST(ReportService, FailedWritesStayPendingWithOneNotice)
{
    ServiceFixture f;
    auto report = makeReport(QStringLiteral("ok"));
    await(f.service.create(report));
    auto take = addTake(report, QStringLiteral("t"));
    await(f.service.saveTranscriptionText(report, take));
    f.refuse(QStringLiteral("reports"), QStringLiteral("title"));
    f.refuse(QStringLiteral("transcriptions"), QStringLiteral("content"));

    report->title = QStringLiteral("boom");
    take->content = QStringLiteral("boom");
    f.service.scheduleReportWrite(report);
    f.service.scheduleTranscriptionWrite(report, take);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        LogCapture log;
        await(f.service.flush());
        EXPECT_EQ(f.service.pendingWriteCount(), 2);
        EXPECT_TRUE(f.service.isFailing());
        EXPECT_EQ(f.failureNotices(), 1);
        // Each failure is logged with its operation's name, the error and a stack trace.
        for (const char* name : {"flushTranscription", "flush"}) {
            EXPECT_TRUE(log.text().contains(QStringLiteral("Report persistence failed during %1: refused\n#0 ")
                .arg(QLatin1String(name)))) << name;
        }
    }
    // A direct write that fails is kept as well.
    auto other = makeReport(QStringLiteral("boom"));
    await(f.service.create(other));
    EXPECT_EQ(f.service.pendingWriteCount(), 3);

    f.allow(QStringLiteral("reports"));
    f.allow(QStringLiteral("transcriptions"));
    await(f.service.flush());
    EXPECT_EQ(f.service.pendingWriteCount(), 0);
    EXPECT_FALSE(f.service.isFailing());
    EXPECT_EQ(f.storedTitle(report->id), QStringLiteral("boom"));
    EXPECT_EQ(f.storedTitle(other->id), QStringLiteral("boom"));
    EXPECT_EQ(f.failureNotices(), 1);
}

TEST(ReportService, WritesOfDeletedReportsAreDropped)
{
    ServiceFixture f;
    auto report = makeReport(QStringLiteral("r"));
    await(f.service.create(report));
    auto take = addTake(report, QStringLiteral("t"));
    await(f.service.saveTranscription(QStringLiteral("take.wav"), report, take));

    // A pending edit, then the delete: the edit is dropped.
    take->content = QStringLiteral("edited");
    f.service.scheduleTranscriptionWrite(report, take);
    f.service.scheduleReportWrite(report);
    await(f.service.deleteReport(report->id));
    EXPECT_EQ(f.service.pendingWriteCount(), 0);
    await(f.service.flush());
    EXPECT_TRUE(f.stored().isEmpty());

    // Late writes by a job that still holds the report do not bring it back.
    await(f.service.save(report));
    await(f.service.saveTranscriptionText(report, take));
    await(f.service.saveTranscription(QStringLiteral("take.wav"), report, take));
    f.service.scheduleReportWrite(report);
    await(f.service.flush());
    EXPECT_TRUE(f.stored().isEmpty());
    await(f.provider->withDatabase([](Connection& c) {
        EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM transcriptions")), 0);
        EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM recordings")), 0);
    }));

    // A deleted take's late text write does not bring the take back either.
    auto kept = makeReport(QStringLiteral("kept"));
    await(f.service.create(kept));
    auto gone = addTake(kept, QStringLiteral("gone"));
    await(f.service.saveTranscriptionText(kept, gone));
    kept->removeTranscription(gone);
    await(f.service.deleteTranscription(kept, gone->id));
    await(f.service.saveTranscriptionText(kept, gone));
    EXPECT_TRUE(f.stored().first()->transcriptions.isEmpty());
}

TEST(ReportService, DeleteEverythingDropsEarlierEdits)
{
    ServiceFixture f;
    auto report = makeReport(QStringLiteral("r"));
    await(f.service.create(report));
    report->title = QStringLiteral("edited");
    f.service.scheduleReportWrite(report);
    await(f.service.deleteEverything());
    await(f.service.flush());
    EXPECT_TRUE(f.stored().isEmpty());
}

TEST(ReportService, FlushWithNothingPendingTouchesNoDatabase)
{
    ProviderFixture f;
    FailingKeyStore failing;
    auto provider = f.makeProvider(failing);
    ReportRepository repository(*provider);
    ReportService service(repository, &f.notices, {});
    await(service.flush());
    EXPECT_EQ(failing.reads, 0);
    EXPECT_TRUE(f.notices.notices().isEmpty());
}

TEST(ReportService, UnreadableDatabaseLoadsNothingAndSaysWhy)
{
    ProviderFixture f;
    FailingKeyStore failing;
    auto provider = f.makeProvider(failing);
    ReportRepository repository(*provider);
    ReportService service(repository, &f.notices, {});
    LogCapture log;
    EXPECT_TRUE(await(service.loadAll()).isEmpty());
    EXPECT_TRUE(log.text().contains(QStringLiteral("Could not load stored reports: ")));
    EXPECT_TRUE(log.text().contains(QStringLiteral("\n#0 ")));
    ASSERT_EQ(f.notices.notices().size(), 1);
    EXPECT_EQ(f.notices.notices().first().titleKey, ReportService::loadFailureTitleKey);
    EXPECT_EQ(f.notices.notices().first().description, database_error::keychainUnavailable);
}

namespace {

struct RetentionFixture : ServiceFixture {
    application::AppState state;
    int playbackReleased = 0;
    int audioCleared = 0;
    DataRetention retention{*provider, service,
        [this]() -> std::optional<bool> {
            const auto& config = state.appConfig().value();
            return config ? std::optional(config->keepDataOnClose) : std::nullopt;
        },
        [this]() -> QCoro::Task<> {
            ++playbackReleased;
            co_return;
        },
        [this] { ++audioCleared; }};

    void keepData(bool keep)
    {
        application::AppConfig config;
        config.keepDataOnClose = keep;
        state.setAppConfig(application::ConfigState().loaded(config));
    }
};

} // namespace

TEST(DataRetention, KeepWritesPendingEditsAndCloses)
{
    for (const bool configured : {false, true}) {
        SCOPED_TRACE(configured ? "keepDataOnClose true" : "no configuration loaded");
        RetentionFixture f;
        if (configured) f.keepData(true);
        auto report = makeReport(QStringLiteral("v1"));
        await(f.service.create(report));
        report->title = QStringLiteral("typed just before closing");
        f.service.scheduleReportWrite(report);
        await(f.retention.applyOnClose());
        EXPECT_FALSE(f.provider->hasConnection());
        EXPECT_EQ(f.playbackReleased, 1);
        EXPECT_EQ(f.audioCleared, 0);
        EXPECT_EQ(f.storedTitle(report->id), QStringLiteral("typed just before closing"));
    }
}

TEST(DataRetention, EraseDeletesTheFilesAndTheAudioCache)
{
    RetentionFixture f;
    f.keepData(false);
    auto report = makeReport(QStringLiteral("v1"));
    await(f.service.create(report));
    report->title = QStringLiteral("not written");
    f.service.scheduleReportWrite(report);
    LogCapture log;
    await(f.retention.applyOnClose());
    for (const QString& file : f.provider->databaseFiles()) EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(f.audioCleared, 1);
    EXPECT_TRUE(log.text().contains(QStringLiteral("Deleted 1 database file(s) at close.")));
    EXPECT_FALSE(log.text().contains(QStringLiteral("falling back")));

    // Nothing left to delete: nothing logged, no fallback.
    LogCapture again;
    await(f.retention.deleteDatabaseFiles());
    EXPECT_FALSE(again.text().contains(QStringLiteral("Deleted")));
    EXPECT_FALSE(again.text().contains(QStringLiteral("falling back")));
}

TEST(DataRetention, UnsavedEditsAtCloseAreReported)
{
    RetentionFixture f;
    auto report = makeReport(QStringLiteral("v1"));
    await(f.service.create(report));
    f.refuse(QStringLiteral("reports"), QStringLiteral("title"));
    report->title = QStringLiteral("boom");
    f.service.scheduleReportWrite(report);
    QStringList printed;
    auto previous = core::setPrintHook([&](const QString& line) { printed.append(line); });
    await(f.retention.applyOnClose());
    core::setPrintHook(previous);
    EXPECT_TRUE(printed.contains(QStringLiteral("1 report edit(s) could not be saved before closing.")));
    EXPECT_EQ(f.failureNotices(), 1);
    EXPECT_FALSE(f.provider->hasConnection());
}
