// The queue's rules with scripted job bodies: one job at a time, held transcriptions, formatting
// presses, failures and their notices.

#include "app/application/operation_queue_runner.h"
#include "app/audio/wav_format.h"

#include "application_fixtures.h"
#include "storage/storage_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <map>

using namespace parlavox;
using namespace parlavox::application;
using core::PendingOperation;
using core::PendingOperationPtr;
using parlavox::storage::testing::LogCapture;
using parlavox::testing::await;
using parlavox::testing::Latch;
using parlavox::testing::waitUntil;

namespace {

// Job bodies that wait for their latch (opened by the test) and may fail.
struct ScriptedBodies {
    // The job is recorded before the first suspension, so a test can look at `started` as soon as
    // the call that started the job returns.
    QCoro::Task<> run(PendingOperationPtr job)
    {
        started.push_back(job);
        // Looking up an unknown id inserts an empty entry, which is then filled. The raw pointer
        // stays valid across the wait because the map owns the latch and no entry is ever erased.
        Latch* latch = latches[job->id].get();
        if (!latch) {
            latches[job->id] = std::make_unique<Latch>();
            latch = latches[job->id].get();
        }
        if (holdJobs) {
            auto waiting = latch->wait();
            co_await waiting;
        }
        // Recorded before the throw, so `ended` counts failed jobs as well as successful ones.
        ended.push_back(job);
        if (failing.contains(job->id)) throw std::runtime_error("scripted failure");
    }
    // Creates the latch when there is none yet, so it may be called for a job that has not
    // started.
    void release(const PendingOperationPtr& job)
    {
        auto& latch = latches[job->id];
        if (!latch) latch = std::make_unique<Latch>();
        latch->open();
    }

    // Read once, when a body begins. Setting it to false later lets the following jobs through,
    // but a job already waiting still needs its `release`.
    bool holdJobs = true;
    std::vector<PendingOperationPtr> started;
    std::vector<PendingOperationPtr> ended;
    std::map<QString, std::unique_ptr<Latch>> latches;
    QSet<QString> failing;
};

// One queue over real state and notices, with the scripted bodies in place of the real work. It
// starts with a model ready and one report loaded; each test makes its own fixture, so jobs and
// notices never carry over.
struct QueueFixture {
    QueueFixture()
    {
        state.setReports(state.reports().loaded({report}));
        setReady(true);
    }
    // Changes the state only. After `setReady(true)` a held queue stays held until something calls
    // `startQueue` or enqueues another job.
    void setReady(bool ready)
    {
        application::StateAction action;
        state.setSelectedModel(models::ModelCatalogue::defaultTranscriptionModel());
        state.setLoadModelStatus(ready ? models::LoadModelStatus::ready : models::LoadModelStatus::loading);
    }
    void transcribe() { queue.enqueueTranscription(report, "fr", "/cache/take.wav", std::nullopt, std::nullopt, true); }
    void format() { queue.enqueueFormatting(false, "fr", report); }
    // Null when the queue is empty. A running job stays at the front until it ends, so this can be
    // the current job as well as a waiting one.
    PendingOperationPtr head() const { return state.operationQueue().value(0); }
    bool idle() const { return state.operationQueue().isEmpty() && !state.currentOperation(); }
    // Selects by title key, so notices with another title are not counted.
    int failureNotices() const
    {
        int count = 0;
        for (const auto& notice : notices.notices()) count += notice.titleKey == OperationQueueRunner::failureTitleKey;
        return count;
    }

    application::AppState state;
    core::AppNotices notices;
    core::ReportPtr report = core::Report::newReport("r");
    ScriptedBodies bodies;
    QObject context;
    // Declared last because it refers to the members above: they are built before it and destroyed
    // after it. The callback captures `this`, so a fixture must not be copied or moved.
    OperationQueueRunner queue{state, notices, [this](PendingOperationPtr job) { return bodies.run(std::move(job)); },
                               &context};
};

} // namespace

TEST(OperationQueueRunner, TwoRunQueueCallsStartOneJob)
{
    QueueFixture f;
    auto first = std::make_shared<core::PendingFormatting>("a", f.report, "fr", core::ReportFormattingMode::local,
                                                           false);
    auto second = std::make_shared<core::PendingFormatting>("b", f.report, "fr", core::ReportFormattingMode::local,
                                                            false);
    // Appended to the state directly, because the enqueue methods would run the queue themselves
    // and the first job would have started before the two calls under test.
    f.state.appendOperation(first);
    f.state.appendOperation(second);

    auto one = f.queue.runQueue();
    auto two = f.queue.runQueue();
    ASSERT_EQ(f.bodies.started.size(), 1u);
    EXPECT_EQ(f.state.currentOperation(), first);
    ASSERT_TRUE(first->startedAt.has_value());
    EXPECT_TRUE(two.isReady()); // the second call found a running job and returned

    f.bodies.release(first);
    // Nobody calls `runQueue` again here: the first call goes on to the next job once the current
    // one ends.
    ASSERT_TRUE(waitUntil([&] { return f.bodies.started.size() == 2; }));
    EXPECT_EQ(f.state.currentOperation(), second);
    EXPECT_EQ(f.state.operationQueue(), application::OperationQueue{second});
    f.bodies.release(second);
    ASSERT_TRUE(waitUntil([&] { return f.idle(); }));
}

TEST(OperationQueueRunner, EmptyQueueDoesNothingAndLogsNothing)
{
    QueueFixture f;
    LogCapture log;
    await(f.queue.runQueue());
    EXPECT_TRUE(f.bodies.started.empty());
    EXPECT_TRUE(log.text().isEmpty()) << log.text().toStdString();
}

TEST(OperationQueueRunner, HeldTranscriptionHoldsEverythingBehindIt)
{
    QueueFixture f;
    // The model has to be marked as loading before the jobs are added, since each enqueue tries to
    // run the queue at once.
    f.setReady(false);
    LogCapture log;
    f.transcribe();
    f.format();
    EXPECT_TRUE(f.bodies.started.empty());
    EXPECT_FALSE(f.state.currentOperation());
    EXPECT_EQ(f.state.operationQueue().size(), 2);
    const QString held = QStringLiteral("Queue held: ") + f.head()->toString()
        + QStringLiteral(" is waiting for the transcription model (selected: ")
        + models::ModelCatalogue::defaultTranscriptionModel().id
        + QStringLiteral(", downloading: false, status: loading).");
    // Two enqueues make two attempts, and both stop at the transcription in front. The formatting
    // job needs no model, yet it does not overtake.
    EXPECT_EQ(log.text().count(held), 2) << log.text().toStdString(); // logged at each attempt

    // Ready again: the next run starts the transcription, then the formatting behind it.
    f.setReady(true);
    f.queue.startQueue();
    ASSERT_EQ(f.bodies.started.size(), 1u);
    EXPECT_EQ(f.bodies.started[0]->kind(), PendingOperation::Kind::transcription);
    f.bodies.release(f.bodies.started[0]);
    ASSERT_TRUE(waitUntil([&] { return f.bodies.started.size() == 2; }));
    EXPECT_EQ(f.bodies.started[1]->kind(), PendingOperation::Kind::formatting);
    f.bodies.release(f.bodies.started[1]);
    ASSERT_TRUE(waitUntil([&] { return f.idle(); }));
}

TEST(OperationQueueRunner, FormattingAtTheHeadRunsWithoutAModel)
{
    QueueFixture f;
    f.setReady(false);
    f.bodies.holdJobs = false;
    f.format();
    ASSERT_TRUE(waitUntil([&] { return f.idle(); }));
    ASSERT_EQ(f.bodies.ended.size(), 1u);
    EXPECT_EQ(f.bodies.ended[0]->kind(), PendingOperation::Kind::formatting);
    // The press passes no mode, so the job has to take the one preferred in the state.
    EXPECT_EQ(std::static_pointer_cast<core::PendingFormatting>(f.bodies.ended[0])->mode,
              f.state.preferredFormattingMode());
}

TEST(OperationQueueRunner, AFormattingPressIsDroppedWhileOneWaitsNotWhileOneRuns)
{
    QueueFixture f;
    LogCapture log;
    const QString dropped = QStringLiteral("Formatting of ") + f.report->id
        + QStringLiteral(" is already queued; this press was dropped.");

    // The four presses go: the first runs, the second waits behind it, the third and fourth are
    // dropped. That leaves two jobs in the queue and two log lines.
    f.format(); // runs at once
    ASSERT_EQ(f.bodies.started.size(), 1u);
    f.format(); // the running job does not block a new one
    EXPECT_EQ(f.state.operationQueue().size(), 2);
    f.format(); // but the waiting one does
    f.format();
    EXPECT_EQ(f.state.operationQueue().size(), 2);
    EXPECT_EQ(log.text().count(dropped), 2);

    // Another report's press is not a duplicate.
    auto other = core::Report::newReport("other");
    f.queue.enqueueFormatting(false, "fr", other);
    EXPECT_EQ(f.state.operationQueue().size(), 3);

    // Both steps are needed: the flag lets the two waiting jobs pass without a latch, and the
    // release frees the one already running.
    f.bodies.holdJobs = false;
    f.bodies.release(f.bodies.started[0]);
    ASSERT_TRUE(waitUntil([&] { return f.idle(); }));
    EXPECT_EQ(f.bodies.ended.size(), 3u);
}

TEST(OperationQueueRunner, OneNoticePerFailedTranscriptionNoneForFormatting)
{
    QueueFixture f;
    f.bodies.holdJobs = false;
    // The transcription goes in first and cannot start, so it holds the later jobs too. A
    // formatting job at the front would run straight away.
    f.setReady(false); // gather the jobs first
    f.transcribe();
    f.format();
    f.queue.enqueueRetranscription("fr", f.report,
                                   std::make_shared<core::Transcription>("t", "t", std::nullopt,
                                                                         QList<core::LexiconCorrection>{}, std::nullopt,
                                                                         std::nullopt));
    f.transcribe();
    // The queue holds a transcription, a formatting, a retranscription and a transcription. The
    // first three are marked to fail and the last is not, so it also shows that the queue carries
    // on after failures.
    for (const auto& job : f.state.operationQueue()) {
        if (job != f.state.operationQueue().last()) f.bodies.failing.insert(job->id);
    }
    LogCapture log;
    f.setReady(true);
    f.queue.startQueue();
    ASSERT_TRUE(waitUntil([&] { return f.idle(); }));

    // Every job ran in order, each failure was logged, and only the speech jobs were announced.
    EXPECT_EQ(f.bodies.ended.size(), 4u);
    EXPECT_EQ(log.text().count(QStringLiteral("Operation failed: scripted failure")), 3) << log.text().toStdString();
    // Three failures but two notices: the transcription and the retranscription are announced, the
    // formatting is only logged.
    EXPECT_EQ(f.failureNotices(), 2);
    EXPECT_EQ(f.notices.latest()->description, OperationQueueRunner::failureDescriptionKey);
}

// The failure's notice says the take's recording is kept only when its audio is on disk.
TEST(OperationQueueRunner, AFailedTakeIsSaidKeptOnlyWithItsAudioOnDisk)
{
    QTemporaryDir dir;
    struct Case {
        const char* file;
        QByteArray bytes;
        QString description;
    };
    // The header-only row shows that an existing, non-empty file is not enough: there must be
    // sound data after the header. The empty and the missing file give the same description.
    const Case cases[] = {
        {"spoken.wav", audio::buildWavHeader(1, 3200, 16000) + QByteArray(3200, '\x10'),
         OperationQueueRunner::failureDescriptionKey},
        {"header-only.wav", audio::buildWavHeader(1, 0, 16000), OperationQueueRunner::failureNoAudioDescriptionKey},
        {"empty.wav", QByteArray(), OperationQueueRunner::failureNoAudioDescriptionKey},
        {"missing.wav", QByteArray(), OperationQueueRunner::failureNoAudioDescriptionKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QueueFixture f;
        f.bodies.holdJobs = false;
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        // The missing case writes nothing, so its path leads to no file. For the others, `file`
        // goes out of scope at the end of this block, which flushes and closes it before the queue
        // runs.
        if (QLatin1String(c.file) != QLatin1String("missing.wav")) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        // The job's id is known only after it is enqueued, and the body needs it in `failing`
        // before it ends. Holding the queue leaves time to read the id from the head and mark it.
        f.setReady(false);
        f.queue.enqueueTranscription(f.report, "fr", path, std::nullopt, std::nullopt, true);
        f.bodies.failing.insert(f.head()->id);
        f.setReady(true);
        f.queue.startQueue();
        ASSERT_TRUE(waitUntil([&] { return f.idle(); }));
        ASSERT_EQ(f.failureNotices(), 1);
        EXPECT_EQ(f.notices.latest()->description, c.description);
    }
}

TEST(OperationQueueRunner, ReportRetranscriptionSkipsTakesWithoutAudioAndPendingOnes)
{
    QueueFixture f;
    f.setReady(false);
    struct Row {
        const char* why;
        core::TakeAudioState audio;
        bool alreadyPending;
        bool queued;
    };
    // Audio that is not known yet counts as worth trying; only the three states that rule audio
    // out are skipped. The last row has stored audio, so its pending job is the sole reason to
    // skip it.
    const Row rows[] = {
        {"stored audio", core::TakeAudioState::stored, false, true},
        {"audio not known yet", core::TakeAudioState::unknown, false, true},
        {"too large to store", core::TakeAudioState::oversize, false, false},
        {"file was gone", core::TakeAudioState::missing, false, false},
        {"no audio at all", core::TakeAudioState::none, false, false},
        {"already being retranscribed", core::TakeAudioState::stored, true, false},
    };
    std::vector<core::TranscriptionPtr> takes;
    for (const Row& row : rows) {
        auto take = std::make_shared<core::Transcription>(row.why, row.why, std::nullopt,
                                                          QList<core::LexiconCorrection>{}, std::nullopt, std::nullopt,
                                                          std::nullopt, std::nullopt, false, row.audio);
        f.report->addTranscription(take);
        takes.push_back(take);
        // Only the last row does this, so one job is in the queue before the report-wide call.
        if (row.alreadyPending) f.queue.enqueueRetranscription("fr", f.report, take);
    }
    const qsizetype before = f.state.operationQueue().size();
    f.queue.enqueueReportRetranscription("fr", f.report);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].why);
        int jobs = 0;
        for (const auto& job : f.state.operationQueue()) {
            auto retranscription = std::dynamic_pointer_cast<core::PendingRetranscription>(job);
            // The cast gives null for other kinds of job, and the test for it comes first so that
            // the id is never read through null. Each match adds one.
            jobs += retranscription && retranscription->transcriptionId == takes[i]->id;
        }
        // The condition groups as (queued or already pending) ? 1 : 0, so the rows expect 1, 1, 0,
        // 0, 0, 1. A second job for the last take would give 2 and fail.
        EXPECT_EQ(jobs, rows[i].queued || rows[i].alreadyPending ? 1 : 0);
    }
    // The size goes from one to three: the stored and the unknown take are added and the other
    // four are not.
    EXPECT_EQ(f.state.operationQueue().size(), before + 2);

    // Nothing to add still runs the queue.
    f.setReady(true);
    auto empty = core::Report::newReport("empty");
    f.queue.enqueueReportRetranscription("fr", empty);
    // The three jobs from above are still waiting, so the one that starts comes from them; the
    // empty report adds none of its own.
    EXPECT_EQ(f.bodies.started.size(), 1u);
    f.bodies.holdJobs = false;
    f.bodies.release(f.bodies.started[0]);
    ASSERT_TRUE(waitUntil([&] { return f.idle(); }));
}
