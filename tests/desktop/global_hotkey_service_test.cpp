#include "app/core/app_notices.h"
#include "app/desktop/dictation_toggle.h"
#include "app/desktop/global_hotkey_client.h"
#include "app/desktop/global_hotkey_service.h"
#include "support/log_capture.h"
#include "fake_channel.h"
#include "support/async.h"

#include <QCoroSignal>
#include <QProperty>

#include <gtest/gtest.h>

using namespace parlavox::desktop;
using parlavox::core::AppNotices;
using parlavox::core::HotkeyChord;
using parlavox::engine::ChannelReply;
using parlavox::testing::await;
using parlavox::testing::FakeChannel;
using parlavox::testing::waitUntil;

namespace {

// The dictation workflow: counts toggles; a toggle ends when the test says so.
class FakeDictation : public QObject, public DictationToggle {
    Q_OBJECT
public:
    bool hasTakeInProgress() const override { return recording; }
    // The steps are ordered for the tests: the call is counted at once, then it may wait, and only
    // then does it fail or flip the recording state. A toggle that returns an error key leaves
    // that state as it was.
    QCoro::Task<std::optional<QString>> toggle(QString language, QString title) override
    {
        ++toggles;
        lastLanguage = language;
        lastTitle = title;
        if (holdToggles) {
            // Suspends the coroutine until the test emits finish(), which keeps the service busy
            // for as long as the test needs.
            auto finishing = qCoro(this, &FakeDictation::finish);
            co_await finishing;
        }
        if (throwing) throw std::runtime_error("recorder exploded");
        if (!errorKey) recording = !recording;
        co_return errorKey;
    }
    int toggles = 0;
    bool recording = false;
    bool holdToggles = false;
    bool throwing = false;
    std::optional<QString> errorKey;
    QString lastLanguage, lastTitle;

signals:
    void finish();
};

// The service is declared after the messenger, client, dictation, notices and settings, since it
// is built from them. The callbacks given in start() write to the fixture's fields.
class GlobalHotkeyServiceTest : public ::testing::Test {
protected:
    GlobalHotkeyServiceTest()
        : runner_(messenger_, GlobalHotkeyClient::channelName), client_(messenger_),
          service_({QBindable<bool>(&enabled_), QBindable<HotkeyChord>(&chord_)}, client_, dictation_, notices_)
    {
        // registerStatus_ is read on each call, so a test can change it before the next
        // registration.
        runner_.answer = [this](const parlavox::engine::MethodCall& call) {
            if (call.method == "register") return ChannelReply::value(QVariantMap{{"status", registerStatus_}});
            return ChannelReply::value();
        };
    }

    void start()
    {
        // The callbacks supply the language and title, count started dictations and collect the
        // error keys meant for the panel.
        await(service_.start([] { return std::optional<QString>("de"); },
                             [] { return std::optional<QString>("Titre"); }, [this] { ++started_; },
                             [this](QString key) { overlayErrors_ << key; }));
    }
    void press()
    {
        // A second channel object with the same name plays the Runner's side and calls into the
        // App's handler. In the once-at-a-time test, press() returns while the first toggle is
        // still held.
        parlavox::engine::MethodChannel runnerEnd(messenger_, GlobalHotkeyClient::channelName);
        await(runnerEnd.invokeAppMethod("pressed"));
    }

    parlavox::engine::BinaryMessenger messenger_;
    FakeChannel runner_;
    GlobalHotkeyClient client_;
    FakeDictation dictation_;
    AppNotices notices_;
    QProperty<bool> enabled_{true};
    QProperty<HotkeyChord> chord_{HotkeyChord{}};
    GlobalHotkeyService service_;
    QString registerStatus_ = "registered";
    int started_ = 0;
    QStringList overlayErrors_;
};

TEST_F(GlobalHotkeyServiceTest, FollowsTheSettingsAndReportsFailures)
{
    parlavox::testing::LogCapture log;
    start();
    EXPECT_EQ(runner_.methods(), QStringList{"register"});
    EXPECT_EQ(service_.status(), GlobalHotkeyStatus::registered);
    EXPECT_TRUE(log.contains("Global hotkey registered: Ctrl+Alt+D"));
    EXPECT_TRUE(notices_.notices().isEmpty());

    // Assigning the property is enough to trigger the change, but the call to the Runner follows
    // later, hence the waits.
    enabled_ = false;
    EXPECT_TRUE(waitUntil([&] { return runner_.methods().endsWith("unregister"); }));
    EXPECT_TRUE(waitUntil([&] { return service_.status() == GlobalHotkeyStatus::idle; }));
    EXPECT_TRUE(notices_.notices().isEmpty()) << "turning it off is no failure";

    struct Case {
        const char* status;
        GlobalHotkeyStatus expected;
        const char* descriptionKey;
    };
    // A status the client does not know is treated as failed.
    const Case failures[] = {
        {"taken", GlobalHotkeyStatus::taken, "hotkeyTakenDescription"},
        {"failed", GlobalHotkeyStatus::failed, "hotkeyFailedDescription"},
        {"gibberish", GlobalHotkeyStatus::failed, "hotkeyFailedDescription"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.status);
        registerStatus_ = c.status;
        // The hotkey is still off here, so this settles without a registration. The next two lines
        // then ask the Runner with the status of this case.
        await(service_.applyRegistration());
        enabled_ = true;
        await(service_.applyRegistration());
        EXPECT_EQ(service_.status(), c.expected);
        ASSERT_TRUE(notices_.latest().has_value());
        EXPECT_EQ(notices_.latest()->titleKey, "hotkeyErrorTitle");
        EXPECT_EQ(notices_.latest()->description, c.descriptionKey);
        EXPECT_EQ(notices_.latest()->args.value("chord").toString(), "Ctrl+Alt+D");
        // Back to off, so that the next case registers anew and does not find the hotkey already
        // on.
        enabled_ = false;
        await(service_.applyRegistration());
    }

    // A chord the rule refuses never reaches the Runner.
    const qsizetype calls = runner_.calls.size();
    // Shift with the letter A is how a capital is typed. The chord changes while the hotkey is
    // off, and only calls recorded after this point are searched for "register".
    chord_ = HotkeyChord{97, false, false, true, false};
    enabled_ = true;
    EXPECT_TRUE(waitUntil([&] { return service_.status() == GlobalHotkeyStatus::unregistrable; }));
    EXPECT_EQ(notices_.latest()->description, "hotkeyUnregistrableDescription");
    EXPECT_FALSE(runner_.methods().mid(calls).contains("register"));
}

TEST_F(GlobalHotkeyServiceTest, UnsupportedIsQuiet)
{
    // Set before start(), which already sends the first registration.
    registerStatus_ = "unsupported";
    start();
    EXPECT_EQ(service_.status(), GlobalHotkeyStatus::unsupported);
    EXPECT_TRUE(notices_.notices().isEmpty());
}

TEST_F(GlobalHotkeyServiceTest, SuspensionsNest)
{
    start();
    // Suspensions are counted: two of them send one unregister, and only the matching second
    // resume registers again.
    await(service_.suspend());
    await(service_.suspend());
    EXPECT_EQ(service_.status(), GlobalHotkeyStatus::idle);
    await(service_.resume());
    EXPECT_EQ(service_.status(), GlobalHotkeyStatus::idle);
    EXPECT_EQ(runner_.methods(), (QStringList{"register", "unregister"}));
    await(service_.resume());
    EXPECT_EQ(service_.status(), GlobalHotkeyStatus::registered);
    EXPECT_EQ(runner_.methods(), (QStringList{"register", "unregister", "register"}));
    // An extra resume must not push the count below zero, or the next suspension would have no
    // effect.
    await(service_.resume()); // without a suspension: nothing
    EXPECT_EQ(runner_.calls.size(), 3);
}

TEST_F(GlobalHotkeyServiceTest, APressTogglesDictationOnceAtATime)
{
    start();
    dictation_.holdToggles = true;
    press();
    // This press is dropped, not queued: the count stays at 1 and no second toggle follows once
    // the first ends.
    press(); // still busy with the first
    EXPECT_EQ(dictation_.toggles, 1);
    emit dictation_.finish();
    EXPECT_TRUE(waitUntil([&] { return started_ == 1; }));
    EXPECT_EQ(dictation_.lastLanguage, "de");
    EXPECT_EQ(dictation_.lastTitle, "Titre");

    // Stopping does not present the panel again.
    dictation_.holdToggles = false;
    // The first toggle left the dictation recording, so this one stops it and started_ stays at 1.
    press();
    EXPECT_TRUE(waitUntil([&] { return dictation_.toggles == 2; }));
    EXPECT_EQ(started_, 1);
}

TEST_F(GlobalHotkeyServiceTest, ToggleErrorsReachThePanelAndTheNotices)
{
    start();
    // An error key returned by the toggle goes unchanged to the panel and the notices, and the
    // start callback is not called.
    dictation_.errorKey = "errorRecordingModelNotReadyDescription";
    press();
    EXPECT_TRUE(waitUntil([&] { return overlayErrors_.size() == 1; }));
    EXPECT_EQ(overlayErrors_.first(), "errorRecordingModelNotReadyDescription");
    EXPECT_EQ(notices_.latest()->description, "errorRecordingModelNotReadyDescription");
    EXPECT_EQ(started_, 0);

    dictation_.errorKey.reset();
    // An exception carries no key, so the service puts a general one in its place.
    dictation_.throwing = true;
    press();
    EXPECT_TRUE(waitUntil([&] { return overlayErrors_.size() == 2; }));
    EXPECT_EQ(overlayErrors_.last(), "errorRecordingUnknownDescription");
    // Not stuck busy after a failure.
    dictation_.throwing = false;
    press();
    EXPECT_TRUE(waitUntil([&] { return dictation_.toggles == 3; }));
}

TEST_F(GlobalHotkeyServiceTest, DisposeUnregistersAndStopsListening)
{
    start();
    // dispose() does not wait for the Runner, so the unregister call is awaited separately.
    service_.dispose();
    EXPECT_TRUE(waitUntil([&] { return runner_.methods().endsWith("unregister"); }));
    EXPECT_FALSE(messenger_.hasAppHandler(GlobalHotkeyClient::channelName));
    // Switching the setting after disposal would register again if the service still followed it.
    enabled_ = false;
    enabled_ = true;
    // Gives a queued reaction the chance to run; without it the check could pass merely by being
    // early.
    QCoreApplication::processEvents();
    EXPECT_EQ(runner_.methods(), (QStringList{"register", "unregister"}));
}

} // namespace

#include "global_hotkey_service_test.moc"
