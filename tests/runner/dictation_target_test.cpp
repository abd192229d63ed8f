#include "support/log_capture.h"
#include "runner/clipboard_lease.h"
#include "runner/dictation_target_controller.h"
#include "runner/global_hotkey_controller.h"
#include "runner/key_typer.h"
#include "runner/process_identity.h"
#include "runner/x11_display.h"
#include "support/async.h"
#include "x11_fixtures.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include <X11/keysym.h>

using parlavox::runner::DictationTargetController;
using parlavox::runner::X11Display;
using namespace parlavox::testing;

namespace {

const QString patientTitle = QStringLiteral("Dupont Marie - compte rendu");

QString longText()
{
    const QString sentence = QStringLiteral("Échographie abdominale : foie de taille normale, « homogène », 5 µg/j. ");
    QString text;
    while (text.size() < 1000) text += sentence;
    text.truncate(1000);
    return text;
}

class DictationTarget : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
        target_ = new TargetApp(patientTitle);
        ASSERT_TRUE(target_->waitReady()) << "the target application did not start";
    }
    static void TearDownTestSuite()
    {
        delete target_;
        target_ = nullptr;
    }

    void SetUp() override
    {
        display_ = X11Display::open();
        ASSERT_NE(display_, nullptr);
        controller_ = std::make_unique<DictationTargetController>(display_.get());
        // What earlier tests typed changed the keyboard mapping: the window manager handles
        // that first, and the windows of this test only after it.
        ASSERT_TRUE(keyboard_.waitWindowManagerIdle());
        ASSERT_TRUE(keyboard_.waitActive(target_->window()));
        target_->clear();
    }

    QVariantMap deliver(std::optional<QString> token, const QString& text, bool typeItOut)
    {
        return await(controller_->deliver(std::move(token), text, typeItOut));
    }
    // Types a marker and waits for it: the target handles its input in order, so anything sent
    // before it has arrived by then. Answers what the target held before the marker.
    QString textBeforeMarker()
    {
        EXPECT_TRUE(keyboard_.waitActive(target_->window()));
        const QString marker = QStringLiteral("#");
        EXPECT_EQ(deliver(std::nullopt, marker, true).value("status").toString(), "delivered");
        EXPECT_TRUE(waitUntil([&] { return target_->text().endsWith(marker); }));
        return target_->text().chopped(marker.size());
    }
    QString captureToken()
    {
        const auto captured = controller_->capture();
        EXPECT_TRUE(captured.has_value());
        return captured ? captured->value("token").toString() : QString();
    }
    // Captures the target once it is back in front of another application that just started.
    QString captureInFrontOf(TargetApp& other)
    {
        EXPECT_TRUE(other.waitReady());
        // Once it answers a command, the new application has sent its own request to be
        // activated (made when its window was mapped): the window manager handles the
        // target's after it.
        other.clear();
        EXPECT_TRUE(keyboard_.waitActive(other.window()));
        EXPECT_TRUE(keyboard_.waitActive(target_->window()));
        return captureToken();
    }

    static TargetApp* target_;
    TestKeyboard keyboard_;
    std::unique_ptr<X11Display> display_;
    std::unique_ptr<DictationTargetController> controller_;
};

TargetApp* DictationTarget::target_ = nullptr;

TEST_F(DictationTarget, ProbesTrustedAndCapturesTheFrontApplicationByItsClass)
{
    const QVariantMap probe = controller_->probe();
    EXPECT_EQ(probe, (QVariantMap{{"supported", true}, {"trusted", true}, {"canPrompt", false}}));

    const auto first = controller_->capture();
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->value("token").toString().startsWith("x11:"));
    EXPECT_EQ(first->value("appName").toString(), "ParlavoxTarget");
    EXPECT_EQ(first->value("title").toString(), "");
    const auto second = controller_->capture();
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(first->value("token"), second->value("token")) << "tokens are never reused";

    const QString token = first->value("token").toString();
    EXPECT_TRUE(controller_->isTargetValid(token));
    controller_->release(token);
    EXPECT_FALSE(controller_->isTargetValid(token));
    EXPECT_FALSE(controller_->isTargetValid(""));
    controller_->release("x11:999"); // never issued: nothing happens
}

TEST_F(DictationTarget, DeliversTextExactlyByPasteAndByKeystrokes)
{
    struct Case {
        const char* why;
        QString sent;
        QString received;
    };
    const Case cases[] = {
        {"accents and capitals", QStringLiteral("Électrocardiogramme : rythme sinusal régulier à 72/min, À REVOIR."),
         QStringLiteral("Électrocardiogramme : rythme sinusal régulier à 72/min, À REVOIR.")},
        {"symbols outside the keyboard", QStringLiteral("Dose : 5 µg « matin » — ½ ; Noël, ÇA VA ? 😀"),
         QStringLiteral("Dose : 5 µg « matin » — ½ ; Noël, ÇA VA ? 😀")},
        {"new lines and tabs", QStringLiteral("Antécédents :\n- HTA\n\tdiabète\nFin"),
         QStringLiteral("Antécédents :\n- HTA\n\tdiabète\nFin")},
        {"other control characters are dropped",
         QStringLiteral("a\x01z\x7f"
                        "b\rc\x1b"
                        "d"),
         QStringLiteral("azbcd")},
        {"a long text", longText(), longText()},
    };
    for (const bool typeItOut : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.why) + (typeItOut ? " (keystrokes)" : " (paste)"));
            target_->clear();
            const QString token = captureToken();
            const QVariantMap outcome = deliver(token, c.sent, typeItOut);
            EXPECT_EQ(outcome.value("status").toString(), "delivered");
            EXPECT_EQ(outcome.value("appName").toString(), "ParlavoxTarget");
            EXPECT_EQ(outcome.value("mode").toString(), typeItOut ? "keystrokes" : "paste");
            EXPECT_TRUE(target_->waitForText(c.received)) << "received: " << target_->text().toStdString();
        }
    }
}

TEST_F(DictationTarget, SpareKeycodesChangeOnlyOnceTheTargetHasReadTheKeysTypedWithThem)
{
    // More distinct characters outside the keyboard than there are slots on spare keycodes, so
    // that slots already typed with are mapped anew, then given back at the end. Only the
    // target's answer to a ping lets a slot change.
    const int room = parlavox::runner::KeyTyper(*display_).slotCount();
    ASSERT_GT(room, 0);
    QString text;
    for (char32_t c = U'\u0410'; text.size() < room + 8; ++c) text += QString::fromUcs4(&c, 1); // Cyrillic
    LogCapture log;
    EXPECT_EQ(deliver(captureToken(), text, true).value("status").toString(), "delivered");
    EXPECT_EQ(textBeforeMarker(), text);
    EXPECT_FALSE(log.contains("ping")) << "the target answered every ping";
}

TEST_F(DictationTarget, TypesRightWithCapsLockLockedAndLocksItAgain)
{
    keyboard_.setCapsLock(true);
    const QString text = QStringLiteral("Abc déf GHI «µ»");
    for (const bool typeItOut : {true, false}) {
        SCOPED_TRACE(typeItOut ? "keystrokes" : "paste");
        target_->clear();
        EXPECT_EQ(deliver(captureToken(), text, typeItOut).value("status").toString(), "delivered");
        EXPECT_TRUE(target_->waitForText(text)) << "received: " << target_->text().toStdString();
        EXPECT_TRUE(keyboard_.capsLocked());
    }
    keyboard_.setCapsLock(false);
}

TEST_F(DictationTarget, WaitsForAHeldModifierToBeReleased)
{
    const QString text = QStringLiteral("sans majuscule ajoutée");
    keyboard_.press(XK_Shift_L);
    QTimer::singleShot(300, [&] { keyboard_.release(XK_Shift_L); });
    EXPECT_EQ(deliver(captureToken(), text, true).value("status").toString(), "delivered");
    EXPECT_TRUE(target_->waitForText(text)) << "received: " << target_->text().toStdString();

    // Held for longer than the service waits: nothing is typed.
    controller_->modifierTimeout = std::chrono::milliseconds(200);
    keyboard_.press(XK_Control_L);
    const QVariantMap outcome = deliver(captureToken(), QStringLiteral("rien"), true);
    keyboard_.release(XK_Control_L);
    EXPECT_EQ(outcome.value("status").toString(), "failed");
    EXPECT_EQ(textBeforeMarker(), text);
}

TEST_F(DictationTarget, TheHotKeyStillHeldWhileTheTextGoesAnswersItsNextPress)
{
    parlavox::runner::GlobalHotkeyController hotkey(display_.get());
    int presses = 0;
    hotkey.onPressed = [&] { ++presses; };
    ASSERT_EQ(hotkey.registerChord(XK_d, {true, true, false, false}), "registered");
    // The press that stopped the take: its modifiers let go first, its D a moment later,
    // while the text is on its way.
    keyboard_.press(XK_Control_L);
    keyboard_.press(XK_Alt_L);
    keyboard_.press(XK_d);
    ASSERT_TRUE(waitUntil([&] { return presses == 1; }));
    keyboard_.release(XK_Alt_L);
    keyboard_.release(XK_Control_L);
    bool released = false;
    QTimer::singleShot(300, [&] {
        keyboard_.release(XK_d);
        released = true;
    });
    const QString text = QStringLiteral("Abdomen souple et dépressible.");
    EXPECT_EQ(deliver(captureToken(), text, false).value("status").toString(), "delivered");
    EXPECT_TRUE(target_->waitForText(text)) << "received: " << target_->text().toStdString();
    ASSERT_TRUE(waitUntil([&] { return released; }));

    keyboard_.press(XK_Control_L);
    keyboard_.press(XK_Alt_L);
    keyboard_.press(XK_d);
    keyboard_.release(XK_d);
    keyboard_.release(XK_Alt_L);
    keyboard_.release(XK_Control_L);
    EXPECT_TRUE(waitUntil([&] { return presses == 2; })) << "the next press was taken for the held key's repeat";
}

TEST_F(DictationTarget, AnotherClientsKeyboardGrabStopsTheDelivery)
{
    TestKeyboard other;
    ASSERT_TRUE(other.grabKeyboard());
    const QVariantMap outcome = deliver(captureToken(), QStringLiteral("secret"), true);
    other.ungrabKeyboard();
    EXPECT_EQ(outcome.value("status").toString(), "secureInput");
    EXPECT_EQ(outcome.value("appName").toString(), "");
    EXPECT_EQ(textBeforeMarker(), "");
}

TEST_F(DictationTarget, AClosedTargetIsGoneAndNothingIsTypedElsewhere)
{
    TargetApp closing(QStringLiteral("Closing"));
    ASSERT_TRUE(closing.waitReady());
    ASSERT_TRUE(keyboard_.waitActive(closing.window()));
    const QString token = captureToken();
    EXPECT_TRUE(controller_->isTargetValid(token));
    closing.kill();
    ASSERT_TRUE(keyboard_.waitActive(target_->window()));

    EXPECT_FALSE(controller_->isTargetValid(token));
    for (const bool typeItOut : {true, false}) {
        const QVariantMap outcome = deliver(token, QStringLiteral("perdu"), typeItOut);
        EXPECT_EQ(outcome.value("status").toString(), "targetGone");
        EXPECT_EQ(outcome.value("appName").toString(), "");
    }
    EXPECT_EQ(textBeforeMarker(), "");
}

TEST_F(DictationTarget, ActivatesTheCapturedTargetBeforeDelivering)
{
    const QString token = captureToken();
    TargetApp other(QStringLiteral("Other"));
    ASSERT_TRUE(other.waitReady());
    ASSERT_TRUE(keyboard_.waitActive(other.window()));

    EXPECT_EQ(deliver(token, QStringLiteral("ici"), true).value("status").toString(), "delivered");
    EXPECT_TRUE(target_->waitForText("ici")) << "received: " << target_->text().toStdString();
    EXPECT_EQ(other.text(), "");

    // Without a token the application in front at delivery time receives the text.
    EXPECT_EQ(deliver(std::nullopt, QStringLiteral("devant"), false).value("status").toString(), "delivered");
    EXPECT_TRUE(target_->waitForText("icidevant")) << "received: " << target_->text().toStdString();
}

TEST_F(DictationTarget, ActivatesTheTargetWhileTheActiveWindowStillNamesIt)
{
    TargetApp other(QStringLiteral("Other"));
    const QString token = captureInFrontOf(other);
    ASSERT_FALSE(token.isEmpty());

    // The window manager has not handled the move of the focus yet: _NET_ACTIVE_WINDOW still
    // names the target, which no longer holds the focus.
    FrozenWindowManager windowManager;
    ASSERT_TRUE(windowManager.frozen());
    keyboard_.focus(other.window());
    ASSERT_EQ(keyboard_.activeWindow(), target_->window());
    ASSERT_FALSE(keyboard_.holdsFocus(target_->window()));

    // Thawed once the delivery waits for the focus; it then has the whole backlog to handle.
    controller_->activationTimeout = std::chrono::milliseconds(5000);
    QTimer thawing;
    thawing.setSingleShot(true);
    QObject::connect(&thawing, &QTimer::timeout, [&] { windowManager.thaw(); });
    thawing.start(0);
    EXPECT_EQ(deliver(token, QStringLiteral("ici"), true).value("status").toString(), "delivered");
    EXPECT_TRUE(target_->waitForText("ici")) << "received: " << target_->text().toStdString();
    EXPECT_EQ(other.text(), "");
}

TEST_F(DictationTarget, StopsWhenTheFocusMovesMidDelivery)
{
    TargetApp other(QStringLiteral("Other"));
    const QString token = captureInFrontOf(other);
    ASSERT_FALSE(token.isEmpty());

    controller_->batchCharacters = 4;
    QString text;
    while (text.size() < 20000) text += QStringLiteral("abcd efgh ");
    // The focus moves as soon as the first keys reach the target, however far behind the
    // target itself is with handling them.
    keyboard_.watchKeys(target_->window());
    bool moved = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!moved && keyboard_.keysSeen() > 0) {
            moved = true;
            keyboard_.focus(other.window());
            keyboard_.activate(other.window());
        }
    });
    poll.start(1);
    LogCapture log;
    const QVariantMap outcome = deliver(token, text, true);
    poll.stop();
    ASSERT_TRUE(moved) << "delivery ended first: " << outcome.value("status").toString().toStdString() << " "
                       << log.lines().join(' ').toStdString();
    EXPECT_EQ(outcome.value("status").toString(), "foregroundDenied");
    EXPECT_TRUE(log.contains("characters")) << "how much was typed is logged";
    for (const QString& line : log.lines()) EXPECT_FALSE(line.contains("abcd")) << "never the text";

    // The focus is checked before each batch: at most the batch under way when the focus
    // moved can reach the other application (X has no atomic check).
    ASSERT_TRUE(keyboard_.waitActive(other.window()));
    EXPECT_EQ(deliver(std::nullopt, QStringLiteral("#"), true).value("status").toString(), "delivered");
    ASSERT_TRUE(waitUntil([&] { return other.text().endsWith('#'); })) << other.text().toStdString();
    EXPECT_LE(other.text().size() - 1, controller_->batchCharacters);
    // The target holds a part of the text's start.
    const QString typed = textBeforeMarker();
    EXPECT_FALSE(typed.isEmpty());
    EXPECT_LT(typed.size(), text.size());
    EXPECT_TRUE(text.startsWith(typed));
}

// The user's clipboard changes owner just before the paste: Qt must have caught up with the
// change before it is read, or it hands back stale formats as the user's.
TEST_F(DictationTarget, PasteGivesTheUsersClipboardBackWithEveryFormat)
{
    ASSERT_EQ(target_->ask("setclip", "clipset"), "clipset");
    const QByteArray before = target_->ask("clip", "clip");
    ASSERT_TRUE(before.contains("image=4x3")) << before.toStdString();

    EXPECT_EQ(deliver(captureToken(), QStringLiteral("collé"), false).value("status").toString(), "delivered");
    EXPECT_TRUE(target_->waitForText("collé")) << "received: " << target_->text().toStdString();
    // The user's text and image are back (the image may come back through another of its formats).
    auto part = [](const QByteArray& report, const QByteArray& key) {
        for (const QByteArray& piece : report.split(' ')) {
            if (piece.startsWith(key)) return piece;
        }
        return QByteArray();
    };
    // The target's own Qt lists the formats of our pasted text until it has handled the change
    // of owner that gave the user's data back; it reads what the clipboard holds once it has.
    QByteArray after;
    waitUntil([&] {
        after = target_->ask("clip", "clip");
        return !part(after, "image=").isEmpty();
    });
    EXPECT_EQ(part(after, "text/plain="), part(before, "text/plain="));
    EXPECT_FALSE(part(after, "text/plain=").isEmpty());
    EXPECT_EQ(part(after, "image="), "image=4x3") << after.toStdString();
    EXPECT_TRUE(part(after, "x-kde-passwordManagerHint=").isEmpty());
}

TEST_F(DictationTarget, PastedDataCarriesThePasswordManagerHint)
{
    parlavox::runner::DeliveryMimeData data(QStringLiteral("texte"));
    EXPECT_EQ(data.data("x-kde-passwordManagerHint"), "secret");
    EXPECT_EQ(data.text(), "texte");
}

TEST_F(DictationTarget, NamesNoWindowTitleInItsLogs)
{
    LogCapture log;
    target_->clear();
    const QString token = captureToken();
    TestKeyboard other;
    ASSERT_TRUE(other.grabKeyboard());
    deliver(token, QStringLiteral("x"), true);
    other.ungrabKeyboard();
    deliver(token, QStringLiteral("texte dicté"), true);
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains("Dupont")) << line.toStdString();
        EXPECT_FALSE(line.contains("dicté")) << line.toStdString();
    }
}

TEST_F(DictationTarget, NeverCapturesItself)
{
    QWidget own;
    own.setWindowTitle("Runner");
    own.show();
    ASSERT_TRUE(waitUntil([&] { return own.winId() != 0; }));
    ASSERT_TRUE(keyboard_.waitActive(own.winId()));
    EXPECT_FALSE(controller_->capture().has_value());
    EXPECT_EQ(deliver(std::nullopt, QStringLiteral("moi"), true).value("status").toString(), "noTarget");
    own.close();
}

TEST_F(DictationTarget, AnEmptyTextIsNoTargetBeforeAnyOtherCheck)
{
    const QString token = captureToken();
    EXPECT_EQ(deliver(token, "", true), (QVariantMap{{"status", "noTarget"}, {"appName", ""}, {"mode", "keystrokes"}}));
    EXPECT_EQ(deliver(token, "\x01\x02", false),
              (QVariantMap{{"status", "noTarget"}, {"appName", ""}, {"mode", "paste"}}));
}

TEST_F(DictationTarget, CapturesTheWindowThatHoldsTheFocusWhileTheWindowManagerLags)
{
    TargetApp other(QStringLiteral("Other"));
    ASSERT_FALSE(captureInFrontOf(other).isEmpty());
    // The user went to the other window (a click the busy window manager has not handled yet,
    // or xdotool's windowfocus): the keys go there, while _NET_ACTIVE_WINDOW names the target.
    FrozenWindowManager windowManager;
    ASSERT_TRUE(windowManager.frozen());
    keyboard_.focus(other.window());
    ASSERT_EQ(keyboard_.activeWindow(), target_->window());

    const QString token = captureToken();
    controller_->activationTimeout = std::chrono::milliseconds(300);
    EXPECT_EQ(deliver(token, QStringLiteral("ici"), true).value("status").toString(), "delivered");
    EXPECT_TRUE(other.waitForText("ici")) << "received: " << other.text().toStdString();
    windowManager.thaw();
    EXPECT_EQ(textBeforeMarker(), "") << "the window in front of the window manager's mind got nothing";
}

TEST_F(DictationTarget, NeverRefusesATargetThatHoldsTheFocus)
{
    TargetApp other(QStringLiteral("Other"));
    const QString token = captureInFrontOf(other);
    ASSERT_FALSE(token.isEmpty());
    ASSERT_TRUE(keyboard_.waitActive(other.window()));
    // The focus is back on the target; the window manager, busy (as after a new keyboard
    // layout), still names the other window active and answers no request.
    FrozenWindowManager windowManager;
    ASSERT_TRUE(windowManager.frozen());
    keyboard_.focus(target_->window());
    ASSERT_EQ(keyboard_.activeWindow(), other.window());

    controller_->activationTimeout = std::chrono::milliseconds(300);
    for (const bool typeItOut : {true, false}) {
        SCOPED_TRACE(typeItOut ? "keystrokes" : "paste");
        target_->clear();
        EXPECT_EQ(deliver(token, QStringLiteral("ici"), typeItOut).value("status").toString(), "delivered");
        EXPECT_TRUE(target_->waitForText("ici")) << "received: " << target_->text().toStdString();
    }
    windowManager.thaw();
    EXPECT_EQ(other.text(), "");
}

// The keyboard layout of the test's display for the scope, set with setxkbmap; the one
// before comes back at the end.
class KeyboardLayout {
public:
    KeyboardLayout()
    {
        QProcess query;
        query.start(QStringLiteral("setxkbmap"), {QStringLiteral("-query")});
        query.waitForFinished(20000);
        for (const QByteArray& line : query.readAllStandardOutput().split('\n')) {
            if (line.startsWith("layout:")) before_ = QString::fromUtf8(line.mid(7).trimmed());
        }
        EXPECT_FALSE(before_.isEmpty()) << "setxkbmap -query named no layout";
    }
    ~KeyboardLayout()
    {
        if (!before_.isEmpty()) set(before_);
    }
    static bool set(const QString& layout)
    {
        QProcess setting;
        setting.start(QStringLiteral("setxkbmap"), {layout});
        return setting.waitForFinished(20000) && setting.exitStatus() == QProcess::NormalExit
            && setting.exitCode() == 0;
    }

private:
    QString before_;
};

// Deliveries into text windows of other toolkits than the Runner's own: a Tk text widget,
// which does not answer pings and reads ahead of the keys it handles, and a GTK text view.
class ToolkitDelivery : public ::testing::Test {
protected:
    using Toolkit = TargetApp::Toolkit;

    static void SetUpTestSuite()
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
        TestDesktop desktop;
        for (const Toolkit toolkit : {Toolkit::tk, Toolkit::gtk}) {
            const QString title = QStringLiteral("Compte rendu ") + name(toolkit);
            auto target = TargetApp::of(toolkit, title);
            unsigned long window = 0;
            ASSERT_TRUE(waitUntil([&] { return (window = desktop.findWindow(title)) != 0; }, 20000))
                << "the " << name(toolkit).toStdString() << " target did not start (wish, python3-gi and "
                << "gir1.2-gtk-3.0 come from scripts/deps.sh)";
            target->setWindow(window);
            targets_[toolkit == Toolkit::gtk] = target.release();
        }
    }
    static void TearDownTestSuite()
    {
        for (TargetApp*& target : targets_) {
            delete target;
            target = nullptr;
        }
    }
    static QString name(Toolkit toolkit)
    {
        return toolkit == Toolkit::tk ? QStringLiteral("Tk") : QStringLiteral("GTK");
    }
    static TargetApp& target(Toolkit toolkit) { return *targets_[toolkit == Toolkit::gtk]; }

    void SetUp() override
    {
        display_ = X11Display::open();
        ASSERT_NE(display_, nullptr);
        controller_ = std::make_unique<DictationTargetController>(display_.get());
    }

    QVariantMap deliver(const QString& token, const QString& text, bool typeItOut)
    {
        return await(controller_->deliver(token, text, typeItOut));
    }
    // Empties the target, brings it in front and captures it.
    QString readyTarget(Toolkit toolkit)
    {
        TargetApp& app = target(toolkit);
        EXPECT_EQ(app.ask("clear", "cleared"), "cleared");
        EXPECT_TRUE(keyboard_.waitActive(app.window()));
        const auto captured = controller_->capture();
        EXPECT_TRUE(captured.has_value());
        return captured ? captured->value("token").toString() : QString();
    }
    // What the target holds once it holds as many characters as expected, or after a while.
    QString held(Toolkit toolkit, qsizetype expected)
    {
        QString text;
        waitUntil([&] { return (text = target(toolkit).fetchText()).size() >= expected; }, 20000);
        return text;
    }
    static std::string firstDifference(const QString& expected, const QString& got)
    {
        qsizetype i = 0;
        while (i < expected.size() && i < got.size() && expected.at(i) == got.at(i)) ++i;
        return QStringLiteral("at %1: expected \"%2\", got \"%3\" (%4 of %5 characters)")
            .arg(i)
            .arg(expected.mid(i, 12), got.mid(i, 12))
            .arg(got.size())
            .arg(expected.size())
            .toStdString();
    }

    static TargetApp* targets_[2];
    TestKeyboard keyboard_;
    std::unique_ptr<X11Display> display_;
    std::unique_ptr<DictationTargetController> controller_;
};

TargetApp* ToolkitDelivery::targets_[2] = {nullptr, nullptr};

TEST_F(ToolkitDelivery, EveryCopyHoldsTheDictatedTextOnTheFrenchGermanAndUsLayouts)
{
    // Digits, signs and letters, many of them off the first two levels of each layout, a
    // no-break space among them.
    const QString line = QStringLiteral(
        u"Tension 12/8 mmHg, 37,5 °C ; à revoir à 8 h 30 : « bien » — dose 2,5 mg/kg (x3) + 10 % @ é è ç ù µ "
        u"€\u00a0ê œ É ï ü ô â î û ë § ² À Ç ½.\n");
    const QString offEveryLayout = QStringLiteral(u"«»—€êœÉïôâîûëÀǽ\u00a0");
    QString text;
    while (std::count_if(text.cbegin(), text.cend(), [&](QChar c) { return offEveryLayout.contains(c); }) < 200) {
        text += line;
    }
    text.chop(1);

    KeyboardLayout layouts;
    QStringList figures;
    for (const QString layout : {"fr", "de", "us"}) {
        ASSERT_TRUE(KeyboardLayout::set(layout)) << layout.toStdString();
        ASSERT_TRUE(keyboard_.waitWindowManagerIdle());
        for (const Toolkit toolkit : {Toolkit::tk, Toolkit::gtk}) {
            for (const bool typeItOut : {true, false}) {
                const QString where = name(toolkit) + " " + layout + (typeItOut ? " keystrokes" : " paste");
                SCOPED_TRACE(where.toStdString());
                constexpr int copies = 2;
                int exact = 0;
                for (int copy = 0; copy < copies; ++copy) {
                    const QVariantMap outcome = deliver(readyTarget(toolkit), text, typeItOut);
                    const QString got = held(toolkit, text.size());
                    EXPECT_EQ(outcome.value("status").toString(), "delivered");
                    EXPECT_TRUE(got == text) << firstDifference(text, got);
                    if (outcome.value("status") == "delivered" && got == text) ++exact;
                }
                figures << QStringLiteral("%1: %2/%3 exact").arg(where).arg(exact).arg(copies);
            }
        }
    }
    std::cout << "Copies exact per target, layout and mode (" << text.size() << " characters each):\n  "
              << figures.join(QStringLiteral("\n  ")).toStdString() << std::endl;
}

TEST_F(ToolkitDelivery, BeyondTheSpareKeysTkIsToldWhatPartItHoldsAndGtkGetsItAll)
{
    // More distinct characters off the keyboard than spare keycodes have slots, each twice.
    const int room = parlavox::runner::KeyTyper(*display_).slotCount();
    ASSERT_GT(room, 0);
    QString distinct;
    for (char32_t c = U'\u0410'; distinct.size() < room + 10; ++c) distinct += QString::fromUcs4(&c, 1);
    const QString text = distinct + QStringLiteral(" ") + distinct;
    ASSERT_TRUE(keyboard_.waitWindowManagerIdle());

    // Tk gives no sign of having read its keys: no slot is ever mapped anew under it. It holds
    // exactly the text's start, up to the first character that found no free slot.
    LogCapture log;
    const QVariantMap partial = deliver(readyTarget(Toolkit::tk), text, true);
    EXPECT_EQ(partial.value("status").toString(), "failed");
    EXPECT_EQ(partial.value("inserted").toInt(), room);
    const QString got = held(Toolkit::tk, room);
    EXPECT_EQ(got, text.left(room)) << firstDifference(text.left(room), got);
    EXPECT_TRUE(log.contains(QStringLiteral("after %1 of %2 characters").arg(room).arg(text.size())))
        << log.lines().join('\n').toStdString();

    // GTK answers pings: once it has, slots it read go to other characters.
    const QVariantMap whole = deliver(readyTarget(Toolkit::gtk), text, true);
    EXPECT_EQ(whole.value("status").toString(), "delivered");
    EXPECT_FALSE(whole.contains("inserted"));
    const QString all = held(Toolkit::gtk, text.size());
    EXPECT_EQ(all, text) << firstDifference(text, all);
}

TEST(ProcessIdentity, NamesOneProcessByItsStartTime)
{
    const auto own = parlavox::runner::processStartTime(QCoreApplication::applicationPid());
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(parlavox::runner::processStartTime(QCoreApplication::applicationPid()), own);
    QProcess ended;
    ended.start("sleep", {"30"});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 pid = ended.processId();
    EXPECT_TRUE(parlavox::runner::processStartTime(pid).has_value());
    ended.kill();
    ASSERT_TRUE(ended.waitForFinished());
    EXPECT_FALSE(parlavox::runner::processStartTime(pid).has_value());
    EXPECT_FALSE(parlavox::runner::processStartTime(0).has_value());
}

} // namespace
