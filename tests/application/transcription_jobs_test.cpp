// The transcription and retranscription jobs with a scripted engine (the texts are chosen), the
// real text chain and lexicon, and the real encrypted database.

#include "app/application/transcription_jobs.h"
#include "app/application/transcription_outcomes.h"
#include "app/core/row_id.h"

#include "application_fixtures.h"

using namespace parlavox;
using namespace parlavox::application;
using namespace std::chrono_literals;
using core::ReportPtr;
using parlavox::testing::await;
using parlavox::testing::Latch;
using parlavox::testing::ScriptedEngine;
using parlavox::testing::scriptedResult;
using parlavox::testing::waitUntil;
using parlavox::testing::writeSilentTake;

namespace {

// Only the token varies, so two armings made with the same token compare equal and a test can
// check the whole value.
core::DictationTargetArming armed(const QString& token)
{
    return core::DictationTargetArming{token, core::DictationTargetPolicy::whereDictationStarted,
                                       core::DictationDeliveryMode::paste, std::nullopt};
}

// Adds a scripted engine to the application fixture and a TranscriptionJobs wired to the fixture's
// state, text chain and database. What the jobs hand out is collected: finished takes in outcomes,
// targets given up in released. The jobs member stands after the things it refers to, so it is
// built last and destroyed first.
struct JobsFixture : parlavox::testing::ApplicationFixture {
    // The default duration of 1 s differs from the 2 s of a staged take, so a check can tell which
    // of the two was used.
    std::shared_ptr<core::PendingTranscription> job(const ReportPtr& report, const QString& path,
                                                    std::optional<std::chrono::microseconds> duration = 1s,
                                                    std::optional<core::DictationTargetArming> target = {})
    {
        return std::make_shared<core::PendingTranscription>(core::newRowId(), report, "fr", path, duration, target,
                                                            true);
    }
    // A default argument is evaluated at each call, so every call without a name gets a new file.
    QString stagedTake(const QString& name = QStringLiteral("recording_%1.wav").arg(core::newRowId()),
                       int milliseconds = 2000)
    {
        return writeSilentTake(cache.filePath(name), milliseconds);
    }
    // A take made and stored by a transcription job.
    core::TranscriptionPtr storedTake(const ReportPtr& report, const QString& text)
    {
        // Goes through a whole job, so it also leaves a request in the engine and an entry in
        // outcomes that later counts have to allow for.
        engine.answer(scriptedResult({text}));
        await(jobs.runTranscription(job(report, stagedTake(core::newRowId() + ".wav"))));
        return report->transcriptions.last();
    }
    // Takes the report out of the list and the database. The caller's pointer keeps the object
    // alive, just as a waiting job keeps it.
    void removeReport(const ReportPtr& report)
    {
        state.removeReport(report->id);
        await(parts.reports->deleteReport(report->id));
    }

    ScriptedEngine engine;
    QDir cache{audio::audioCacheDirectory()};
    std::vector<TranscriptionOutcome> outcomes;
    std::vector<core::DictationTargetArming> released;
    // The engine is looked up through a function that ignores the model and returns the scripted
    // one each time.
    TranscriptionJobs jobs{state,
                           [this](models::ModelEngine) -> speech::TranscriptionEngine& { return engine; },
                           parts.corrector,
                           parts.postProcessor,
                           *parts.reports,
                           *parts.takeAudio,
                           notices,
                           [this](core::TranscriptionPtr take, std::optional<core::DictationTargetArming> target) {
                               outcomes.push_back({std::move(take), std::move(target)});
                           }};

    JobsFixture()
    {
        // A released target is recorded only here, so a test sees each release and its order.
        jobs.setTargetReleaser([this](const core::DictationTargetArming& target) { released.push_back(target); });
    }
};

} // namespace

TEST(TranscriptionJobs, LoopsGoBeforeTheLexiconAndTheLexiconBeforeTheTextChain)
{
    JobsFixture f;
    const ReportPtr report = f.listedReport();
    // A looping segment holding a misheard term, then a spoken comma.
    const QString loop = QStringLiteral("une bradicardie:0.3 sinusale");
    // Four equal segments, of which one is kept. The three dropped ones make up the 3 s of
    // collapsed repetition expected below, one second each.
    f.engine.answer(scriptedResult({loop, loop, loop, loop, QStringLiteral("rythme régulier virgule sans souffle")}));
    const QString path = f.stagedTake();
    await(f.jobs.runTranscription(f.job(report, path)));

    ASSERT_EQ(report->transcriptions.size(), 1);
    const core::TranscriptionPtr take = report->transcriptions.first();
    // The loop was collapsed first: one correction, not one per repeated segment.
    EXPECT_EQ(take->rawContent, QStringLiteral("une bradycardie sinusale rythme régulier virgule sans souffle"));
    ASSERT_EQ(take->lexiconCorrections.size(), 1);
    EXPECT_EQ(take->lexiconCorrections.first().original, QStringLiteral("bradicardie"));
    EXPECT_EQ(take->lexiconCorrections.first().corrected, QStringLiteral("bradycardie"));
    EXPECT_EQ(take->repetitionCollapsed, std::chrono::microseconds(3s));
    // The text chain ran on the corrected raw text.
    EXPECT_EQ(take->content,
              f.parts.postProcessor.processNow(take->rawContent, u"fr", {true, f.state.enableMeasurementFormatting()}));
    // The comparison above runs the same chain on both sides and would also hold if the chain
    // changed nothing. The comma shows that the spoken "virgule" was really replaced.
    EXPECT_TRUE(take->content.contains(QStringLiteral("bradycardie")));
    EXPECT_TRUE(take->content.contains(QLatin1Char(',')));
    EXPECT_EQ(take->modelId, models::ModelCatalogue::defaultTranscriptionModel().id);
    // With a single take, the text of the report is the text of that take.
    EXPECT_EQ(report->content, take->content);

    // Stored with its audio, and the staged file is gone.
    const ReportPtr stored = f.storedReport(report->id);
    ASSERT_TRUE(stored);
    // This is the report read back from the database, not the object the job worked on, so the
    // checks cover the stored rows.
    ASSERT_EQ(stored->transcriptions.size(), 1);
    EXPECT_EQ(stored->transcriptions.first()->content, take->content);
    EXPECT_EQ(stored->transcriptions.first()->audioState, core::TakeAudioState::stored);
    EXPECT_FALSE(QFile::exists(path));
    // One outcome with the take.
    ASSERT_EQ(f.outcomes.size(), 1u);
    // The same object as in the report, not a copy.
    EXPECT_EQ(f.outcomes[0].transcription, take);
}

TEST(TranscriptionJobs, WithoutLoopsOrLexiconTheRawTextIsTheEngineTextTrimmed)
{
    JobsFixture f;
    application::AppConfig config = application::AppConfig::defaults();
    config.enableLexiconCorrection = false;
    // Put into the state before the job runs, since the job takes its settings from there.
    f.state.setAppConfig(f.state.appConfig().loaded(config));
    const ReportPtr report = f.listedReport();
    f.engine.answer(scriptedResult({QStringLiteral("une bradicardie:0.3 sinusale")}));
    await(f.jobs.runTranscription(f.job(report, f.stagedTake())));

    const core::TranscriptionPtr take = report->transcriptions.first();
    // The number glued to the word is gone although the lexicon is off, so it is not the lexicon
    // that removes it. The misheard spelling stays.
    EXPECT_EQ(take->rawContent, QStringLiteral("une bradicardie sinusale"));
    EXPECT_TRUE(take->lexiconCorrections.isEmpty());
    EXPECT_FALSE(take->repetitionCollapsed.has_value()); // none, not zero
}

TEST(TranscriptionJobs, DurationComesFromTheJobElseFromTheHeader)
{
    struct Row {
        const char* why;
        std::optional<std::chrono::microseconds> given;
        QByteArray file; // empty: a 2-second take
        std::optional<std::chrono::microseconds> expected;
    };
    // The first file lasts 2 s but the job says 1.5 s, and the job wins. In the last row neither
    // source gives a duration, and the take is still added, without one.
    const Row rows[] = {
        {"the recorder measured it", 1500ms, {}, 1500ms},
        {"an import has none: read from the header", std::nullopt, {}, 2s},
        {"no readable header", std::nullopt, QByteArray("not a wav file at all"), std::nullopt},
    };
    JobsFixture f;
    const ReportPtr report = f.listedReport();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        QString path = f.cache.filePath(core::newRowId() + ".wav");
        if (row.file.isEmpty()) {
            writeSilentTake(path, 2000);
        } else {
            parlavox::testing::writeBytes(path, row.file);
        }
        f.engine.answer(scriptedResult({QStringLiteral("texte")}));
        await(f.jobs.runTranscription(f.job(report, path, row.given)));
        // The rows share one report, so the take just made is the last.
        EXPECT_EQ(report->transcriptions.last()->duration, row.expected);
    }
}

TEST(TranscriptionJobs, AFailedTranscriptionReleasesItsTargetAndLeavesTheWav)
{
    JobsFixture f;
    const ReportPtr report = f.listedReport();
    const QString path = f.stagedTake();
    f.engine.fail("decoder exploded");
    // The error reaches the caller, but only after the target has been released: the checks below
    // find it done.
    EXPECT_THROW(await(f.jobs.runTranscription(f.job(report, path, 1s, armed("tok-1")))), std::runtime_error);

    ASSERT_EQ(f.released.size(), 1u);
    EXPECT_EQ(f.released[0].token, QStringLiteral("tok-1"));
    EXPECT_TRUE(report->transcriptions.isEmpty());
    EXPECT_TRUE(f.outcomes.empty());
    // The recording is the only copy of what was said, so a failure must not remove it.
    EXPECT_TRUE(QFile::exists(path));
    // The report is still stored, only without a take.
    EXPECT_TRUE(f.storedReport(report->id)->transcriptions.isEmpty());
}

TEST(TranscriptionJobs, ASuccessfulTakeCarriesItsTargetToTheOutcomeOnly)
{
    JobsFixture f;
    const ReportPtr report = f.listedReport();
    f.engine.answer(scriptedResult({QStringLiteral("bonjour")}));
    await(f.jobs.runTranscription(f.job(report, f.stagedTake(), 1s, armed("tok-2"))));
    EXPECT_TRUE(f.released.empty()); // delivery releases it
    ASSERT_EQ(f.outcomes.size(), 1u);
    // Compares the whole arming, so the target arrives unchanged and not just its token.
    EXPECT_EQ(f.outcomes[0].dictationTarget, armed("tok-2"));
}

TEST(TranscriptionJobs, ADeletedReportGetsNothingWritten)
{
    JobsFixture f;
    // Deleted while the job waited.
    const ReportPtr waited = f.listedReport();
    const QString waitedPath = f.stagedTake();
    f.removeReport(waited);
    f.engine.answer(scriptedResult({QStringLiteral("perdu")}));
    // Ends without an exception: a report that is gone is no failure for the caller.
    await(f.jobs.runTranscription(f.job(waited, waitedPath, 1s, armed("tok-a"))));
    EXPECT_TRUE(f.engine.requests.empty()); // not even transcribed

    // Deleted while the engine ran.
    Latch gate;
    // Holds the engine inside its run until the gate is opened, so the deletion can fall in the
    // middle.
    f.engine.gate = &gate;
    const ReportPtr running = f.listedReport();
    const QString runningPath = f.stagedTake();
    auto job = f.jobs.runTranscription(f.job(running, runningPath, 1s, armed("tok-b")));
    // Waits until the engine has received the request. Deleting earlier would only repeat the
    // first case, where the engine is not asked at all.
    ASSERT_TRUE(waitUntil([&] { return f.engine.requests.size() == 1; }));
    f.removeReport(running);
    // Opened only after the report has left both the list and the database, so the engine's text
    // comes back to a report that no longer exists.
    gate.open();
    await(std::move(job));

    for (const ReportPtr& report : {waited, running}) {
        EXPECT_TRUE(report->transcriptions.isEmpty());
        EXPECT_FALSE(f.storedReport(report->id)); // not resurrected
    }
    EXPECT_TRUE(f.outcomes.empty());
    // The takes had nowhere to go: their staged files went with the report.
    EXPECT_FALSE(QFile::exists(waitedPath));
    EXPECT_FALSE(QFile::exists(runningPath));
    ASSERT_EQ(f.released.size(), 2u); // each token exactly once
    EXPECT_EQ(f.released[0].token, QStringLiteral("tok-a"));
    EXPECT_EQ(f.released[1].token, QStringLiteral("tok-b"));
    EXPECT_FALSE(f.state.reports().value()->contains(waited));
}

TEST(TranscriptionJobs, RetranscriptionReplacesTheTextsAndClearsTheEditedFlag)
{
    JobsFixture f;
    const ReportPtr report = f.listedReport();
    const core::TranscriptionPtr take = f.storedTake(report, QStringLiteral("premier jet"));
    // Copied now because the retranscription changes this same object.
    const auto duration = take->duration;
    // Edits the object in memory only, to give the retranscription something to overwrite.
    take->content = QStringLiteral("corrigé à la main");
    take->isEdited = true;
    // Drops the outcome of the first transcription, so that the check for none below concerns the
    // retranscription alone.
    f.outcomes.clear();

    f.engine.answer(scriptedResult({QStringLiteral("second jet")}));
    auto retranscription = std::make_shared<core::PendingRetranscription>(core::newRowId(), report, "fr", take->id,
                                                                          true);
    await(f.jobs.runRetranscription(retranscription));

    EXPECT_EQ(take->rawContent, QStringLiteral("second jet"));
    EXPECT_FALSE(take->isEdited);
    // Replacing the texts counts as one revision. The edit above set the fields directly and did
    // not raise the number.
    EXPECT_EQ(take->revision, 1);
    EXPECT_EQ(take->duration, duration);
    EXPECT_EQ(take->audioState, core::TakeAudioState::stored);
    EXPECT_TRUE(f.outcomes.empty()); // nothing is delivered
    // The engine read the stored audio, written out as a playback file.
    ASSERT_EQ(f.engine.requests.size(), 2u);
    // std::get throws if the audio was handed over in another form than a WAV file.
    const auto& source = std::get<speech::WavFileAudioSource>(f.engine.requests.back().audio);
    EXPECT_EQ(QFileInfo(source.path).fileName(), take->id + ".wav");
    const core::TranscriptionPtr stored = f.storedReport(report->id)->transcriptions.first();
    EXPECT_EQ(stored->rawContent, QStringLiteral("second jet"));
    EXPECT_FALSE(stored->isEdited);
}

TEST(TranscriptionJobs, RetranscriptionOfAGoneTakeOrAudio)
{
    JobsFixture f;
    const ReportPtr report = f.listedReport();
    // The take was deleted while the job waited: nothing at all.
    auto gone = std::make_shared<core::PendingRetranscription>(core::newRowId(), report, "fr", "no-such-take", true);
    // Returns normally, with no notice: the user deleted the take and needs no explanation.
    await(f.jobs.runRetranscription(gone));
    EXPECT_TRUE(f.notices.notices().isEmpty());
    EXPECT_TRUE(f.engine.requests.empty());

    // A take whose audio was never stored: the user hears why.
    auto silent = std::make_shared<core::Transcription>("t", "t", std::nullopt, QList<core::LexiconCorrection>{},
                                                        std::nullopt, std::nullopt);
    // Added to the object only, so no audio for it was ever written to the store.
    report->addTranscription(silent);
    await(f.jobs.runRetranscription(
        std::make_shared<core::PendingRetranscription>(core::newRowId(), report, "fr", silent->id, true)));
    ASSERT_EQ(f.notices.notices().size(), 1);
    // The notice carries keys and not the displayed wording, so the checks do not depend on a
    // language.
    EXPECT_EQ(f.notices.latest()->titleKey, TranscriptionJobs::retranscribeTitleKey);
    EXPECT_EQ(f.notices.latest()->description, TranscriptionJobs::retranscribeNoAudioKey);
    EXPECT_TRUE(f.engine.requests.empty());
}

TEST(TranscriptionJobs, OnlyStagedFilesInsideTheAudioCacheAreRemoved)
{
    JobsFixture f;
    const ReportPtr report = f.listedReport();
    QTemporaryDir elsewhere;
    // Lies outside the audio cache, like a file the user picked for import. It belongs to the
    // user, and the job may read it but not remove it.
    const QString imported = writeSilentTake(elsewhere.filePath("import.wav"), 500);
    f.engine.answer(scriptedResult({QStringLiteral("importé")}));
    await(f.jobs.runTranscription(f.job(report, imported, std::nullopt)));
    EXPECT_TRUE(QFile::exists(imported));
    // The take was made, so the file did not survive merely because the job stopped early.
    EXPECT_EQ(report->transcriptions.size(), 1);
}
