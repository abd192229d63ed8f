/*
 * Follows a report or dictated text through layout and checks both the text that results and the
 * notices the user gets. ModelLayoutService tries the language model through LlamaServerManager,
 * and when that path fails the text is laid out locally, so a failure costs quality but not the
 * text. Layout for insertion falls back silently, while layout of a report explains the failure
 * unless told not to. FakeContext supplies the settings and the list of waiting jobs that steer
 * these choices, and the last tests start real processes to cover the time-out and the release of
 * the server.
 */
#include "app/layout/formatting_context.h"
#include "app/layout/formatting_outcomes.h"
#include "app/layout/llama_server_manager.h"
#include "app/layout/llm_server_error.h"
#include "app/layout/local_layout.h"
#include "app/layout/model_layout_service.h"

#include "app/core/app_notices.h"
#include "app/core/pending_operation.h"

#include "layout_fixtures.h"
#include "support/async.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace parlavox::layout;
using namespace std::chrono_literals;
using parlavox::core::AppNotices;
using parlavox::core::AppNoticeTone;
using parlavox::core::ReportFormattingMode;
using parlavox::testing::await;
using parlavox::testing::awaitServer;
using parlavox::testing::FakeModelFiles;
using parlavox::testing::tinyModel;

namespace {

// Stands in for the application's settings and job queue. The tests change its public fields
// between calls, so a setting stays in force until it is changed again.
class FakeContext : public FormattingContext {
public:
    std::optional<QString> modelId;
    bool modelReady = true;
    bool prefersBullets = false;
    std::vector<QString> pendingFormattingJobs;
    // Counts entries into the serial chain, which shows whether the model path was tried even when
    // the resulting text is the local one.
    int serialRuns = 0;

    std::optional<QString> preferredInstructModelId() const override { return modelId; }
    bool hasPendingFormattingOtherThan(const std::optional<QString>& jobId) const override
    {
        // Without a job id each waiting job counts as another. With "job-1" and "job-2" waiting,
        // asking for "job-1" gives true because of "job-2"; with "job-2" alone, asking for "job-2"
        // gives false.
        for (const QString& id : pendingFormattingJobs)
            if (!jobId || id != *jobId) return true;
        return false;
    }
    ReportFormattingMode effectiveFormattingMode(ReportFormattingMode mode) const override
    {
        // Only ai without a ready model is turned into local; the other modes come back as they
        // were.
        return mode == ReportFormattingMode::ai && !modelReady ? ReportFormattingMode::local : mode;
    }
    bool prefersBeautifyLLMFormatting() const override { return prefersBullets; }
    QCoro::Task<FormattingOutcome>
    runAiFormattingSerially(std::function<QCoro::Task<FormattingOutcome>()> layout) override
    {
        ++serialRuns;
        // Runs the layout at once, with no queue. The function is taken by value, so this
        // coroutine keeps it and what it captured alive until the inner task has finished.
        co_return co_await layout();
    }
};

// The parts of a notice that the tests compare. Equality lets whole lists be compared in one
// expectation, and GoogleTest finds PrintTo by itself to show readable values on failure.
struct Notice {
    QString title;
    QString description;
    AppNoticeTone tone;
    bool operator==(const Notice&) const = default;
    friend void PrintTo(const Notice& n, std::ostream* out)
    {
        *out << '{' << n.title.toStdString() << ", " << n.description.toStdString() << ", " << int(n.tone) << '}';
    }
};

std::vector<Notice> noticesOf(const AppNotices& notices)
{
    std::vector<Notice> out;
    for (const auto& n : notices.notices()) out.push_back({n.titleKey, n.description, n.tone});
    return out;
}

// Four sentences, enough for the model to be asked for a layout; the last test shows that a text
// of two is returned without a request.
const QString kReport = QStringLiteral(
    "Patient vu ce jour. Il va bien. Au total, rien de grave. Je revois dans un mois.");

} // namespace

TEST(FormattingOutcomesTest, KindToNotice)
{
    struct Case {
        FormattingOutcomeKind kind;
        bool degraded;
        std::vector<Notice> notices;
    };
    // The degraded flag separates the two local rows: a local layout that was asked for is silent,
    // one that replaces the model gives an information notice. A model result stays silent even
    // with the flag. Information is used where the text was still laid out, an error where it was
    // not.
    const Case cases[] = {
        {FormattingOutcomeKind::model, true, {}},
        {FormattingOutcomeKind::local, false, {}},
        {FormattingOutcomeKind::local,
         true,
         {{"notificationFormattingLocalFallbackTitle", "notificationFormattingLocalFallbackDescription",
           AppNoticeTone::info}}},
        {FormattingOutcomeKind::deterministic,
         false,
         {{"notificationFormattingFallbackTitle", "notificationFormattingFallbackDescription", AppNoticeTone::info}}},
        {FormattingOutcomeKind::noBoundaries,
         false,
         {{"errorFormattingTitle", "errorFormattingNoPunctuationDescription", AppNoticeTone::error}}},
        {FormattingOutcomeKind::failed,
         false,
         {{"errorFormattingTitle", "errorFormattingServerDescription", AppNoticeTone::error}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kindName(c.kind).toStdString() + (c.degraded ? " degraded" : ""));
        AppNotices notices;
        // The reason "why" appears in no expected notice: the description is a translation key
        // chosen from the kind of outcome.
        announceFormattingOutcome({QStringLiteral("x"), c.kind, 1, QStringLiteral("why")}, c.degraded, notices);
        EXPECT_EQ(noticesOf(notices), c.notices);
    }
}

TEST(FormattingOutcomesTest, ApplyingAResultWritesTheReport)
{
    auto report = parlavox::core::Report::newReport(QStringLiteral("R"));
    // One old suggestion is put in so that the empty list checked later shows it was cleared when
    // the result was applied.
    report->errorsAndSuggestions = {{"a", "b"}};
    const QDateTime before = report->updatedAt;
    parlavox::core::PendingFormatting job(QStringLiteral("job"), report, QStringLiteral("fr"),
                                          ReportFormattingMode::local, false);
    const FormattingOutcome outcome = layOutLocally(QStringLiteral("Bonjour. Au revoir."), false);
    // The job holds the same report as the test, so what is written through the job can be read
    // from the report below.
    applyFormattingResult(job, {outcome.text, {}});
    EXPECT_EQ(report->llmContent, QStringLiteral("Bonjour. Au revoir."));
    EXPECT_TRUE(report->errorsAndSuggestions.isEmpty());
    EXPECT_EQ(report->formattingRevision, 1);
    // Not strictly later, since both times can fall within the same tick of the clock.
    EXPECT_GE(report->updatedAt, before);
}

TEST(FormattingOutcomesTest, LayoutForInsertion)
{
    FakeModelFiles models;
    FakeContext context;
    AppNotices notices;
    LlamaServerManager server(models);
    ModelLayoutService service(server, models, context, notices);

    const QString spoken = QStringLiteral("Un deux trois");
    EXPECT_EQ(await(layOutForInsertion(spoken, ReportFormattingMode::off, context, service)), spoken);
    // Three words without punctuation give the local layout nothing to break at, so the result
    // equals the text that mode off returns.
    EXPECT_EQ(await(layOutForInsertion(spoken, ReportFormattingMode::local, context, service)), spoken);

    // Stays on for the rest of the test, which is why the expected local layouts below are all
    // made with true.
    context.prefersBullets = true;
    const QString list = QStringLiteral(
        "Patient vu ce jour. Il va bien. Traitement : paracétamol 1 g, ibuprofène 400 mg, et repos au lit.");
    EXPECT_EQ(await(layOutForInsertion(list, ReportFormattingMode::local, context, service)),
              layOutLocally(list, true).text);

    // ai without a ready model: laid out locally, not through the serial chain.
    context.modelReady = false;
    EXPECT_EQ(await(layOutForInsertion(kReport, ReportFormattingMode::ai, context, service)),
              layOutLocally(kReport, true).text);
    EXPECT_EQ(context.serialRuns, 0);

    // ai whose model layout fails: the local layout, through the chain, without a notice.
    context.modelReady = true;
    context.modelId = QStringLiteral("gone");
    // The model path is entered this time, since the context reports a ready model, and fails
    // because the fake files know no "gone".
    EXPECT_EQ(await(layOutForInsertion(kReport, ReportFormattingMode::ai, context, service)),
              layOutLocally(kReport, true).text);
    EXPECT_EQ(context.serialRuns, 1);
    EXPECT_TRUE(notices.notices().isEmpty());
    // The failure comes while the model file is being looked up, before a server process is
    // started.
    EXPECT_FALSE(server.isRunning());
}

TEST(FormattingOutcomesTest, ReportLayoutFallsBackLocallyWithANotice)
{
    FakeModelFiles models;
    FakeContext context;
    AppNotices notices;
    LlamaServerManager server(models);
    ModelLayoutService service(server, models, context, notices);

    // No instruct model configured: local, no notice.
    FormattingOutcome outcome = awaitServer(service.layOutReportWithModel(kReport, false));
    // Compares the whole outcome and not only the text, so the fallback has to return exactly what
    // a direct local layout gives.
    EXPECT_EQ(outcome, layOutLocally(kReport, false));
    EXPECT_TRUE(notices.notices().isEmpty());

    // The model file is missing: local, with the server notice when asked for.
    context.modelId = QStringLiteral("gone");
    outcome = awaitServer(service.layOutReportWithModel(kReport, false));
    EXPECT_EQ(outcome.kind, FormattingOutcomeKind::local);
    EXPECT_EQ(
        noticesOf(notices),
        (std::vector<Notice>{{"errorFormattingTitle", "errorFormattingServerDescription", AppNoticeTone::error}}));
    // The last argument turns the notice off. The list still holds the one from the call before,
    // so a count of 1 means that nothing was added.
    awaitServer(service.layOutReportWithModel(kReport, false, false));
    EXPECT_EQ(notices.notices().size(), 1);
}

// A model path that fails with a given error before any layout.
class FailingModelFiles : public FakeModelFiles {
public:
    // An exception_ptr can carry an exception of any type, so one class serves all the rows of the
    // table below.
    std::exception_ptr failure;
    QCoro::Task<QString> ensureModelFile(const QString&) override
    {
        std::rethrow_exception(failure);
        // Never reached, but its presence makes this function a coroutine. The exception is
        // therefore kept in the task and appears where the task is awaited, as it would from a
        // real download, instead of being thrown at the call.
        co_return QString();
    }
};

TEST(FormattingOutcomesTest, ModelPathFailuresChooseTheNoticeDescription)
{
    struct Row {
        const char* why;
        std::exception_ptr failure;
        const char* description;
    };
    // Overflow and time-out have descriptions of their own; a server error and an unrelated
    // runtime_error share the general server text, so an unknown failure still produces a notice.
    const Row rows[] = {
        {"a text that does not fit the model", std::make_exception_ptr(ContextOverflowError()),
         "errorFormattingTooLongDescription"},
        {"a server failure", std::make_exception_ptr(LlmServerError(QStringLiteral("refused"))),
         "errorFormattingServerDescription"},
        {"a deadline that passed", std::make_exception_ptr(LlmTimeoutError(QStringLiteral("too slow"))),
         "errorFormattingTimeoutDescription"},
        {"any other failure", std::make_exception_ptr(std::runtime_error("disk")), "errorFormattingServerDescription"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Everything is built anew for each row, so a notice from one failure cannot be counted
        // for the next.
        FailingModelFiles models;
        models.failure = row.failure;
        FakeContext context;
        context.modelId = QStringLiteral("tiny");
        AppNotices notices;
        LlamaServerManager server(models);
        ModelLayoutService service(server, models, context, notices);
        const FormattingOutcome outcome = awaitServer(service.layOutReportWithModel(kReport, false));
        // Whatever the failure was, the user still gets the complete local layout; only the notice
        // differs.
        EXPECT_EQ(outcome, layOutLocally(kReport, false));
        EXPECT_EQ(noticesOf(notices),
                  (std::vector<Notice>{{"errorFormattingTitle", row.description, AppNoticeTone::error}}));
    }
}

// The server program starts but never answers its health check in time: the layout falls back
// and the notice says the model took too long.
TEST(FormattingOutcomesTest, AServerThatNeverBecomesHealthyGivesTheTimeOutNotice)
{
    QTemporaryDir dir;
    // Takes the name of the real server program, in a directory that is passed to the manager
    // below as the place to find it.
    QFile script(dir.path() + QStringLiteral("/llama-server"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Stays alive without opening a port, so the health check gets no answer although the process
    // did start.
    script.write("#!/usr/bin/python3\nimport time\ntime.sleep(30)\n");
    // Closing writes the buffered script to disk, and Linux refuses to run a file that is still
    // open for writing.
    script.close();
    // A newly created file is not executable, and without this the start itself would fail, which
    // is a different error from the one tested.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    FakeModelFiles models;
    // This model file is never created; the script ignores its arguments, so the path only has to
    // get past the lookup.
    models.files["m"] = dir.path() + QStringLiteral("/m.gguf");
    FakeContext context;
    context.modelId = QStringLiteral("m");
    AppNotices notices;
    LlamaServerTiming timing;
    // Well below the script's 30 seconds, so the deadline passes while the process is still
    // running.
    timing.healthDeadline = 1s;
    timing.stopGrace = 200ms;
    LlamaServerManager server(models, dir.path(), timing);
    ModelLayoutService service(server, models, context, notices);

    const FormattingOutcome outcome = awaitServer(service.layOutReportWithModel(kReport, false));
    EXPECT_EQ(outcome, layOutLocally(kReport, false));
    EXPECT_EQ(
        noticesOf(notices),
        (std::vector<Notice>{{"errorFormattingTitle", "errorFormattingTimeoutDescription", AppNoticeTone::error}}));
    // The process that never answered has been ended by the time the layout returns, and is not
    // left sleeping.
    EXPECT_FALSE(server.isRunning());
}

TEST(FormattingOutcomesTest, ReportLayoutByTheRealServerReleasesItAfterTheLastJob)
{
    FakeModelFiles models;
    models.files["tiny"] = tinyModel();
    FakeContext context;
    context.modelId = QStringLiteral("tiny");
    AppNotices notices;
    LlamaServerManager server(models);
    // With no residency the server stops as soon as it is released, so isRunning() below tells
    // directly whether a job released it.
    server.setResidency(0ms);
    ModelLayoutService service(server, models, context, notices);

    // Another formatting job waits: the server stays loaded.
    context.pendingFormattingJobs = {QStringLiteral("job-1"), QStringLiteral("job-2")};
    // The job passes its own id so that it does not count itself as waiting. Here "job-2" is still
    // found and the server is kept, which spares the next job from loading the model again.
    FormattingOutcome outcome = awaitServer(
        service.layOutReportWithModel(kReport, true, true, QStringLiteral("job-1")));
    EXPECT_EQ(outcome.kind, FormattingOutcomeKind::model) << outcome.reason.value_or(QString()).toStdString();
    EXPECT_TRUE(server.isRunning());

    // The last job: released, and with residency "never" stopped.
    context.pendingFormattingJobs = {QStringLiteral("job-2")};
    // The list now holds only the job being run, so no other job needs the server and it can be
    // released.
    outcome = awaitServer(service.layOutReportWithModel(kReport, true, true, QStringLiteral("job-2")));
    EXPECT_EQ(outcome.kind, FormattingOutcomeKind::model);
    EXPECT_FALSE(server.isRunning());
    EXPECT_TRUE(notices.notices().isEmpty());

    // Two sentences: no request, the text unchanged.
    outcome = awaitServer(service.layOutReportWithModel(QStringLiteral("Bonjour. Au revoir."), true));
    EXPECT_EQ(outcome.kind, FormattingOutcomeKind::noBoundaries);
    EXPECT_EQ(outcome.text, QStringLiteral("Bonjour. Au revoir."));
}
