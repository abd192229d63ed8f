/*
 * Runs the page's archive export and take download with a scripted save dialog and a callback that
 * collects the notices. A test selects a report, sets the path or cancel the dialog will answer,
 * awaits the flow, then checks the proposed name, the notice and the file on disk. Holding the
 * dialog open lets a test change the page or the reports between the question and the answer.
 */
#include "screens/dashboard_editor_fixture.h"

#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QQuickItem>

namespace parlavox::screens {
namespace {

using testing::await;
using testing::waitUntil;

// The save dialog as the user answers it: a path or a cancel, optionally held open until
// the test lets it answer.
struct ScriptedSaveDialog {
    struct Call {
        QString title;
        QString proposedName;
        QStringList extensions;
    };
    // Filled as soon as the dialog opens, before it answers, so a test can wait for a held dialog
    // to appear.
    QList<Call> calls;
    // Empty means the user cancelled, which is also the default.
    std::optional<QString> answer;
    bool held = false;

    // The returned function keeps a pointer to this object, so the script has to outlive the page
    // it is given to.
    SaveFileDialog dialog()
    {
        return [this](QString title, QString proposed, QStringList extensions) -> QCoro::Task<std::optional<QString>> {
            calls.append({title, proposed, extensions});
            // Looks again every 5 ms and gives control back to the event loop in between, so the
            // test can act and then clear held. The answer is read only after the loop and may
            // still be changed while the dialog is open.
            while (held) {
                QTimer timer;
                timer.setSingleShot(true);
                timer.start(5);
                co_await timer;
            }
            co_return answer;
        };
    }
};

// The members are public because the case table below reaches page and f through a reference to
// this class; C++ refuses that to a derived test when they are protected.
class DashboardExportFlowTest : public ::testing::Test {
public:
    void SetUp() override
    {
        page.mount(&view);
        // The flows start only once the report list is loaded.
        ASSERT_TRUE(waitUntil([&] { return f.state.reports().hasValue() && !f.state.reports().isLoading(); }));
    }

    // Takes with audio come first: with 2 and 1, indexes 0 and 1 have audio and index 2 has none.
    // The report is selected last, when its takes are complete.
    core::ReportPtr selectedReportWithTakes(const QString& title, int withAudio, int withoutAudio)
    {
        auto report = f.listedReport(title);
        for (int i = 0; i < withAudio + withoutAudio; ++i)
            f.addTake(report, QStringLiteral("prise %1").arg(i + 1), i < withAudio);
        f.select(report);
        return report;
    }

    struct Shown {
        QString message;
        kit::PxBannerTone tone;
    };
    bool hasLocalNotice() const { return !shown.isEmpty(); }
    QString localNoticeMessage() const { return shown.isEmpty() ? QString() : shown.last().message; }
    // -1 stands for no notice at all, so a missing notice does not pass for one of the tones.
    int localNoticeTone() const { return shown.isEmpty() ? -1 : int(shown.last().tone); }

    testing::DashboardEditorFixture f;
    ScriptedSaveDialog save;
    QQuickItem view;
    // Declared before page, whose notice callback appends to it.
    QList<Shown> shown;
    DashboardPageState page{f.state,
                            f.notices,
                            f.reportsController,
                            f.editor,
                            f.exports,
                            [this](const QString& message, kit::PxBannerTone tone) { shown.append({message, tone}); },
                            save.dialog()};
};

TEST_F(DashboardExportFlowTest, ExportsTheArchiveAndSaysHowManyTakesHadAudio)
{
    // Two takes of three have audio, so the archive is written but the notice is the partial one,
    // in the warning tone.
    selectedReportWithTakes(u"Compte rendu: IRM/genou?"_qs, 2, 1);
    save.answer = f.scratch.filePath(u"export"_qs);

    await(page.exportReportArchive());

    ASSERT_EQ(save.calls.size(), 1);
    EXPECT_EQ(save.calls[0].title, u"recordExportDialogTitle"_qs);
    // The characters ":", "/" and "?" of the title are left out of the proposed name, with single
    // spaces between the words that remain.
    EXPECT_EQ(save.calls[0].proposedName, u"Compte rendu IRM genou.zip"_qs);
    EXPECT_EQ(save.calls[0].extensions, QStringList{u"zip"_qs});
    // The answer was "export" without an extension, so the flow has added ".zip".
    EXPECT_TRUE(QFileInfo::exists(f.scratch.filePath(u"export.zip"_qs)));
    ASSERT_TRUE(hasLocalNotice());
    EXPECT_EQ(localNoticeMessage(), u"notificationExportPartialDescription"_qs);
    EXPECT_EQ(localNoticeTone(), int(kit::PxBannerTone::Warning));
}

TEST_F(DashboardExportFlowTest, CancellingTheDialogShowsNothing)
{
    // No answer is set, so both dialogs below are cancelled.
    selectedReportWithTakes(u"A"_qs, 1, 0);
    await(page.exportReportArchive());
    await(page.downloadTakeAudio(f.editor.currentReportTakes()[0]->id));
    // Two calls show that both flows did ask, so the absence of a notice comes from the cancel and
    // not from a flow that never began.
    EXPECT_EQ(save.calls.size(), 2);
    EXPECT_FALSE(hasLocalNotice());
}

// Fault: a flow that waited for the dialog re-checks the page and the report before writing.
TEST_F(DashboardExportFlowTest, NothingIsWrittenWhenThePageOrTheReportWentAwayDuringTheDialog)
{
    struct Case {
        const char* why;
        std::function<void(DashboardExportFlowTest&)> meanwhile;
    };
    const Case cases[] = {
        {"the page was left", [](DashboardExportFlowTest& t) { t.page.unmount(); }},
        {"the report was deleted", [](DashboardExportFlowTest& t) { await(t.f.editor.deleteReport(std::nullopt)); }},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The first case leaves the page unmounted, so it is mounted again for each round.
        page.mount(&view);
        selectedReportWithTakes(u"R"_qs, 1, 0);
        const QString path = f.scratch.filePath(QStringLiteral("held%1").arg(++round));
        save.answer = path;
        save.held = true;
        bool done = false;
        auto body = [&]() -> QCoro::Task<> {
            // The task and the lambda around it are named variables, so both are still there when
            // the flow resumes after the dialog.
            auto flow = page.exportReportArchive();
            co_await flow;
            done = true;
        };
        auto exporting = body();
        // Calls add up over the rounds: the first dialog makes 1, the second 2. Waiting for it
        // ensures the change below happens while the dialog is open.
        ASSERT_TRUE(waitUntil([&] { return save.calls.size() == round; }));
        c.meanwhile(*this);
        save.held = false;
        ASSERT_TRUE(waitUntil([&] { return done; }));
        // The path is checked with the extension the flow would have added; without it the check
        // would pass even if an archive had been written.
        EXPECT_FALSE(QFileInfo::exists(path + u".zip"_qs));
        EXPECT_FALSE(hasLocalNotice());
    }
}

TEST_F(DashboardExportFlowTest, SavingATakesAudioReportsEachOutcome)
{
    // Indexes 0 and 1 have audio and index 2 has none; the cases below pick their take by these
    // indexes.
    auto report = selectedReportWithTakes(u"Bilan"_qs, 2, 1);
    struct Case {
        const char* why;
        int take;
        QString path;
        QString message;
        kit::PxBannerTone tone;
    };
    const Case cases[] = {
        {"written", 1, f.scratch.filePath(u"second"_qs), u"notificationExportAudioSuccessDescription"_qs,
         kit::PxBannerTone::Info},
        {"no stored audio", 2, f.scratch.filePath(u"third"_qs), u"recordTakeAudioMissing"_qs,
         kit::PxBannerTone::Warning},
        {"the write failed", 0, f.scratch.filePath(u"no/such/folder/x.wav"_qs),
         u"notificationExportErrorDescription"_qs, kit::PxBannerTone::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Earlier notices are removed so that the message read below belongs to this case. The
        // dialog calls are kept, which is why calls[0] is still the first case after the loop.
        shown.clear();
        save.answer = c.path;
        await(page.downloadTakeAudio(report->transcriptions[c.take]->id));
        EXPECT_EQ(localNoticeMessage(), c.message);
        EXPECT_EQ(localNoticeTone(), int(c.tone));
    }
    // The number in the name counts from one with two digits: index 1 becomes 02.
    EXPECT_EQ(save.calls[0].proposedName, u"Bilan_audio_02.wav"_qs);
    EXPECT_EQ(save.calls[0].title, u"recordTakeDownloadAudio"_qs);
    EXPECT_TRUE(QFileInfo::exists(f.scratch.filePath(u"second.wav"_qs)));
    EXPECT_FALSE(QFileInfo::exists(f.scratch.filePath(u"third.wav"_qs)));
}

TEST_F(DashboardExportFlowTest, AFailedArchiveTellsTheUserAndLeavesNoFile)
{
    selectedReportWithTakes(u"A"_qs, 1, 0);
    // A folder already has the chosen name, so the archive cannot be written there.
    QDir(f.scratch.path()).mkdir(u"taken.zip"_qs);
    save.answer = f.scratch.filePath(u"taken.zip"_qs);
    await(page.exportReportArchive());
    EXPECT_EQ(localNoticeMessage(), u"notificationExportErrorDescription"_qs);
    // The failed export must not have replaced or removed what was at that path.
    EXPECT_TRUE(QFileInfo(f.scratch.filePath(u"taken.zip"_qs)).isDir());
}

} // namespace
} // namespace parlavox::screens
