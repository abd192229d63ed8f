/*
 * Drives the editor pane as a user would, in a real window, and checks both what the items show
 * and what ends up in the report objects. The fixture's editor is handed to QML as a context
 * property, a test prepares and selects a report through f, and loadPane builds the pane over it.
 * From then on changes run both ways: key clicks go into the report's content, and state changes
 * come back as rebuilt rows or refilled fields. Much of that arrives through the event loop, so
 * tests wait for a condition or process events before they check.
 */
#include "screens/dashboard_editor_fixture.h"

#include "app/kit/px_tokens.h"
#include "app/screens/dashboard/report_editor_pane_state.h"
#include "app/screens/dashboard/take_list_model.h"

#include "support/qml_fixture.h"

#include <QQmlContext>
#include <QQuickItem>

namespace parlavox::screens {
namespace {

using testing::await;
using testing::waitUntil;

class ReportEditorPaneTest : public QmlFixture {
protected:
    // The import and the context property have to be in place before loadPane, because the QML
    // text it loads names both ReportEditorPane and testController.
    void SetUp() override
    {
        QmlFixture::SetUp();
        imports_ += QStringLiteral("import Parlavox.Screens\n");
        engine_->rootContext()->setContextProperty(QStringLiteral("testController"), &f.editor);
    }

    // Builds the pane in a window of a fixed size, so that scroll offsets and gallery pictures do
    // not depend on the screen. A failed load is recorded as a failure and also returned as null,
    // so callers assert on the result before they use find or paneState.
    QQuickItem* loadPane()
    {
        QQuickItem* root = load(QStringLiteral(R"(
Rectangle {
    color: PxTheme.color["surface.window"]
    width: 980; height: 760
    ReportEditorPane {
        objectName: "pane"
        anchors.fill: parent
        anchors.margins: 24
        controller: testController
    }
})"));
        show();
        resizeWindow(980, 760);
        if (!root) ADD_FAILURE() << "the pane did not load";
        return root;
    }

    // Searches the QObject tree, by default from the item loaded last, and gives null when nothing
    // has that name. Tests use the null to see that a part of the pane has not been built. Tile
    // fields inside list delegates are not reached this way; fieldOfRow is for those.
    QQuickItem* find(const QString& name, QQuickItem* under = nullptr)
    {
        return (under ? under : items_.back().get())->findChild<QQuickItem*>(name);
    }
    // Needs a loaded pane: the result of find is used without a null check.
    ReportEditorPaneState* paneState()
    {
        return find(u"pane"_qs)->property("paneState").value<ReportEditorPaneState*>();
    }
    TakeListModel* takes() { return paneState()->takes(); }

    // Items by object name in the visual tree (delegates have no QObject parent to search).
    static void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found)
    {
        // Adds matches to the list and goes on into the children, so one name can give several
        // items, such as one text field per tile.
        if (item->objectName() == name) found << item;
        for (QQuickItem* child : item->childItems()) collect(child, name, found);
    }

    // The text field of the row with this key, once its delegate is built.
    QQuickItem* fieldOfRow(const QString& key)
    {
        // A field does not know its take, so the search goes the other way: from each field up
        // through its visual parents to the first one with a valid row property, then the key of
        // that row is compared. Hidden fields do not count, so the take list has to be on show.
        // The wait covers tiles still being built; if it runs out, a failure is recorded and null
        // comes back.
        QQuickItem* found = nullptr;
        waitUntil([&] {
            QList<QQuickItem*> fields;
            collect(window_->contentItem(), u"takeField"_qs, fields);
            for (QQuickItem* field : fields) {
                QQuickItem* tile = field->parentItem();
                while (tile && !tile->property("row").isValid()) tile = tile->parentItem();
                auto* row = tile ? tile->property("row").value<TakeRow*>() : nullptr;
                if (row && row->key() == key && field->isVisible()) {
                    found = field;
                    return true;
                }
            }
            return false;
        });
        if (!found) ADD_FAILURE() << "no field for " << key.toStdString();
        return found;
    }

    // Appends text with real key clicks, so the edit takes the same path as a physician's typing.
    // The text should be plain ASCII: toLatin1 gives 0 for a character outside Latin-1.
    void typeInto(QQuickItem* field, const QString& text)
    {
        QQuickItem* edit = field->findChild<QQuickItem*>();
        while (edit && !edit->inherits("QQuickTextEdit")) edit = edit->findChild<QQuickItem*>();
        // The named item may only wrap the control, so the actual text edit is looked for among
        // its descendants; if there are several, the last one is used.
        for (QQuickItem* child : field->findChildren<QQuickItem*>()) {
            if (child->inherits("QQuickTextEdit")) edit = child;
        }
        // This leaves only the helper, not the calling test, which goes on to its own checks.
        ASSERT_TRUE(edit);
        edit->forceActiveFocus();
        // Ctrl+End puts the cursor behind the existing text. Without it the characters would land
        // wherever the cursor was, and the tests expect them at the end.
        QTest::keyClick(window_.get(), Qt::Key_End, Qt::ControlModifier);
        for (const QChar c : text) {
            if (c == u'\n') {
                QTest::keyClick(window_.get(), Qt::Key_Return);
            } else {
                QTest::keyClick(window_.get(), c.toLatin1());
            }
        }
        // Lets changes that were posted during typing arrive before the caller reads the report.
        QCoreApplication::processEvents();
    }

    // The editor, state and player behind the pane. Tests change them directly and keep pointers
    // to the same reports and takes that the pane edits.
    testing::DashboardEditorFixture f;
};

// Nothing is selected here, so the pane has to cope with an editor that has no report.
TEST_F(ReportEditorPaneTest, WithoutAReportOnlyTheHintShows)
{
    ASSERT_TRUE(loadPane());
    EXPECT_FALSE(paneState()->hasReport());
    EXPECT_FALSE(find(u"dictateIdleCard"_qs)->isVisible());
    saveToGallery(u"dashboard_editor_no_report_light"_qs);
}

// Fault: what is typed into a take survives every rebuild and stays with its take.
TEST_F(ReportEditorPaneTest, TypingInATakeSurvivesNewTakesQueueChangesAndReselection)
{
    auto report = f.listedReport(u"Scanner thoracique"_qs, {u"Premier passage."_qs, u"Deuxième passage."_qs});
    f.select(report);
    ASSERT_TRUE(loadPane());
    // A shared pointer to the take itself, so the later checks see edits made through the field
    // without fetching the take again.
    const auto second = report->transcriptions[1];
    QQuickItem* field = fieldOfRow(u"take:"_qs + second->id);
    ASSERT_TRUE(field);
    typeInto(field, u" Ajout"_qs);
    // The typed text is in the take at once, with no save step in between.
    EXPECT_EQ(second->content, u"Deuxième passage. Ajout"_qs);
    EXPECT_TRUE(second->isEdited);

    // A new take arrives at the top of the list's data (appended, report republished), a job
    // is queued and runs: rows are re-listed around the edited one.
    f.addTake(report, u"Troisième."_qs);
    // Publishes the same report object again, now with three takes.
    f.state.replaceReport(report);
    f.parts.controller->enqueueFormatting(false, u"fr"_qs, report);
    // An empty queue means the job has been both queued and finished, so the rows have gone
    // through both changes.
    EXPECT_TRUE(waitUntil([&] { return f.state.operationQueue().isEmpty(); }));
    // fieldOfRow accepts visible fields only, so the takes must be the shown tab again.
    f.editor.setMode(EditorTabMode::transcription);

    // Looked up afresh, as the rebuilds may have replaced the tile that held the first field.
    QQuickItem* again = fieldOfRow(u"take:"_qs + second->id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->property("text").toString(), u"Deuxième passage. Ajout"_qs);
    typeInto(again, u" encore"_qs);
    EXPECT_EQ(second->content, u"Deuxième passage. Ajout encore"_qs);
    // The neighbours are checked too: a field bound to the wrong row after the re-listing would
    // write into one of them.
    EXPECT_EQ(report->transcriptions[0]->content, u"Premier passage."_qs);
    EXPECT_EQ(report->transcriptions[2]->content, u"Troisième."_qs);
    EXPECT_EQ(f.stored(report->id)->transcriptions[1]->content, u"Deuxième passage. Ajout encore"_qs);
}

// At start the report rows come first and their takes are filled in later, in the same
// objects: the selected report's takes show once the list is republished with them.
TEST_F(ReportEditorPaneTest, TakesLoadedAfterTheRowsShowInTheSelectedReport)
{
    auto report = f.listedReport(u"Scanner thoracique"_qs, {u"Premier passage."_qs, u"Deuxième passage."_qs});
    // This copy keeps the take objects alive while the report's own list is cleared.
    const QList<core::TranscriptionPtr> stored = report->transcriptions;
    report->transcriptions.clear();
    f.select(report);
    ASSERT_TRUE(loadPane());
    EXPECT_EQ(takes()->rowCount(), 0);

    report->transcriptions = stored;
    // The published list holds the same report pointers as before, so the pane has to notice the
    // takes inside an unchanged object.
    f.state.setReports(f.state.reports().copyWith(*f.state.reports().value()));
    EXPECT_TRUE(waitUntil([&] { return takes()->rowFor(u"take:"_qs + stored[1]->id) != nullptr; }));
    EXPECT_NE(takes()->rowFor(u"take:"_qs + stored[0]->id), nullptr);
}

// Fault: the take list's header (the player's warning) and footer (the drop hint) were never
// built, with a component warning each time the list laid itself out.
TEST_F(ReportEditorPaneTest, TheTakeListShowsThePlayersWarningAboveAndTheDropHintBelow)
{
    auto report = f.listedReport(u"A"_qs, {u"un"_qs, u"deux"_qs});
    f.select(report);
    f.editor.setMode(EditorTabMode::transcription);
    ASSERT_TRUE(loadPane());
    auto* list = find(u"takeList"_qs);
    ASSERT_TRUE(list);
    QQuickItem* hint = nullptr;
    // The footer may not exist yet when the list does, so the lookup is repeated until it gives an
    // item.
    ASSERT_TRUE(waitUntil([&] { return (hint = find(u"takeListDropHint"_qs, list)) != nullptr; }));
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->property("text").toString(), paneState()->texts().value(u"documentDropHint"_qs).toString());
    EXPECT_FALSE(find(u"takeListPlayerError"_qs, list)->isVisible()) << "no warning while the player is fine";

    // The next state without an error clears the warning: the durations the player reads for
    // the report are in first.
    ASSERT_TRUE(waitUntil([&] { return f.editor.isSettled() && !f.player.isRefreshingDurations(); }));
    // No take has this id, so the player answers with an error, which is what raises the warning.
    await(f.player.toggleTake(u"no-such-take"_qs));
    QQuickItem* warning = find(u"takeListPlayerError"_qs, list);
    ASSERT_TRUE(warning);
    EXPECT_TRUE(waitUntil([&] { return warning->isVisible(); }));
    EXPECT_EQ(warning->property("message").toString(), takes()->playerErrorText());
    // Without this the comparison above would also pass with two empty texts.
    EXPECT_FALSE(takes()->playerErrorText().isEmpty());
}

// Fault: another report opened on the scroll offset the previous one was left at; an empty
// report showed its drop hint far down, or nothing at all.
TEST_F(ReportEditorPaneTest, AnotherReportOpensItsTakesFromTheTop)
{
    QStringList long_;
    // Twelve takes of 40 repeated sentences each, over 400 characters a take, make the list much
    // taller than the pane.
    for (int i = 1; i <= 12; ++i) long_ << QStringLiteral("Passage %1. ").arg(i).repeated(40);
    auto empty = f.listedReport(u"B"_qs);
    auto full = f.listedReport(u"A"_qs, long_);
    // One take more than the full report, so the wait for 13 rows cannot be met by the 12 rows of
    // the report before it.
    auto another = f.listedReport(u"C"_qs, QStringList(long_) << long_.first());
    f.select(empty);
    f.editor.setMode(EditorTabMode::transcription);
    ASSERT_TRUE(loadPane());
    QQuickItem* list = find(u"takeList"_qs);
    ASSERT_TRUE(list);
    // The hint's top edge in the list's own coordinates, so it shifts when the list scrolls. A
    // missing or hidden hint gives -1, which the wait below takes as not ready.
    const auto hintTop = [&] {
        QQuickItem* hint = find(u"takeListDropHint"_qs, list);
        return hint && hint->isVisible() ? hint->mapToItem(list, QPointF()).y() : -1.0;
    };
    ASSERT_TRUE(waitUntil([&] { return hintTop() >= 0; }));
    // The place of the hint on a list that was never scrolled, kept to compare with after the long
    // report.
    const qreal top = hintTop();

    f.select(full);
    ASSERT_TRUE(waitUntil([&] { return list->property("count").toInt() == long_.size(); }));
    // What the list does once its rows are in is done before the physician scrolls.
    QCoreApplication::processEvents();
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    // Both ends are tested, since a list shorter than its view is at its beginning and its end at
    // once.
    ASSERT_TRUE(
        waitUntil([&] { return list->property("atYEnd").toBool() && !list->property("atYBeginning").toBool(); }));
    QCoreApplication::processEvents();
    // Makes sure there is a real offset to carry over; otherwise the checks on the next report
    // would prove nothing.
    ASSERT_GT(list->property("contentY").toReal(), 300);

    f.select(empty);
    ASSERT_TRUE(waitUntil([&] { return list->property("count").toInt() == 0; }));
    // Less than one pixel of difference is allowed, for rounding in the layout.
    EXPECT_TRUE(waitUntil([&] { return qAbs(hintTop() - top) < 1; }))
        << "the hint shows at " << hintTop() << " instead of " << top;
    f.select(full);
    EXPECT_TRUE(waitUntil([&] { return list->property("count").toInt() == long_.size(); }));
    // Scrolled down a second time, now to go from one long report to another rather than to an
    // empty one.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    ASSERT_TRUE(waitUntil([&] { return !list->property("atYBeginning").toBool(); }));
    QCoreApplication::processEvents();
    f.select(another);
    EXPECT_TRUE(waitUntil([&] { return list->property("count").toInt() == long_.size() + 1; }));
    EXPECT_TRUE(waitUntil([&] { return list->property("atYBeginning").toBool(); }))
        << "a report opens on its first take";
}

TEST_F(ReportEditorPaneTest, AReportThatOpensOnItsNoteMakesItsTakeTilesOnlyWhenTheyShow)
{
    auto report = f.listedReport(u"A"_qs, {u"un"_qs, u"deux"_qs});
    // A report with a note opens on the note tab, without a call to setMode.
    report->llmContent = u"Note."_qs;
    f.select(report);
    ASSERT_TRUE(loadPane());
    ASSERT_TRUE(find(u"noteField"_qs));
    QCoreApplication::processEvents();
    EXPECT_EQ(find(u"takeList"_qs), nullptr) << "the start waits for no tile it does not show";

    f.editor.setMode(EditorTabMode::transcription);
    QQuickItem* field = fieldOfRow(u"take:"_qs + report->transcriptions.first()->id);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("text").toString(), u"un"_qs);

    // Kept from then on, scrolled where it was.
    QQuickItem* list = find(u"takeList"_qs);
    f.editor.setMode(EditorTabMode::llm);
    QCoreApplication::processEvents();
    // The same pointer shows that the list was hidden, not destroyed and built again.
    EXPECT_EQ(find(u"takeList"_qs), list);
    EXPECT_FALSE(list->isVisible());
}

// Typing writes into the report and the report fills the field, so a refill at the wrong moment
// would lose typed text or put one report's note into another. The steps go through a rebuild, a
// new layout and a change of report.
TEST_F(ReportEditorPaneTest, TheNoteIsRefilledOnlyByANewLayoutOrAnotherReport)
{
    auto report = f.listedReport(u"A"_qs, {u"un"_qs});
    report->llmContent = u"Note."_qs;
    auto other = f.listedReport(u"B"_qs);
    other->llmContent = u"Autre."_qs;
    f.select(report);
    ASSERT_TRUE(loadPane());
    QQuickItem* note = find(u"noteField"_qs);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->property("text").toString(), u"Note."_qs);
    typeInto(note, u" Suite"_qs);
    EXPECT_EQ(report->llmContent, u"Note. Suite"_qs);

    f.state.replaceReport(report); // a rebuild of the same report keeps the typing
    QCoreApplication::processEvents();
    EXPECT_EQ(find(u"noteField"_qs)->property("text").toString(), u"Note. Suite"_qs);

    report->llmContent = u"Nouvelle mise en page."_qs;
    // The raised revision is what sets this apart from the rebuild above, where the same call left
    // the field as it was.
    ++report->formattingRevision;
    f.state.replaceReport(report);
    EXPECT_TRUE(
        waitUntil([&] { return find(u"noteField"_qs)->property("text").toString() == u"Nouvelle mise en page."_qs; }));

    f.select(other);
    EXPECT_TRUE(waitUntil([&] { return find(u"noteField"_qs)->property("text").toString() == u"Autre."_qs; }));
    EXPECT_EQ(report->llmContent, u"Nouvelle mise en page."_qs) << "the refill for B did not write into A";
}

// Fault: another report's note opened at the offset the last one was left at.
TEST_F(ReportEditorPaneTest, AnotherReportsNoteOpensAtItsTop)
{
    const QString longNote = QStringLiteral("Paragraphe de la note.\n").repeated(300);
    auto report = f.listedReport(u"A"_qs, {u"un"_qs});
    report->llmContent = longNote;
    auto other = f.listedReport(u"B"_qs, {u"deux"_qs});
    // The extra word makes the two notes differ, so the wait below can tell when the second one is
    // in the field.
    other->llmContent = longNote + u"Fin."_qs;
    f.select(report);
    f.editor.setMode(EditorTabMode::llm);
    ASSERT_TRUE(loadPane());
    QQuickItem* note = find(u"noteField"_qs);
    ASSERT_TRUE(note);
    // The note field does not scroll itself; the offset belongs to the flickable around it.
    QQuickItem* view = note->parentItem();
    while (view && !view->inherits("QQuickFlickable")) view = view->parentItem();
    ASSERT_TRUE(view);
    // With content over twice the view's height, the bottom offset set next is more than one full
    // view from the top.
    ASSERT_TRUE(waitUntil([&] { return view->property("contentHeight").toReal() > 2 * view->height(); }));
    view->setProperty("contentY", view->property("contentHeight").toReal() - view->height());
    ASSERT_GT(view->property("contentY").toReal(), 0);

    f.select(other);
    ASSERT_TRUE(waitUntil([&] { return note->property("text").toString() == other->llmContent; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->property("contentY").toReal(), 0);
}

TEST_F(ReportEditorPaneTest, ClearingTheTitleStoresAnEmptyTitle)
{
    auto report = f.listedReport(u"Titre"_qs);
    f.select(report);
    ASSERT_TRUE(loadPane());
    QQuickItem* title = find(u"reportTitleField"_qs);
    ASSERT_TRUE(title);
    // Set directly instead of by key clicks. A null and an empty QString compare equal, so the
    // checks below accept either.
    title->setProperty("text", QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(report->title, QString());
    EXPECT_EQ(title->property("text").toString(), QString());
    // The stored report is checked as well, since an empty title could be taken for no change on
    // the way there.
    EXPECT_EQ(f.stored(report->id)->title, QString());
}

TEST_F(ReportEditorPaneTest, TogglingRawShowsTheRawTextAndEditingItMarksTheTakeEdited)
{
    auto report = f.listedReport(u"A"_qs, {u"Texte traité."_qs});
    f.select(report);
    ASSERT_TRUE(loadPane());
    const auto take = report->transcriptions[0];
    TakeRow* row = nullptr;
    // The lambda also fills row, which stays null until the model has listed the take.
    ASSERT_TRUE(waitUntil([&] { return (row = takes()->rowFor(u"take:"_qs + take->id)) != nullptr; }));
    row->toggleRaw();
    EXPECT_TRUE(waitUntil([&] { return row->showRaw(); }));
    QQuickItem* field = fieldOfRow(u"take:"_qs + take->id);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("text").toString(), u"Texte traité. (raw)"_qs);
    EXPECT_FALSE(take->isEdited) << "showing the raw text is not an edit";
    typeInto(field, u"!"_qs);
    // The edit starts from the shown text, so the raw text with the added character becomes the
    // take's content.
    EXPECT_EQ(take->content, u"Texte traité. (raw)!"_qs);
    EXPECT_TRUE(take->isEdited);
    EXPECT_TRUE(waitUntil([&] { return !row->editedPillText().isEmpty(); }));
}

TEST_F(ReportEditorPaneTest, OnlyATakeWhoseRepetitionWasCollapsedShowsTheWarning)
{
    auto report = f.listedReport(u"A"_qs, {u"un"_qs});
    auto repeated = f.addTake(report, u"deux deux"_qs);
    // Set before the report is selected, so the row has it from its first build.
    repeated->repetitionCollapsed = std::chrono::seconds(12);
    f.select(report);
    f.editor.setMode(EditorTabMode::transcription);
    ASSERT_TRUE(loadPane());
    ASSERT_TRUE(waitUntil([&] { return takes()->rowCount() == 2; }));
    const QString warning = takes()->rowAt(1)->repetitionText();
    ASSERT_FALSE(warning.isEmpty());
    // Waits for the tile itself to exist; a row in the model does not mean that its delegate is
    // built.
    ASSERT_TRUE(fieldOfRow(u"take:"_qs + repeated->id));

    QList<QQuickItem*> shown;
    // A std::function because the lambda calls itself. It walks the visual tree, where the tiles
    // are, and counts visible items whose message is exactly the warning.
    const std::function<void(QQuickItem*)> collectWarnings = [&](QQuickItem* item) {
        if (item->isVisible() && item->property("message").toString() == warning) shown << item;
        for (QQuickItem* child : item->childItems()) collectWarnings(child);
    };
    collectWarnings(window_->contentItem());
    EXPECT_EQ(shown.size(), 1) << "the repeated take's tile, and only it";
    // The waveforms drawn, whenever their peaks are read.
    ASSERT_TRUE(
        waitUntil([&] { return !takes()->rowAt(0)->peaks().isEmpty() && !takes()->rowAt(1)->peaks().isEmpty(); }));
    saveToGallery(u"dashboard_editor_take_repetition_light"_qs);
}

TEST_F(ReportEditorPaneTest, GalleryOfTheEditor)
{
    auto report = f.listedReport(u"Consultation du 12 mars"_qs,
                                 {u"Patient de 54 ans, douleur thoracique depuis deux jours."_qs,
                                  u"Examen clinique sans particularité, auscultation normale."_qs},
                                 true, 2500);
    f.addTake(report, u"Audio perdu lors de la migration."_qs, false);
    report->llmContent = u"Motif : douleur thoracique.\n\n- Examen normal\n- ECG à prévoir"_qs;
    f.select(report);
    f.editor.setMode(EditorTabMode::transcription);
    ASSERT_TRUE(loadPane());
    // Only the first two takes are waited on for their waveforms. The third, whose text says its
    // audio is lost, just has to be listed.
    ASSERT_TRUE(waitUntil([&] {
        return takes()->rowCount() == 3 && !takes()->rowAt(0)->peaks().isEmpty()
            && !takes()->rowAt(1)->peaks().isEmpty();
    }));
    saveToGallery(u"dashboard_editor_takes_light"_qs);
    theme().setScope(kit::PxBrightness::dark, 1.0);
    saveToGallery(u"dashboard_editor_takes_dark"_qs);
    f.editor.setMode(EditorTabMode::llm);
    // Lets the switch to the note take effect before the picture is taken.
    QCoreApplication::processEvents();
    saveToGallery(u"dashboard_editor_note_dark"_qs);
    theme().setScope(kit::PxBrightness::light, 1.0);
    // The leading line break goes in as the Return key, so the new line follows the list already
    // in the note.
    typeInto(find(u"noteField"_qs), u"\nConclusion en cours"_qs);
    saveToGallery(u"dashboard_editor_note_editing_light"_qs);
}

} // namespace
} // namespace parlavox::screens
