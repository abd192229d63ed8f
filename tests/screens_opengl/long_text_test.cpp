// Long texts in the real root view, drawn through OpenGL as the application draws them: a note
// and a take of 20,000 and 100,000 words are shown whole (text and actions on screen), Ctrl+End
// brings the end of the text into view, and the whole text can be selected and copied; a click
// after the wheel scrolled a long take puts what is typed next where it clicked; a long text
// lays out and draws only the lines in view, and nothing is drawn while nothing happens.
#include "app/application/app_state.h"
#include "app/kit/px_text_blocks.h"
#include "app/screens/dashboard/dashboard_editor_controller.h"
#include "app/screens/dashboard/editor_tab_mode.h"
#include "app/screens/shell/shell_modules.h"

#include "runner/x11_fixtures.h"
#include "screens/root_view_fixture.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QSGRendererInterface>
#include <QStyleHints>
#include <QTimer>

#include <X11/keysym.h>

using namespace parlavox;
using parlavox::testing::await;
using parlavox::testing::waitUntil;

namespace {

// `words` words of a dictation; a line break every `paragraph` words (0: one paragraph).
QString longText(int words, int paragraph)
{
    static const QStringList sentence = QStringLiteral("Patient vu ce jour pour contrôle, examen clinique sans "
                                                       "particularité, tension artérielle douze sur huit.")
                                            .split(QLatin1Char(' '));
    QString text;
    for (int i = 0; i < words; ++i) {
        if (i > 0) text += paragraph > 0 && i % paragraph == 0 ? QLatin1Char('\n') : QLatin1Char(' ');
        text += sentence[i % sentence.size()];
    }
    return text + QStringLiteral(" Fin.");
}

// Warnings of the graphics path (a layer it could not make, a texture too large).
QStringList& graphicsWarnings()
{
    static QStringList list;
    return list;
}

QtMessageHandler previousHandler = nullptr;

void collectGraphicsWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    if (type != QtDebugMsg && type != QtInfoMsg
        && (message.contains(QLatin1String("texture"), Qt::CaseInsensitive) || category.startsWith(u"qt.rhi")
            || category.startsWith(u"qt.scenegraph"))) {
        graphicsWarnings() << message;
    }
    if (previousHandler) previousHandler(type, context, message);
}

// Pixels of `area` (scene coordinates) darker than the card's fill: the ink of text or glyphs.
int inkIn(const QImage& frame, const QRectF& area)
{
    const QRect pixels = area.toAlignedRect().intersected(frame.rect());
    int ink = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            if (frame.pixelColor(x, y).lightness() < 160) ++ink;
        }
    }
    return ink;
}

QQuickItem* textEditOf(QQuickItem* field)
{
    for (QQuickItem* child : field->findChildren<QQuickItem*>()) {
        if (child->inherits("QQuickTextEdit")) return child;
    }
    return nullptr;
}

QQuickItem* flickableOf(QQuickItem* item)
{
    for (QQuickItem* i = item->parentItem(); i; i = i->parentItem()) {
        if (i->inherits("QQuickFlickable")) return i;
    }
    return nullptr;
}

// Where `view` was scrolled to when a press reached the window.
class PressWatch : public QObject {
public:
    explicit PressWatch(QQuickItem* view) : view_(view) {}
    int presses = 0;
    qreal contentY = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            ++presses;
            contentY = view_->property("contentY").toReal();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QQuickItem* view_;
};

class LongTextTest : public parlavox::testing::RootViewFixture {
protected:
    static void SetUpTestSuite()
    {
        // Before the first window: the default (hardware) scene graph, not the test harness's
        // software one.
        qunsetenv("QT_QUICK_BACKEND");
    }

    void SetUp() override
    {
        graphicsWarnings().clear();
        previousHandler = qInstallMessageHandler(collectGraphicsWarnings);
        startRootView();
        await(controller().setConfigField(&application::AppConfig::askTitleOnCreate, false));
    }

    void TearDown() override
    {
        RootViewFixture::TearDown();
        qInstallMessageHandler(previousHandler);
        for (const QString& w : graphicsWarnings()) ADD_FAILURE() << "graphics warning: " << w.toStdString();
    }

    screens::DashboardEditorController* editor()
    {
        auto* module = qobject_cast<screens::DashboardModule*>(router().moduleOf(screens::RootModule::dashboardPath));
        return module ? &module->editor() : nullptr;
    }

    // A new report, selected, whose note or single take holds `text`, on that tab.
    void showReport(const QString& text, bool inTake)
    {
        const core::ReportPtr report = await(controller().createReport(QStringLiteral("Compte rendu long")));
        ASSERT_TRUE(report);
        if (inTake) {
            report->addTranscription(std::make_shared<core::Transcription>(
                text, text, std::chrono::minutes(60), QList<core::LexiconCorrection>(), std::nullopt, std::nullopt,
                std::nullopt, std::nullopt, false, core::TakeAudioState::missing));
            report->recomputeTexts();
        } else {
            report->llmContent = text;
            report->formattingRevision += 1;
        }
        state().replaceReport(report);
        ASSERT_TRUE(editor());
        editor()->setModeIndex(int(inTake ? screens::EditorTabMode::transcription : screens::EditorTabMode::llm));
        ASSERT_TRUE(waitUntil(
            [&] {
                QQuickItem* field = window().find(inTake ? QStringLiteral("takeField") : QStringLiteral("noteField"));
                return field && field->property("text").toString() == text;
            },
            60000));
        window().settle();
    }

    // The text of the selected report's single take, as the editor keeps it.
    QString takeText()
    {
        const core::ReportPtr report = editor()->selectedReport();
        return report && !report->transcriptions.isEmpty() ? report->transcriptions.constFirst()->content : QString();
    }

    // Where the field cuts a long paragraph first.
    static qsizetype cutAfter(const QString& text)
    {
        const QList<qsizetype> cuts = kit::pieceBreaks(text, kit::PxTextBlocks::pieceLength);
        return cuts.isEmpty() ? text.size() / 2 : cuts.constFirst();
    }

    // Frames the window draws while nothing happens: once it has drawn none for less than the
    // half period of Qt's caret blink (what a click or an edit started has ended), over three
    // such periods. A loaded machine only draws fewer.
    int idleFrames()
    {
        window().settle();
        QElapsedTimer sinceFrame;
        sinceFrame.start();
        int frames = 0;
        const auto counting = QObject::connect(&engine_.view(), &QQuickWindow::frameSwapped, [&] {
            ++frames;
            sinceFrame.restart();
        });
        const bool quiet = waitUntil([&] { return sinceFrame.elapsed() >= 400; }, 20000);
        frames = 0;
        QEventLoop loop;
        QTimer::singleShot(1500, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(counting);
        return quiet ? frames : -1;
    }

    // The part of `item` the viewport around it shows, in scene coordinates.
    static QRectF shownPart(QQuickItem* item)
    {
        QRectF part = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (QQuickItem* view = flickableOf(item))
            part &= view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
        return part;
    }
};

TEST_F(LongTextTest, ALongNoteOrTakeIsShownWholeAndItsEndReachedSelectedAndCopied)
{
    QSGRendererInterface* renderer = engine_.view().rendererInterface();
    ASSERT_TRUE(renderer && QSGRendererInterface::isApiRhiBased(renderer->graphicsApi()))
        << "the view is not drawn by the graphics hardware path";

    struct Case {
        const char* why;
        bool inTake;
        int words;
    };
    const Case cases[] = {
        {"a note taller than a texture", false, 20000},
        {"a take taller than a texture", true, 20000},
        {"a note of 100,000 words", false, 100000},
        {"a take of 100,000 words, one paragraph", true, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QString text = longText(c.words, c.inTake ? 0 : 90);
        showReport(text, c.inTake);
        if (HasFatalFailure()) return;
        const QString name = c.inTake ? QStringLiteral("takeField") : QStringLiteral("noteField");
        QQuickItem* field = window().find(name);
        ASSERT_TRUE(field);
        QQuickItem* edit = textEditOf(field);
        ASSERT_TRUE(edit);

        // Its first lines and, for a take, its actions are drawn.
        QImage frame = engine_.view().grabWindow();
        EXPECT_GT(inkIn(frame, shownPart(field)), 500) << "no text drawn";
        if (c.inTake) {
            for (const char* action : {"toggleRawButton", "deleteButton"}) {
                QQuickItem* button = window().find(QString::fromLatin1(action));
                ASSERT_TRUE(button) << action;
                EXPECT_GT(inkIn(frame, button->mapRectToScene(QRectF(0, 0, button->width(), button->height()))), 0)
                    << action << " not drawn";
            }
        }

        // Ctrl+End: the cursor at the end of the text, in view, with the last lines drawn.
        window().click(field, QPointF(10, 10));
        QTest::keyClick(&engine_.view(), Qt::Key_End, Qt::ControlModifier);
        window().settle();
        EXPECT_EQ(edit->property("cursorPosition").toInt(), text.size());
        QQuickItem* view = flickableOf(field);
        ASSERT_TRUE(view);
        const QRectF cursor = edit->mapRectToItem(view, edit->property("cursorRectangle").toRectF());
        EXPECT_GE(cursor.top(), 0);
        EXPECT_LE(cursor.bottom(), view->height());
        frame = engine_.view().grabWindow();
        const QRectF lastLines = edit->mapRectToScene(
            QRectF(0, edit->property("cursorRectangle").toRectF().bottom() - 60, edit->width(), 60));
        EXPECT_GT(inkIn(frame, lastLines & shownPart(field)), 50) << "the end of the text is not drawn";

        // Everything selected and copied.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&engine_.view(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&engine_.view(), Qt::Key_C, Qt::ControlModifier);
        EXPECT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text() == text; }))
            << "copied " << QGuiApplication::clipboard()->text().size() << " of " << text.size() << " characters";
        // A key typed where a long paragraph is cut, undone and redone: the text kept is the
        // text typed, byte for byte.
        if (c.inTake) {
            const QString typed = QString(text).insert(cutAfter(text) + 1, u'x');
            edit->setProperty("cursorPosition", int(cutAfter(text)) + 1);
            QTest::keyClick(&engine_.view(), Qt::Key_X);
            EXPECT_EQ(takeText(), typed);
            QTest::keyClick(&engine_.view(), Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(takeText(), text);
            QTest::keyClick(&engine_.view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            EXPECT_EQ(takeText(), typed);
        }
        // Leave the field, so the next report starts unfocused.
        QTest::keyClick(&engine_.view(), Qt::Key_Right);
        window().settle();
    }
}

// After the wheel scrolled a long take, a click on a line puts the caret there: the keys typed next
// go in where it clicked, not at the caret's old place out of sight, and the view stays.
TEST_F(LongTextTest, AClickAfterTheWheelInALongTakeTypesWhereItClicked)
{
    // Through the X server, as a person's hand: the wheel, the click and the keys.
    parlavox::testing::TestDesktop desktop;
    parlavox::testing::TestKeyboard keyboard;
    const QPoint origin = desktop.geometry(engine_.view().winId()).topLeft();
    for (const int words : {2000, 20000, 100000}) {
        SCOPED_TRACE(words);
        const QString text = longText(words, 0);
        showReport(text, true);
        if (HasFatalFailure()) return;
        QQuickItem* field = window().find(QStringLiteral("takeField"));
        ASSERT_TRUE(field);
        QQuickItem* edit = textEditOf(field);
        QQuickItem* view = flickableOf(field);
        ASSERT_TRUE(edit && view);
        // The caret at the start of the take, the field in use.
        window().click(field, QPointF(2, 5));
        ASSERT_TRUE(waitUntil([&] { return edit->hasActiveFocus(); }));
        edit->setProperty("cursorPosition", 0);
        window().settle();

        // The wheel turned quickly over the text, then a click on a line beyond the first screen,
        // while the text may still be moving.
        const QPoint pointer = view->mapToScene(QPointF(view->width() / 2, view->height() / 2)).toPoint();
        // Notches until the text has moved past its first screen, each once the last one moved it
        // (notches of one instant count as one); a loaded machine draws the movement slowly.
        for (int notch = 0; view->property("contentY").toReal() <= view->height(); ++notch) {
            ASSERT_LT(notch, 40) << "the wheel did not scroll the take";
            const qreal before = view->property("contentY").toReal();
            desktop.scrollDown(origin + pointer);
            ASSERT_TRUE(waitUntil(
                [&] { return view->property("contentY").toReal() > before || view->property("atYEnd").toBool(); },
                60000))
                << "the wheel did not scroll the take";
        }
        PressWatch watch(view);
        engine_.view().installEventFilter(&watch);
        desktop.click(origin + pointer);
        // The window manager hands a click on once it has seen it; keys typed before that would
        // reach the window first.
        ASSERT_TRUE(waitUntil([&] { return watch.presses > 0; }));
        engine_.view().removeEventFilter(&watch);
        for (const unsigned long key : {XK_a, XK_b, XK_c}) {
            keyboard.press(key);
            keyboard.release(key);
        }
        ASSERT_TRUE(waitUntil([&] { return field->property("text").toString().size() == text.size() + 3; }, 60000));
        ASSERT_TRUE(waitUntil([&] { return !view->property("moving").toBool(); }, 60000));
        window().settle();

        const QString typed = field->property("text").toString();
        const qsizetype at = typed.indexOf(QLatin1String("abc"));
        ASSERT_GT(at, 0) << "typed at the caret's old place";
        EXPECT_EQ(typed, QString(text).insert(at, QLatin1String("abc")));
        // Where it went in lies under the pointer: on the line clicked, at the place clicked.
        QRectF place;
        QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, place), Q_ARG(int, int(at)));
        place = edit->mapRectToScene(place);
        EXPECT_LE(place.top(), pointer.y());
        EXPECT_GE(place.bottom(), pointer.y());
        EXPECT_NEAR(place.left(), pointer.x(), 12);
        // And the view stayed where the click found it.
        EXPECT_NEAR(view->property("contentY").toReal(), watch.contentY, 1);
    }
}

// A long text once shown, typed into, pasted or landed as a new take: the field lays out and draws
// the lines in view only, and while nothing happens (focused or not) the window draws nothing.
TEST_F(LongTextTest, ALongTextDrawsOnlyItsLinesInViewAndNothingWhileIdle)
{
    struct Case {
        const char* why;
        bool inTake;
        bool pasted; // else shown as stored
        bool focused;
        int words = 100000;
    };
    const Case cases[] = {
        {"a take of 2,000 words shown, focused", true, false, true, 2000},
        {"a take shown, focused", true, false, true},
        {"a take landing in an empty report", true, false, false},
        {"100,000 words pasted into a short take", true, true, true},
        {"100,000 words pasted into a short note", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QString text = longText(c.words, 0);
        const QString name = c.inTake ? QStringLiteral("takeField") : QStringLiteral("noteField");
        if (c.pasted) {
            showReport(QStringLiteral("Court."), c.inTake);
        } else if (c.focused) {
            showReport(text, c.inTake);
        } else {
            // The tab first, then the take arrives, as an import's does.
            const core::ReportPtr report = await(controller().createReport(QStringLiteral("Import")));
            ASSERT_TRUE(report);
            state().replaceReport(report);
            editor()->setModeIndex(int(screens::EditorTabMode::transcription));
            window().settle();
            const core::ReportPtr landed = editor()->selectedReport();
            ASSERT_TRUE(landed);
            landed->addTranscription(std::make_shared<core::Transcription>(
                text, text, std::chrono::minutes(60), QList<core::LexiconCorrection>(), std::nullopt, std::nullopt,
                std::nullopt, std::nullopt, false, core::TakeAudioState::missing));
            landed->recomputeTexts();
            state().replaceReport(landed);
            ASSERT_TRUE(waitUntil(
                [&] {
                    QQuickItem* field = window().find(name);
                    return field && field->property("text").toString() == text;
                },
                60000));
        }
        if (HasFatalFailure()) return;
        QQuickItem* field = window().find(name);
        ASSERT_TRUE(field);
        QQuickItem* edit = textEditOf(field);
        QQuickItem* view = flickableOf(field);
        ASSERT_TRUE(edit && view);
        if (c.focused) {
            window().click(field, QPointF(10, 5));
            ASSERT_TRUE(waitUntil([&] { return edit->hasActiveFocus(); }));
        }
        if (c.pasted) {
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(&engine_.view(), Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(&engine_.view(), Qt::Key_V, Qt::ControlModifier);
            ASSERT_TRUE(waitUntil([&] { return field->property("text").toString().size() > text.size(); }, 60000));
        }
        window().settle();

        // What the field draws: the part of it the view shows, not the whole text.
        const QRectF drawn = edit->clipRect();
        EXPECT_LE(drawn.height(), view->height() + 1) << "draws " << drawn.height() << " px of " << edit->height();
        // Nor is it redrawn whole into a layer at each key.
        for (QQuickItem* around = edit; around != view; around = around->parentItem()) {
            const auto* layer = around->property("layer").value<QObject*>();
            EXPECT_FALSE(layer && layer->property("enabled").toBool()) << "a layer " << around->height() << " px high";
        }
        EXPECT_EQ(idleFrames(), 0);
        // Leave the field, so the next report starts unfocused.
        if (c.focused) QTest::keyClick(&engine_.view(), Qt::Key_Right);
    }
}

} // namespace
