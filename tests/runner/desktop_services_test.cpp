// The App's desktop services over the Runner's real X11 services.
#include "app/core/app_notices.h"
#include "app/desktop/dictation_delivery_service.h"
#include "app/desktop/dictation_target_client.h"
#include "app/desktop/dictation_toggle.h"
#include "app/desktop/global_hotkey_client.h"
#include "app/desktop/global_hotkey_service.h"
#include "engine/method_channel.h"
#include "runner/runner_services.h"
#include "support/async.h"
#include "x11_fixtures.h"

#include <QProperty>

#include <gtest/gtest.h>

#include <X11/keysym.h>

using namespace parlavox::desktop;
using namespace parlavox::testing;
using parlavox::core::DictationDeliveryMode;
using parlavox::core::DictationTargetPolicy;
using parlavox::core::HotkeyChord;
using parlavox::core::ReportFormattingMode;

namespace {

// Runs the App's hotkey and delivery services against the Runner's X11 channel handlers, with both
// sides joined by one messenger. The fixture registers the channels first; each test then builds a
// client on that messenger and a service on top of the client. Settings reach a service as
// bindables onto local properties, so a test changes a setting by assigning the property. The stub
// dictation lets the hotkey test observe toggles without recording anything, while the delivery
// test goes from arming to outcome with no dictation object.
class CountingDictation : public DictationToggle {
public:
    bool hasTakeInProgress() const override { return recording; }
    QCoro::Task<std::optional<QString>> toggle(QString, QString) override
    {
        // Counted apart from the flag, because two toggles would leave `recording` false again, as
        // if nothing had happened.
        ++toggles;
        recording = !recording;
        co_return std::nullopt;
    }
    int toggles = 0;
    bool recording = false;
};

class DesktopServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without a
        // display.
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
        services_.registerChannels(messenger_);
        // Keys typed by earlier tests changed the keyboard mapping: the window manager
        // handles that before the windows and key grabs of this test.
        ASSERT_TRUE(keyboard_.waitWindowManagerIdle());
    }

    // Members are destroyed in reverse order, so the services go before the messenger that their
    // channels were registered on.
    parlavox::engine::BinaryMessenger messenger_;
    parlavox::runner::RunnerServices services_;
    parlavox::core::AppNotices notices_;
    TestKeyboard keyboard_;
};

TEST_F(DesktopServices, TheHotKeyPressedOnTheKeyboardTogglesDictationOnce)
{
    GlobalHotkeyClient client(messenger_);
    CountingDictation dictation;
    // The service binds to these properties, so they are declared before it and outlive it.
    QProperty<bool> enabled{true};
    // The default chord has to match the Control, Alt and D pressed below and grabbed later by the
    // other client.
    QProperty<HotkeyChord> chord{HotkeyChord{}};
    GlobalHotkeyService service({QBindable<bool>(&enabled), QBindable<HotkeyChord>(&chord)}, client, dictation,
                                notices_);
    int started = 0;
    await(service.start({}, {}, [&] { ++started; }, {}));
    ASSERT_EQ(service.status(), GlobalHotkeyStatus::registered);

    keyboard_.press(XK_Control_L);
    keyboard_.press(XK_Alt_L);
    for (int i = 0; i < 4; ++i) keyboard_.press(XK_d); // held: it repeats
    keyboard_.release(XK_d);
    keyboard_.release(XK_Alt_L);
    keyboard_.release(XK_Control_L);
    EXPECT_TRUE(waitUntil([&] { return dictation.toggles == 1; }));
    EXPECT_EQ(started, 1);

    // A chord another client holds is taken, with its notice.
    enabled = false;
    // X refuses a key grab that another client already holds, so the service must have let go of
    // the chord before `other` can take it.
    EXPECT_TRUE(waitUntil([&] { return service.status() == GlobalHotkeyStatus::idle; }));
    TestKeyboard other;
    ASSERT_TRUE(other.grabKey(XK_d, 0x4 | 0x8)); // Control and Alt (Mod1)
    enabled = true;
    EXPECT_TRUE(waitUntil([&] { return service.status() == GlobalHotkeyStatus::taken; }));
    ASSERT_TRUE(notices_.latest().has_value());
    EXPECT_EQ(notices_.latest()->description, "hotkeyTakenDescription");
    other.ungrabKey(XK_d, 0x4 | 0x8);
    service.dispose();
}

TEST_F(DesktopServices, ATakeIsDeliveredIntoTheApplicationCapturedAtTheStart)
{
    TargetApp target(QStringLiteral("Compte rendu"));
    ASSERT_TRUE(target.waitReady());
    ASSERT_TRUE(keyboard_.waitActive(target.window()));

    DictationTargetClient client(messenger_);
    QProperty<bool> insert{true};
    QProperty<DictationTargetPolicy> policy{DictationTargetPolicy::whereDictationStarted};
    QProperty<DictationDeliveryMode> mode{DictationDeliveryMode::keystrokes};
    QProperty<bool> format{false};
    QProperty<ReportFormattingMode> formatting{ReportFormattingMode::off};
    DictationDeliveryService service({QBindable<bool>(&insert), QBindable<DictationTargetPolicy>(&policy),
                                      QBindable<DictationDeliveryMode>(&mode), QBindable<bool>(&format),
                                      QBindable<ReportFormattingMode>(&formatting)},
                                     client, {}, notices_);
    for (const auto deliveryMode : {DictationDeliveryMode::keystrokes, DictationDeliveryMode::paste}) {
        SCOPED_TRACE(parlavox::core::enumName(deliveryMode).toStdString());
        target.clear();
        mode = deliveryMode;
        await(service.armForDictation());
        ASSERT_TRUE(service.arming() && service.arming()->token);
        // Copied before `takeArming()` hands the arming over, so that the token can still be
        // checked after the delivery.
        const QString token = *service.arming()->token;
        await(service.handleOutcome(service.takeArming(), QStringLiteral("Première prise « dictée ».")));
        // The expected text ends with a space that the dictated text lacks: the service adds it
        // even with formatting off.
        EXPECT_TRUE(target.waitForText(QStringLiteral("Première prise « dictée ». "))) << target.text().toStdString();
        ASSERT_TRUE(service.lastResult());
        EXPECT_EQ(service.lastResult()->status, DictationInsertionStatus::delivered);
        EXPECT_EQ(service.lastResult()->appName, "ParlavoxTarget");
        // Asks the Runner's own controller, not the App's client, so this shows the release went
        // through the channel.
        EXPECT_FALSE(services_.dictationTarget().isTargetValid(token)) << "the token was released";
    }
    EXPECT_TRUE(notices_.notices().isEmpty());
}

} // namespace
