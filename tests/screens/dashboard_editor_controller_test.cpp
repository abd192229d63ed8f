/*
 * Drives the dashboard editor controller through a fixture that gives each test its own state,
 * database and audio cache, with a recorder in place of the dictation workflow. A test lists
 * reports, usually selects one, calls the controller, then checks the live report objects, the
 * queue and pending writes, or the copy read back through stored(), which flushes pending writes
 * first. Coroutine calls are run to their end with await, and work that finishes on its own is
 * polled with waitUntil. Edits and take deletions reach the selected report only, so the order of
 * select() and the call decides what a test proves.
 */
#include "screens/dashboard_editor_fixture.h"

#include "app/screens/dashboard/take_list_model.h"

#include <QSignalSpy>

namespace parlavox::screens {
namespace {

using testing::await;
using testing::DashboardEditorFixture;
using testing::waitUntil;

class DashboardEditorControllerTest : public ::testing::Test {
protected:
    // GoogleTest makes a new instance of this class for each test, so no report, edit or recorded
    // call passes from one test to the next.
    DashboardEditorFixture f;
    // Refers into f, so it has to stay declared after it.
    DashboardEditorController& editor = f.editor;
};

TEST_F(DashboardEditorControllerTest, WithoutASelectionNothingIsShownQueuedOrEdited)
{
    // The report is listed but never selected: the ids passed below exist, and the calls still
    // have no target.
    auto report = f.listedReport(u"A"_qs, {u"un"_qs});
    EXPECT_EQ(editor.textFor(EditorTabMode::llm), QString());
    EXPECT_EQ(editor.textFor(EditorTabMode::transcription), QString());
    editor.formatSelectedReport(u"fr"_qs);
    editor.retranscribeTake(report->transcriptions[0]->id, u"fr"_qs);
    await(editor.retranscribeSelectedReport(u"fr"_qs));
    editor.editNote(report->id, u"note"_qs);
    editor.renameReport(report->id, u"B"_qs);
    editor.editTakeText(report->transcriptions[0]->id, u"deux"_qs);
    await(editor.deleteTake(report->transcriptions[0]->id));
    EXPECT_TRUE(f.state.operationQueue().isEmpty());
    EXPECT_EQ(f.parts.reports->pendingWriteCount(), 0);
    // Title and takes are read on the same object the calls named, so a change made to an
    // unselected report would show here.
    EXPECT_EQ(report->title, u"A"_qs);
    EXPECT_EQ(report->transcriptions.size(), 1);
}

TEST_F(DashboardEditorControllerTest, TheTabFollowsTheSelectedReportsNote)
{
    auto blank = f.listedReport(u"blank"_qs);
    // Spaces, a newline and a tab count as no note: selecting this report opens the transcription
    // tab, as for a report whose note was never written.
    blank->llmContent = u" \n\t"_qs;
    auto laidOut = f.listedReport(u"laid out"_qs);
    laidOut->llmContent = u"Note."_qs;

    f.select(laidOut);
    EXPECT_EQ(editor.currentMode(), EditorTabMode::llm);
    f.select(blank);
    EXPECT_EQ(editor.currentMode(), EditorTabMode::transcription);
    // The tab is moved off transcription first; otherwise a tab left alone could not be told from
    // one reset to transcription.
    editor.setMode(EditorTabMode::llm);
    // Passing nullopt to copyWith clears the selection instead of keeping the previous report.
    f.state.setSelectedReport(f.state.selectedReport().copyWith(std::nullopt));
    EXPECT_EQ(editor.currentMode(), EditorTabMode::llm) << "no selection leaves the tab alone";
    // The store's text form is compared whole, with the newline and four spaces at its end, so a
    // change to its layout fails here.
    EXPECT_EQ(editor.store()->toString(), u"currentMode: EditorTabMode.llm,\nrawTakeIds: {}\n    "_qs);
}

TEST_F(DashboardEditorControllerTest, QueuingALayoutOfTheSelectedReportOpensTheNote)
{
    auto report = f.listedReport(u"A"_qs, {u"premier"_qs});
    f.select(report);
    // A report without a note starts on the transcription tab, which makes the later switch a
    // visible change.
    ASSERT_EQ(editor.currentMode(), EditorTabMode::transcription);
    // From anywhere (here the controller itself, as the overlay would): the tab follows at once.
    f.parts.controller->enqueueFormatting(false, u"fr"_qs, report);
    EXPECT_EQ(editor.currentMode(), EditorTabMode::llm);
    // The test only waits for the job to leave the queue; whether the layout succeeded is not
    // checked.
    EXPECT_TRUE(waitUntil([&] { return f.state.operationQueue().isEmpty(); }));
}

TEST_F(DashboardEditorControllerTest, EditsReachTheSelectedReportAndAreWrittenBehind)
{
    auto report = f.listedReport(u"A"_qs, {u"un"_qs, u"deux"_qs});
    f.select(report);
    // This is the object held by the selected report, so the controller's edits can be read on it
    // without loading anything.
    const auto take = report->transcriptions[1];

    editor.editTakeText(take->id, u"deux"_qs);
    EXPECT_FALSE(take->isEdited) << "its current text marks nothing";

    editor.editTakeText(take->id, u"deux et demi"_qs);
    editor.editNote(report->id, u"La note."_qs);
    editor.renameReport(report->id, u"Titre"_qs);
    EXPECT_TRUE(take->isEdited);
    // The report's text is rebuilt from its takes at once, joined by a blank line: "un" and "deux
    // et demi" give "un\n\ndeux et demi".
    EXPECT_EQ(report->content, u"un\n\ndeux et demi"_qs);

    // Until this call the edits may still be waiting to be written; stored() flushes them and then
    // reads through the repository.
    const auto saved = f.stored(report->id);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->title, u"Titre"_qs);
    EXPECT_EQ(saved->llmContent, u"La note."_qs);
    EXPECT_EQ(saved->transcriptions[1]->content, u"deux et demi"_qs);
    EXPECT_TRUE(saved->transcriptions[1]->isEdited);
}

// Fault: an edit typed for one report must never land in another once the selection moved.
TEST_F(DashboardEditorControllerTest, AnEditForAReportNoLongerSelectedIsDropped)
{
    auto a = f.listedReport(u"A"_qs, {u"a1"_qs});
    auto b = f.listedReport(u"B"_qs, {u"b1"_qs});
    f.select(a);
    // The id still exists in A after the switch, so the edit is refused because A is no longer
    // selected and not because the take is unknown.
    const QString aTake = a->transcriptions[0]->id;
    f.select(b);

    editor.editNote(a->id, u"typed for A"_qs);
    editor.renameReport(a->id, u"typed for A"_qs);
    editor.editTakeText(aTake, u"typed for A"_qs);

    // Both sides are checked: the text must not land in B, and it must not be applied to A's take
    // either.
    EXPECT_EQ(b->llmContent, QString());
    EXPECT_EQ(b->title, u"B"_qs);
    EXPECT_EQ(b->transcriptions[0]->content, u"b1"_qs);
    EXPECT_EQ(a->transcriptions[0]->content, u"a1"_qs);
    EXPECT_EQ(f.parts.reports->pendingWriteCount(), 0);
}

TEST_F(DashboardEditorControllerTest, DeletingATakeRemovesItEverywhereAndOnlyIt)
{
    // The middle one of three takes is deleted, so removing by a wrong index would show in what is
    // left: "un", then "trois".
    auto report = f.listedReport(u"A"_qs, {u"un"_qs, u"deux"_qs, u"trois"_qs});
    f.select(report);
    const auto doomed = report->transcriptions[1];
    // The first load fills both the peaks and the measured duration; with the raw flag set below,
    // deletion has an entry to clear in each place checked afterwards.
    EXPECT_TRUE(await(editor.loadTakeWaveform(doomed->id)));
    EXPECT_FALSE(await(editor.loadTakeWaveform(doomed->id))) << "loaded once";
    EXPECT_FALSE(editor.peaksOf(doomed->id).isEmpty());
    EXPECT_TRUE(editor.measuredDurationOf(doomed->id).has_value());
    editor.setRawTake(doomed->id, true);

    await(editor.deleteTake(doomed->id));

    EXPECT_EQ(report->content, u"un\n\ntrois"_qs);
    EXPECT_FALSE(editor.hasPeaksEntry(doomed->id));
    EXPECT_FALSE(editor.measuredDurationOf(doomed->id));
    EXPECT_FALSE(editor.store()->showsRaw(doomed->id));
    const auto saved = f.stored(report->id);
    ASSERT_EQ(saved->transcriptions.size(), 2);
    EXPECT_EQ(saved->transcriptions[1]->content, u"trois"_qs);
    // The audio is asked of the repository itself, so an entry dropped from the cache alone would
    // not pass.
    EXPECT_FALSE(await(f.parts.repository->readRecordingAudio(doomed->id)).has_value());

    // A take that is not in the selected report is deleted nowhere.
    auto other = f.listedReport(u"B"_qs, {u"b"_qs});
    // The first report is still selected, so this id matches none of its takes and the stored
    // report keeps its one take.
    await(editor.deleteTake(other->transcriptions[0]->id));
    EXPECT_EQ(f.stored(other->id)->transcriptions.size(), 1);
}

TEST_F(DashboardEditorControllerTest, DeletingTheSelectedReportDropsItsTakeAndEveryWaveform)
{
    auto a = f.listedReport(u"A"_qs, {u"a"_qs});
    auto b = f.listedReport(u"B"_qs, {u"b"_qs});
    f.select(a);
    await(editor.loadTakeWaveform(a->transcriptions[0]->id));
    await(editor.loadTakeWaveform(b->transcriptions[0]->id));

    // Another report, from the rail: the take in progress and the waveforms stay.
    await(editor.deleteReport(b->id));
    EXPECT_EQ(f.dictation.cancels, 0);
    EXPECT_TRUE(editor.hasPeaksEntry(a->transcriptions[0]->id));
    EXPECT_EQ(f.stored(b->id), nullptr);

    // Without an id the selected report is deleted. The cancel count goes from 0 to 1 here, as
    // deleting the other report left it untouched.
    await(editor.deleteReport(std::nullopt));
    EXPECT_EQ(f.dictation.cancels, 1);
    EXPECT_FALSE(editor.hasPeaksEntry(a->transcriptions[0]->id));
    EXPECT_FALSE(editor.hasSelectedReport());
    EXPECT_EQ(f.stored(a->id), nullptr);
}

TEST_F(DashboardEditorControllerTest, RetranscribingAllForgetsOnlyThatReportsWaveforms)
{
    auto a = f.listedReport(u"A"_qs, {u"a1"_qs, u"a2"_qs});
    auto b = f.listedReport(u"B"_qs, {u"b1"_qs});
    // Loading happens before anything is selected; the entry B still has at the end shows that a
    // load needs no selection.
    for (const auto& take : a->transcriptions + b->transcriptions) await(editor.loadTakeWaveform(take->id));
    f.select(a);
    await(editor.retranscribeSelectedReport(u"fr"_qs));
    EXPECT_FALSE(editor.hasPeaksEntry(a->transcriptions[0]->id));
    EXPECT_FALSE(editor.hasPeaksEntry(a->transcriptions[1]->id));
    EXPECT_TRUE(editor.hasPeaksEntry(b->transcriptions[0]->id));
    // The one call queues a retranscription for each take of the selected report.
    EXPECT_TRUE(f.state.pendingRetranscriptionFor(a->transcriptions[0]->id));
    EXPECT_TRUE(f.state.pendingRetranscriptionFor(a->transcriptions[1]->id));
}

// Fault: a waveform computed for a take forgotten meanwhile is not stored.
TEST_F(DashboardEditorControllerTest, AWaveformArrivingForADeletedTakeIsDropped)
{
    auto report = f.listedReport(u"A"_qs, {u"un"_qs, u"deux"_qs});
    f.select(report);
    const QString takeId = report->transcriptions[0]->id;
    bool done = false;
    // Starts as true so that the final check passes only if the load really answered false.
    bool stored = true;
    // The lambda outlives its coroutine: a temporary one would be gone at its first suspension.
    auto body = [&]() -> QCoro::Task<> {
        auto load = editor.loadTakeWaveform(takeId);
        stored = co_await load;
        done = true;
    };
    // The coroutine runs at once up to its first suspension, so the load is already under way when
    // body() returns.
    auto loading = body();
    ASSERT_FALSE(done) << "the duration is read from the database first";
    // The take is deleted while its load is suspended, so the load resumes with a result for a
    // take that is gone.
    await(editor.deleteTake(takeId));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(stored);
    EXPECT_FALSE(editor.hasPeaksEntry(takeId));
}

TEST_F(DashboardEditorControllerTest, DictationGoesThroughTheWorkflowInTheGivenLanguage)
{
    // The recorder answers with this key, and the controller has to hand it back unchanged.
    f.dictation.toggleAnswer = u"errorMicrophone_permissionDenied"_qs;
    EXPECT_EQ(await(editor.toggleDictation(u"de"_qs)), u"errorMicrophone_permissionDenied"_qs);
    await(editor.transcribePendingTake(u"it"_qs));
    await(editor.cancelDictation());
    EXPECT_EQ(f.dictation.toggles, QStringList{u"de"_qs});
    EXPECT_EQ(f.dictation.transcribes, QStringList{u"it"_qs});
    EXPECT_EQ(f.dictation.cancels, 1);
}

TEST_F(DashboardEditorControllerTest, UnsupportedDroppedFilesAreNamedInOneNotice)
{
    // Folders are dropped and names with several dots stay whole: the two paths become "notes.txt,
    // archive.tar.gz" in a single notice.
    editor.notifyUnsupportedAudioFiles({u"/a/notes.txt"_qs, u"/b/archive.tar.gz"_qs});
    ASSERT_EQ(f.notices.notices().size(), 1);
    const auto notice = f.notices.notices().first();
    EXPECT_EQ(notice.titleKey, u"errorImportAudioTitle"_qs);
    EXPECT_EQ(f.notices.latestArgs().value(u"file"_qs).toString(), u"notes.txt, archive.tar.gz"_qs);
    // Only the beginning of the list is fixed, so formats added at its end do not break the test.
    EXPECT_TRUE(f.notices.latestArgs().value(u"extensions"_qs).toString().startsWith(u"wav, wave, mp3"_qs));
}

TEST_F(DashboardEditorControllerTest, DroppedAudioGoesToTheSelectedReportOnly)
{
    // Nothing is selected yet, so the import must not reach the workflow.
    await(editor.importAudioFiles({u"/x/a.wav"_qs}, u"fr"_qs));
    EXPECT_TRUE(f.dictation.imports.isEmpty()) << "no report to receive it";
    const core::ReportPtr report = f.listedReport(u"A"_qs);
    f.select(report);
    await(editor.importAudioFiles({u"/x/a.wav"_qs, u"/x/b.mp3"_qs}, u"fr"_qs));
    ASSERT_EQ(f.dictation.imports.size(), 1);
    EXPECT_EQ(f.dictation.imports[0], (QStringList{u"/x/a.wav"_qs, u"/x/b.mp3"_qs}));
    EXPECT_EQ(f.dictation.importReports[0], report) << "for the report they were dropped on";
}

TEST(TakeDuration, ShowsMinutesAndTwoDigitSeconds)
{
    using std::chrono::milliseconds;
    // Seconds are cut, not rounded: 61900 ms is 61 whole seconds and shows as 1:01. 750000 ms is
    // 750 s, that is 12 minutes and 30 seconds.
    EXPECT_EQ(formatTakeDuration(milliseconds(7000)), u"0:07"_qs);
    EXPECT_EQ(formatTakeDuration(milliseconds(61900)), u"1:01"_qs);
    EXPECT_EQ(formatTakeDuration(milliseconds(750000)), u"12:30"_qs);
}

} // namespace
} // namespace parlavox::screens
