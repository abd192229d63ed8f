/*
 * Checks when edits reach the database and what happens to them when a write fails, a report is
 * deleted or the application closes. Edits are scheduled on the ReportService, which holds them
 * until its debounce timer runs, a flush is awaited or a direct write overtakes them; failed
 * writes stay pending for a later attempt. DataRetention sits on top and, at close, either flushes
 * and closes or erases the database files for good. Tests drive the timer by hand and provoke real
 * SQL errors with temporary triggers, so a failure passes through the same path as in use.
 */
#include "storage_test_support.h"

#include "app/application/app_state.h"
#include "app/core/console.h"
#include "app/core/row_id.h"
#include "app/storage/data_retention.h"
#include "app/storage/database_error.h"
#include "app/storage/report_service.h"
#include "app/storage/store_take_audio.h"
#include "app/audio/audio_cache_directory.h"
#include "app/audio/wav_format.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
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

// Only changes memory; the test decides which service call writes the take. The returned pointer
// is the one held by the report, so a later edit through it is seen by whatever writes the
// report's takes.
TranscriptionPtr addTake(const ReportPtr& report, const QString& text)
{
    auto take = std::make_shared<Transcription>(text, text, std::nullopt, QList<core::LexiconCorrection>{},
                                                std::nullopt, std::nullopt);
    report->addTranscription(take);
    return take;
}

// A short WAV staged in the audio cache folder, as a recording leaves it.
QString stageTake(const QString& name, const QByteArray& samples = QByteArray(3200, '\x01'))
{
    // The folder matters: the service deletes a file after storing it only if it lies in the audio
    // cache folder, and a test below places one elsewhere to show the difference.
    const QString path = audio::audioCacheDirectory() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    // The header is built from the actual number of sample bytes, so it matches data of another
    // length too. The file is closed when the function returns, so the caller reads complete
    // contents.
    file.write(audio::buildWavHeader(1, samples.size(), 16000) + samples);
    return path;
}

// Member order is part of the setup: the service refers to the repository and receives the timer,
// and the signal connection needs both the service and the counter, so each is declared after what
// it uses.
struct ServiceFixture : ProviderFixture {
    ReportRepository repository{*provider};
    // The service owns this timer through the unique_ptr made from it on the next line. The plain
    // pointer stays here to fire and inspect it, is valid as long as the service keeps the timer,
    // and must not be deleted.
    ManualDebounceTimer* timer = new ManualDebounceTimer;
    ReportService service{repository, &notices, takeAudioStore(repository), std::unique_ptr<DebounceTimer>(timer)};

    QList<ReportPtr> stored() { return await(repository.loadAll()); }
    QString storedTitle(const QString& id)
    {
        for (const auto& r : stored()) {
            if (r->id == id) return r->title;
        }
        // A marker instead of an empty string, so that a missing row cannot be mistaken for a
        // report with an empty title.
        return QStringLiteral("<absent>");
    }
    // A real SQL failure for rows carrying the text "boom", until allowed again.
    void refuse(const QString& table, const QString& column)
    {
        // For "reports" and "title" this creates refuse_reports_u and refuse_reports_i. Both are
        // needed because an upsert may insert a new row or update an existing one. The triggers
        // are temporary, so they vanish when the provider's connection closes.
        const QString sql = QStringLiteral("CREATE TEMP TRIGGER refuse_%1_u BEFORE UPDATE ON %1 WHEN NEW.%2 = 'boom' "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END; "
                                           "CREATE TEMP TRIGGER refuse_%1_i BEFORE INSERT ON %1 WHEN NEW.%2 = 'boom' "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                                .arg(table, column);
        await(provider->withDatabase([sql](Connection& c) { c.executeScript(sql); }));
    }
    void allow(const QString& table)
    {
        // The names must match those made by refuse. DROP TRIGGER without IF EXISTS fails on an
        // unknown name, so this may only follow a refuse on the same table.
        const QString sql = QStringLiteral("DROP TRIGGER refuse_%1_u; DROP TRIGGER refuse_%1_i;").arg(table);
        await(provider->withDatabase([sql](Connection& c) { c.executeScript(sql); }));
    }
    std::optional<QByteArray> storedAudio(const QString& takeId)
    {
        return await(repository.readRecordingAudio(takeId));
    }
    // How often the service told that its writes fail, or that they work again.
    int failureChanges = 0;
    // Counts signals, not failed writes: several failures in a row are expected to raise the
    // counter once, and the recovery once more.
    QMetaObject::Connection countingChanges = QObject::connect(&service, &ReportService::writeFailureChanged,
                                                               [this] { ++failureChanges; });
};

} // namespace

TEST(ReportService, EditsAreWrittenOnceTheTypingPauses)
{
    ServiceFixture f;
    auto report = makeReport(QStringLiteral("v0"));
    await(f.service.create(report));
    auto take = addTake(report, QStringLiteral("t"));
    // Direct saves do not touch the timer. Its restart count is therefore still 0 when the loop
    // begins.
    await(f.service.saveTranscriptionText(report, take));
    for (int i = 1; i <= 10; ++i) {
        report->title = QStringLiteral("v%1").arg(i);
        take->content = QStringLiteral("c%1").arg(i);
        f.service.scheduleReportWrite(report);
        f.service.scheduleTranscriptionWrite(report, take);
        // Every edit pushes the write back; nothing reached the database yet.
        EXPECT_TRUE(f.timer->isActive());
        // Each turn schedules two writes, one for the report and one for the take, so the count is
        // 2 after the first turn and 20 after the tenth.
        EXPECT_EQ(f.timer->restarts, 2 * i);
        EXPECT_EQ(f.storedTitle(report->id), QStringLiteral("v0"));
    }
    f.timer->fire();
    // Firing the timer starts the flush without waiting for it, so the test polls until the last
    // title shows. The ten edits end in one write with the latest values, as the service reads the
    // shared objects when it writes, not when it is asked to.
    ASSERT_TRUE(waitUntil([&] { return f.storedTitle(report->id) == QStringLiteral("v10"); }));
    EXPECT_EQ(f.stored().first()->transcriptions.first()->content, QStringLiteral("c10"));
    EXPECT_EQ(f.service.pendingWriteCount(), 0);
}

// The one test of the real timer; the service tests replace it with a manual one, so they need not
// wait for real time to pass.
TEST(QtDebounceTimer, RunsOnceAfterTheRestartsPause)
{
    QtDebounceTimer timer(std::chrono::milliseconds(60));
    int runs = 0;
    QElapsedTimer sinceLast;
    qint64 elapsedAtRun = -1;
    timer.setAction([&] {
        ++runs;
        elapsedAtRun = sinceLast.elapsed();
    });
    for (int i = 0; i < 5; ++i) {
        timer.restart();
        // Measured from the latest restart. If an earlier restart still counted, the action would
        // run too soon and the elapsed time would fall short.
        sinceLast.start();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitUntil([&] { return runs > 0; }));
    EXPECT_EQ(runs, 1);
    // The pause is 60 ms; the 10 ms of margin allow for a timer that fires slightly early and for
    // the clock being started just after it.
    EXPECT_GE(elapsedAtRun, 50);
    EXPECT_FALSE(timer.isActive());
    timer.restart();
    timer.cancel();
    EXPECT_FALSE(timer.isActive());
}

// Both changes are made on the same report object, so the direct save writes the scheduled title
// together with the new text. The pending entry is then redundant and must be gone, or the timer
// would write the report again.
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

// Follows two kinds of writes through repeated failure and recovery. What must hold is that
// nothing is lost, each attempt is logged, and the outside is told only when the state changes.
TEST(ReportService, FailedWritesStayPendingAndAreToldOnce)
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
        // A fresh capture for each attempt, so the second round cannot pass on the messages of the
        // first.
        LogCapture log;
        await(f.service.flush());
        EXPECT_EQ(f.service.pendingWriteCount(), 2);
        EXPECT_TRUE(f.service.isFailing());
        EXPECT_EQ(f.service.writeFailure(), ReportService::failureDescriptionKey);
        // Still 1 in the second round: the service was already failing, so another failure changes
        // nothing and sends no signal.
        EXPECT_EQ(f.failureChanges, 1);
        // Each failure is logged with its operation's name, the error and a stack trace.
        for (const char* name : {"flushTranscription", "flush"}) {
            EXPECT_TRUE(log.text().contains(
                QStringLiteral("Report persistence failed during %1: refused\n#0 ").arg(QLatin1String(name))))
                << name;
        }
    }
    // A direct write that fails is kept as well.
    auto other = makeReport(QStringLiteral("boom"));
    // The report is new, so here the insert trigger refuses it. The failure does not reach the
    // caller as an exception; it shows as a third pending write next to the report and the take
    // from before.
    await(f.service.create(other));
    EXPECT_EQ(f.service.pendingWriteCount(), 3);

    f.allow(QStringLiteral("reports"));
    f.allow(QStringLiteral("transcriptions"));
    await(f.service.flush());
    EXPECT_EQ(f.service.pendingWriteCount(), 0);
    EXPECT_FALSE(f.service.isFailing());
    // The title is still "boom": the text was never at fault, and with the triggers gone the kept
    // writes go through unchanged.
    EXPECT_EQ(f.storedTitle(report->id), QStringLiteral("boom"));
    EXPECT_EQ(f.storedTitle(other->id), QStringLiteral("boom"));
    EXPECT_EQ(f.service.writeFailure(), std::nullopt);
    EXPECT_EQ(f.failureChanges, 2) << "told once more: the writes work again";
}

TEST(ReportService, WritesOfDeletedReportsAreDropped)
{
    ServiceFixture f;
    auto report = makeReport(QStringLiteral("r"));
    await(f.service.create(report));
    auto take = addTake(report, QStringLiteral("t"));
    // No such file is staged here. The take is saved all the same, since this test is about rows
    // and not about audio.
    await(f.service.saveTranscription(QStringLiteral("take.wav"), report, take));

    // A pending edit, then the delete: the edit is dropped.
    take->content = QStringLiteral("edited");
    f.service.scheduleTranscriptionWrite(report, take);
    f.service.scheduleReportWrite(report);
    // The delete itself clears both pending entries. The flush after it proves that they are not
    // waiting somewhere else.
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
    // The tables are counted directly because a take or recording left without its report would
    // not show in the list of loaded reports.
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
    // The report still exists, so the write has to be refused for this one take; a check on the
    // report alone would let it through and bring the take back.
    await(f.service.saveTranscriptionText(kept, gone));
    EXPECT_TRUE(f.stored().first()->transcriptions.isEmpty());
}

// The edit is scheduled before the erase and the flush comes after it. A pending entry that
// survived would insert the report into the emptied table.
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
    // Opening the database needs the key, so a provider on this key store counts each attempt to
    // open in "reads". Zero reads after the flush means that the database was not opened at all.
    auto provider = f.makeProvider(failing);
    ReportRepository repository(*provider);
    ReportService service(repository, &f.notices, takeAudioStore(repository));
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
    ReportService service(repository, &f.notices, takeAudioStore(repository));
    LogCapture log;
    // A failed load returns an empty list and does not throw. An empty result alone therefore does
    // not mean that nothing is stored; the notice and the log entry make the difference.
    EXPECT_TRUE(await(service.loadAll()).isEmpty());
    EXPECT_TRUE(log.text().contains(QStringLiteral("Could not load stored reports: ")));
    EXPECT_TRUE(log.text().contains(QStringLiteral("\n#0 ")));
    ASSERT_EQ(f.notices.notices().size(), 1);
    EXPECT_EQ(f.notices.notices().first().titleKey, ReportService::loadFailureTitleKey);
    EXPECT_EQ(f.notices.notices().first().description, database_error::keychainUnavailable);
}

namespace {

// Adds the close procedure to the service fixture. The playback and cache callbacks only count
// their calls, so a test can tell which steps ran without any real player or folder.
struct RetentionFixture : ServiceFixture {
    application::AppState state;
    int playbackReleased = 0;
    int audioCleared = 0;
    DataRetention retention{*provider, service,
                            [this]() -> std::optional<bool> {
                                const auto& config = state.appConfig().value();
                                // There are three answers, not two: keep, erase, and "not known"
                                // while no configuration is loaded. The last one must not be
                                // turned into false, because false erases the data.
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

// Data is kept both when the setting says so and when no configuration was loaded, so a start that
// never got that far cannot lead to an erase.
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
        // The timer is never fired here. The close has to write the pending edit itself, and
        // before it gives up the connection.
        await(f.retention.applyOnClose());
        EXPECT_FALSE(f.provider->hasConnection());
        EXPECT_EQ(f.playbackReleased, 1);
        EXPECT_EQ(f.audioCleared, 0);
        // This read opens the database again, which works because a close that keeps the data only
        // ends the connection. After an erase the provider refuses to open.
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
    // The list covers the main file and its companions; none of them may be left, as the
    // companions can hold data too.
    for (const QString& file : f.provider->databaseFiles()) EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(f.audioCleared, 1);
    EXPECT_TRUE(log.text().contains(QStringLiteral("Deleted 1 database file(s) at close.")));
    EXPECT_FALSE(log.text().contains(QStringLiteral("falling back")));

    // A copy set aside earlier (the key did not open it) holds dictated data too.
    const QString aside = f.directory() + QStringLiteral("/parlavox.unreadable-20260101-120000.db");
    // The copy and its -wal companion are empty files; only their names matter, as the deletion
    // finds them by name.
    for (const QString& file : {aside, aside + QStringLiteral("-wal")}) {
        QFile copy(file);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    }
    await(f.retention.deleteDatabaseFiles());
    // The whole folder must be empty, which also covers files that databaseFiles() might not list.
    EXPECT_EQ(QDir(f.directory()).entryList(QDir::Files), QStringList());

    // Nothing left to delete: nothing logged, no fallback.
    LogCapture again;
    await(f.retention.deleteDatabaseFiles());
    EXPECT_FALSE(again.text().contains(QStringLiteral("Deleted")));
    EXPECT_FALSE(again.text().contains(QStringLiteral("falling back")));
}

// After an erase nothing comes back: not the edits pending at close, not a write-behind flush
// already running, not an edit made afterwards once its interval has passed.
TEST(DataRetention, AnEraseSticksAfterTheDebounceInterval)
{
    for (const bool flushRunning : {false, true}) {
        SCOPED_TRACE(flushRunning ? "write-behind flush running at close" : "edits pending at close");
        RetentionFixture f;
        f.keepData(false);
        auto report = makeReport(QStringLiteral("r"));
        await(f.service.create(report));
        QList<TranscriptionPtr> takes;
        for (int i = 0; i < 3; ++i) {
            takes.append(addTake(report, QStringLiteral("t%1").arg(i)));
            await(f.service.saveTranscriptionText(report, takes.last()));
        }
        for (const auto& take : takes) {
            take->content = QStringLiteral("typed before closing");
            f.service.scheduleTranscriptionWrite(report, take);
        }
        report->title = QStringLiteral("typed before closing");
        f.service.scheduleReportWrite(report);
        // Not awaited, so the close meets a flush that has begun with three takes and a report to
        // write. In the other case the edits are still waiting and have to be dropped.
        if (flushRunning) f.timer->fire();
        await(f.retention.applyOnClose());

        // The editor is still there for a moment: one more edit, then its interval passes.
        report->title = QStringLiteral("typed after closing");
        f.service.scheduleReportWrite(report);
        f.timer->fire();
        await(f.service.flush());
        // The late edit is tried in three ways: through the timer, a flush and a direct save. None
        // may throw, create a file or leave the edit pending.
        await(f.service.save(report));
        EXPECT_EQ(QDir(f.directory()).entryList(QDir::Files), QStringList());
        EXPECT_EQ(f.service.pendingWriteCount(), 0);
        // After an erase the provider is retired for good and refuses with a logic_error. The
        // folder is checked once more afterwards, as the refused call must not have created a file
        // on its way.
        EXPECT_THROW(await(f.provider->database()), std::logic_error);
        EXPECT_EQ(QDir(f.directory()).entryList(QDir::Files), QStringList());
    }
}

namespace {

// Takes the task by value, so the coroutine keeps it alive until it ends. The counter rises only
// if the task finishes without an exception, so a request that throws shows up as a count that
// never reaches the expected number. The counter must outlive the coroutine.
template<typename T>
QCoro::Task<> countWhenDone(QCoro::Task<T> task, int* done)
{
    co_await task;
    ++*done;
}

} // namespace

// Reads of take audio, deletions and loads asked for while the erase at close runs (the
// editor and the take list are still there for a moment) never bring a database back: not
// those whose open is under way when the erase begins, not those that come during its steps.
TEST(DataRetention, RequestsRacingTheEraseLeaveNoDatabase)
{
    // One folder and one key store serve all 100 trials, while each trial gets its own provider. A
    // file left behind by one trial would therefore fail the check at its end and not be hidden by
    // a new folder.
    ProviderFixture f;
    for (int trial = 0; trial < 100; ++trial) {
        SCOPED_TRACE(trial);
        auto provider = f.makeProvider(f.keys);
        ReportRepository repository(*provider);
        ReportService service(repository, &f.notices, takeAudioStore(repository),
                              std::make_unique<ManualDebounceTimer>());
        DataRetention retention(
            *provider, service, [] { return std::optional<bool>(false); }, {}, [] {});
        auto report = makeReport(QStringLiteral("r"));
        await(service.create(report));
        auto take = addTake(report, QStringLiteral("t"));
        await(service.saveTranscription(stageTake(QStringLiteral("recording_%1.wav").arg(trial)), report, take));
        ASSERT_TRUE(await(service.readTakeAudio(take->id)).has_value());

        // Declared before the list of requests, so it is destroyed after the tasks that hold its
        // address.
        int done = 0;
        std::vector<QCoro::Task<>> requests;
        const auto read = [&] {
            requests.push_back(countWhenDone(service.readTakeAudio(take->id), &done));
            requests.push_back(countWhenDone(service.loadAll(), &done));
        };
        const auto remove = [&] { requests.push_back(countWhenDone(service.deleteReport(report->id), &done)); };
        // The database's worker is busy for a while that differs from trial to trial, so that the
        // erase's own steps wait on it while requests come.
        const int rows = 20000 * (1 + trial % 5);
        requests.push_back(countWhenDone(provider->withDatabase([rows](Connection& c) {
            c.query(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                                   "SELECT count(*) FROM n")
                        .arg(rows));
        }),
                                         &done));
        // Half the trials have requests whose open is under way when the erase begins.
        if (trial % 2 == 0) {
            // With the connection gone, the two reads that follow have to open the database again,
            // and the erase starts right behind them. In odd trials they find no such gap.
            await(provider->close());
            read();
        }
        bool erased = false;
        // The pointers are passed as parameters because these are copied into the coroutine.
        // Captures would live in the lambda object, a temporary that is gone after this statement
        // while the coroutine still runs.
        auto erasing = [](DataRetention* retention, bool* erased) -> QCoro::Task<> {
            auto applying = retention->applyOnClose();
            co_await applying;
            *erased = true;
        }(&retention, &erased);
        // The erase has already started here, since a QCoro task runs up to its first suspension
        // when it is called.
        read();
        remove();
        // Then requests keep coming until the erase ends; a deletion once its close has begun.
        QTimer tick;
        // Keeps the event loop supplied with events. The loop below waits for at least one event
        // in each pass and could otherwise block when nothing else is due.
        tick.start(1);
        bool removedDuringClose = false;
        // The limit of 200 passes keeps a stuck erase from piling up requests forever; the wait
        // after the loop then reports it.
        for (int pass = 0; pass < 200 && !erased; ++pass) {
            read();
            if (!removedDuringClose && !provider->hasConnection()) {
                remove();
                removedDuringClose = true;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        ASSERT_TRUE(waitUntil([&] { return erased; }));
        // Taken once no more requests are added. Each one must finish normally, even those that
        // found the database gone, or a caller would wait on it without end.
        const int expected = int(requests.size());
        ASSERT_TRUE(waitUntil([&] { return done == expected; }));
        // What the last requests left queued on the worker has run before the check.
        await(provider->close());
        EXPECT_EQ(QDir(f.directory()).entryList(QDir::Files), QStringList());
        EXPECT_FALSE(provider->hasConnection());
    }
}

// Files the erase cannot delete are cleared in place; it never creates the database again.
TEST(DataRetention, TheEraseFallbackNeverCreatesADatabase)
{
    struct Case {
        const char* why;
        bool mainFileStays;
    };
    for (const Case& c : {Case{"a companion that cannot be deleted", false}, Case{"the file itself stays", true}}) {
        SCOPED_TRACE(c.why);
        RetentionFixture f;
        f.keepData(false);
        auto report = makeReport(QStringLiteral("r"));
        await(f.service.create(report));
        if (c.mainFileStays) {
            // Retired, with the file left in place: only clearing its contents is possible.
            await(f.provider->retire());
            // Clearing still works on a retired provider, although an ordinary open is refused.
            // Without this exception the fallback could not empty a file that it failed to delete.
            await(f.service.deleteEverything());
            // The provider no longer opens the file, so the test looks inside through a connection
            // of its own with the stored key.
            auto raw = openRaw(f.provider->databasePath(), f.storedKey());
            EXPECT_EQ(scalar(*raw, QStringLiteral("SELECT count(*) FROM reports")), 0);
            EXPECT_FALSE(f.provider->hasConnection());
            EXPECT_THROW(await(f.provider->database()), std::logic_error);
            continue;
        }
        // A folder where a companion file would be cannot be removed as a file.
        ASSERT_TRUE(QDir().mkpath(f.provider->databasePath() + QStringLiteral("-journal/x")));
        LogCapture log;
        await(f.retention.applyOnClose());
        EXPECT_TRUE(log.text().contains(QStringLiteral("falling back to clearing its contents")));
        // The obstacle concerns the companion only: the main file must still be deleted, and the
        // fallback must not create it again in order to clear it.
        EXPECT_FALSE(QFileInfo::exists(f.provider->databasePath()));
        EXPECT_FALSE(f.provider->hasConnection());
    }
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
    // The hook writes into a local list, so the previous one has to be put back before the list
    // goes out of scope. Its return value is kept for that.
    auto previous = core::setPrintHook([&](const QString& line) { printed.append(line); });
    await(f.retention.applyOnClose());
    core::setPrintHook(previous);
    EXPECT_TRUE(printed.contains(QStringLiteral("1 report edit(s) could not be saved before closing.")));
    EXPECT_EQ(f.service.writeFailure(), ReportService::failureDescriptionKey);
    EXPECT_EQ(f.failureChanges, 1);
    // A write that fails must not keep the application open: the edit is reported and the
    // connection closes regardless.
    EXPECT_FALSE(f.provider->hasConnection());
}

// An empty store function is rejected in the constructor, so the mistake shows at once and not at
// the first take, when a recording would be at stake.
TEST(ReportService, NeedsTheTakeAudioStore)
{
    ProviderFixture f;
    ReportRepository repository(*f.provider);
    EXPECT_THROW(ReportService(repository, &f.notices, {}), core::ArgumentError);
}

TEST(ReportService, ANewTakeIsStoredWithItsAudioThenItsStagedFileGoes)
{
    ServiceFixture f;
    auto report = makeReport(QStringLiteral("r"));
    await(f.service.create(report));
    const QString wav = stageTake(QStringLiteral("recording_1.wav"));
    // Read before the save, since the staged file is gone after it.
    const QByteArray bytes = fileBytes(wav);
    ASSERT_FALSE(bytes.isEmpty());
    auto take = addTake(report, QStringLiteral("t"));
    await(f.service.saveTranscription(wav, report, take));
    EXPECT_EQ(take->audioState, core::TakeAudioState::stored);
    EXPECT_EQ(f.storedAudio(take->id), bytes);
    EXPECT_EQ(f.stored().first()->transcriptions.first()->audioState, core::TakeAudioState::stored);
    // The staged copy may go because its bytes are in the database by now. A failed save keeps it,
    // as the next test shows.
    EXPECT_FALSE(QFileInfo::exists(wav));

    // An imported file outside the audio cache folder is stored but never deleted.
    QTemporaryDir elsewhere;
    const QString imported = elsewhere.filePath(QStringLiteral("import.wav"));
    {
        QFile file(imported);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    auto second = addTake(report, QStringLiteral("u"));
    await(f.service.saveTranscription(imported, report, second));
    EXPECT_EQ(f.storedAudio(second->id), bytes);
    EXPECT_TRUE(QFileInfo::exists(imported));

    // No file: the take is saved and says its audio is missing.
    auto third = addTake(report, QStringLiteral("v"));
    // A file that is not there does not fail the save. The text of the take matters more than its
    // audio, so the row is written and the state records the gap.
    await(f.service.saveTranscription(f.dir.filePath(QStringLiteral("gone.wav")), report, third));
    EXPECT_EQ(third->audioState, core::TakeAudioState::missing);
    EXPECT_FALSE(f.storedAudio(third->id).has_value());
    EXPECT_EQ(f.stored().first()->transcriptions.size(), 3);
}

// The three ways to retry differ in what they are told: none of them passes the path of the WAV
// file again. The service has to remember it from the failed save and store text and audio
// together.
TEST(ReportService, AFailedTakeSaveKeepsItsAudioAndIsRetriedWithIt)
{
    struct Case {
        const char* why;
        std::function<void(ServiceFixture&, const ReportPtr&, const TranscriptionPtr&)> retry;
    };
    const Case cases[] = {
        {"by the next flush",
         [](ServiceFixture& f, const ReportPtr&, const TranscriptionPtr&) { await(f.service.flush()); }},
        {"by a later text edit of the take",
         [](ServiceFixture& f, const ReportPtr& report, const TranscriptionPtr& take) {
             take->content = QStringLiteral("edited");
             f.service.scheduleTranscriptionWrite(report, take);
             f.timer->fire();
             // The timer's flush is not awaited, so the case waits here. A failed ASSERT leaves
             // only this lambda; the checks after the retry still run.
             ASSERT_TRUE(waitUntil([&] { return f.service.unstoredAudioCount() == 0; }));
         }},
        {"by a direct text write",
         [](ServiceFixture& f, const ReportPtr& report, const TranscriptionPtr& take) {
             take->content = QStringLiteral("edited");
             await(f.service.saveTranscriptionText(report, take));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ServiceFixture f;
        auto report = makeReport(QStringLiteral("r"));
        await(f.service.create(report));
        f.refuse(QStringLiteral("transcriptions"), QStringLiteral("content"));
        const QString wav = stageTake(QStringLiteral("recording_2.wav"));
        const QByteArray bytes = fileBytes(wav);
        auto take = addTake(report, QStringLiteral("boom"));
        await(f.service.saveTranscription(wav, report, take));
        // Not committed: the staged file stays, the take waits with its audio.
        EXPECT_TRUE(QFileInfo::exists(wav));
        EXPECT_FALSE(f.storedAudio(take->id).has_value());
        EXPECT_EQ(f.service.pendingWriteCount(), 1);
        // The pending count says that the take waits to be written, this one that its audio waits
        // too. Both have to return to 0 after the retry.
        EXPECT_EQ(f.service.unstoredAudioCount(), 1);

        f.allow(QStringLiteral("transcriptions"));
        take->content = QStringLiteral("fine");
        c.retry(f, report, take);
        EXPECT_EQ(f.storedAudio(take->id), bytes);
        EXPECT_EQ(f.service.pendingWriteCount(), 0);
        EXPECT_EQ(f.service.unstoredAudioCount(), 0);
        EXPECT_FALSE(QFileInfo::exists(wav));
        ASSERT_EQ(f.stored().first()->transcriptions.size(), 1);
        EXPECT_EQ(f.stored().first()->transcriptions.first()->audioState, core::TakeAudioState::stored);
    }
}

// Calls the store function without the service around it. The report is not saved beforehand, so
// the call writes the report, the take and, if there are bytes, the recording.
TEST(StoreTakeAudio, SetsTheAudioStateFromWhatWasRead)
{
    ProviderFixture f;
    ReportRepository repository(*f.provider);
    struct Case {
        const char* why;
        QString path;
        core::TakeAudioState state;
        bool recording;
    };
    const QString wav = stageTake(QStringLiteral("recording_3.wav"));
    const QString empty = f.dir.filePath(QStringLiteral("empty.wav"));
    // Opening for writing creates the empty file, and the temporary closes it at the end of the
    // statement. Empty contents count as missing, so no recording of zero bytes is stored.
    QFile(empty).open(QIODevice::WriteOnly);
    const Case cases[] = {
        {"a readable WAV", wav, core::TakeAudioState::stored, true},
        {"an empty file", empty, core::TakeAudioState::missing, false},
        {"no file", f.dir.filePath(QStringLiteral("none.wav")), core::TakeAudioState::missing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto report = makeReport(QStringLiteral("r"));
        auto take = addTake(report, QStringLiteral("t"));
        await(storeTakeAudio(repository, c.path, report, take));
        EXPECT_EQ(take->audioState, c.state);
        EXPECT_EQ(await(repository.readRecordingAudio(take->id)).has_value(), c.recording);
        const auto loaded = await(repository.loadAll());
        bool found = false;
        for (const auto& r : loaded) {
            // Each pass adds a report to the same database, so the one of this case is picked by
            // its id. The flag stays false if the report is absent or its take has another state.
            if (r->id == report->id) found = r->transcriptions.first()->audioState == c.state;
        }
        EXPECT_TRUE(found);
    }
    // storeTakeAudio never deletes the file: that is the service's call, after the commit.
    EXPECT_TRUE(QFileInfo::exists(wav));
}

// An awaited flush comes back only when every edit is on disk or kept as unsaved, also those
// that a flush started by the timer is still writing. Here that flush is slow (each take row
// costs real work) and one take is refused, so that it goes on take by take.
TEST(ReportService, AnAwaitedFlushWaitsForTheWritesInFlight)
{
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "close keeping the data" : "flush");
        ServiceFixture f;
        // No configuration loaded: the data is kept.
        DataRetention retention(
            *f.provider, f.service, [] { return std::optional<bool>(); }, {}, [] {});
        auto report = makeReport(QStringLiteral("r"));
        await(f.service.create(report));
        QList<TranscriptionPtr> takes;
        for (int i = 0; i < 8; ++i) {
            takes.append(addTake(report, QStringLiteral("t%1").arg(i)));
            await(f.service.saveTranscriptionText(report, takes.last()));
        }
        f.refuse(QStringLiteral("transcriptions"), QStringLiteral("content"));
        await(f.provider->withDatabase([](Connection& c) {
            // Runs after each updated take and counts 200,000 generated rows, which keeps the
            // flush busy long enough for the awaited call to meet it. The WITH clause sits inside
            // a subquery because SQLite does not accept it at the start of a statement in a
            // trigger.
            c.executeScript(
                QStringLiteral("CREATE TEMP TRIGGER slow AFTER UPDATE ON transcriptions BEGIN "
                               "SELECT count(*) FROM (WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                               "FROM n WHERE x < 200000) SELECT x FROM n); END;"));
        }));
        for (const auto& take : takes) {
            // Eight takes are edited and the one at index 5 is refused, which leaves seven that
            // must reach the file. The refused one has others after it, so stopping at the first
            // error would show in the count.
            take->content = take == takes.at(5) ? QStringLiteral("boom") : QStringLiteral("edited");
            f.service.scheduleTranscriptionWrite(report, take);
        }
        QStringList printed;
        auto previous = core::setPrintHook([&](const QString& line) { printed.append(line); });
        f.timer->fire(); // the write-behind flush starts and is not awaited
        if (closing) {
            await(retention.applyOnClose());
        } else {
            // Returning at once because a flush is already running would be wrong here: the caller
            // takes the return as the moment when nothing is being written any more.
            await(f.service.flush());
        }
        core::setPrintHook(previous);
        // At that moment: seven edits on disk, the refused one kept as unsaved, nothing running.
        EXPECT_EQ(f.service.pendingWriteCount(), 1);
        if (closing) {
            EXPECT_FALSE(f.provider->hasConnection());
            EXPECT_TRUE(printed.contains(QStringLiteral("1 report edit(s) could not be saved before closing.")))
                << printed.join('\n').toStdString();
        }
        // Read the file through a connection of its own, as the next start of the application would.
        auto raw = openRaw(f.provider->databasePath(), f.storedKey());
        // A separate connection sees committed rows only, so edits still held in an open
        // transaction would be missing from the seven.
        EXPECT_EQ(scalar(*raw, QStringLiteral("SELECT count(*) FROM transcriptions WHERE content = 'edited'")), 7);
        raw->close();
        await(f.provider->close());
        auto reopened = f.makeProvider(f.keys);
        ReportRepository again(*reopened);
        const auto loaded = await(again.loadAll());
        ASSERT_EQ(loaded.size(), 1);
        int edited = 0;
        // The comparison comes first and its result is added as 0 or 1.
        for (const auto& take : loaded.first()->transcriptions) edited += take->content == QStringLiteral("edited");
        EXPECT_EQ(edited, 7);
    }
}

// A take row whose deletion failed would come back at the next start.
TEST(ReportService, AFailedTakeDeletionIsRetried)
{
    struct Case {
        const char* why;
        bool reportDeletedMeanwhile;
    };
    const Case cases[] = {{"by the next flush", false}, {"not at all once its report is deleted", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ServiceFixture f;
        auto report = makeReport(QStringLiteral("r"));
        await(f.service.create(report));
        auto kept = addTake(report, QStringLiteral("kept"));
        auto dropped = addTake(report, QStringLiteral("dropped"));
        await(f.service.saveTranscriptionText(report, kept));
        await(f.service.saveTranscriptionText(report, dropped));
        // This trigger has no condition and refuses any deletion of a take. The fixture's refuse
        // cannot do this, as its triggers react to inserts and updates.
        await(f.provider->withDatabase([](Connection& connection) {
            connection.executeScript(QStringLiteral("CREATE TEMP TRIGGER refuse_delete BEFORE DELETE ON transcriptions "
                                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        }));
        report->removeTranscription(dropped);
        await(f.service.deleteTranscription(report, dropped->id));
        // Memory and database disagree at this point: the report has one take left, the database
        // still has two rows. The pending deletion is what will bring them together.
        EXPECT_EQ(f.stored().first()->transcriptions.size(), 2);
        EXPECT_GE(f.service.pendingWriteCount(), 1);

        await(f.provider->withDatabase(
            [](Connection& connection) { connection.executeScript(QStringLiteral("DROP TRIGGER refuse_delete;")); }));
        // With the report gone, its takes are gone too, so the waiting deletion has nothing left
        // to do. It must be dropped, or the pending count would not return to 0.
        if (c.reportDeletedMeanwhile) await(f.service.deleteReport(report->id));
        await(f.service.flush());
        EXPECT_EQ(f.service.pendingWriteCount(), 0);
        const QList<ReportPtr> stored = f.stored();
        if (c.reportDeletedMeanwhile) {
            EXPECT_TRUE(stored.isEmpty());
        } else {
            ASSERT_EQ(stored.size(), 1);
            ASSERT_EQ(stored.first()->transcriptions.size(), 1);
            // Checks the id as well as the number, since deleting the wrong take would also leave
            // one row.
            EXPECT_EQ(stored.first()->transcriptions.first()->id, kept->id);
        }
    }
}
