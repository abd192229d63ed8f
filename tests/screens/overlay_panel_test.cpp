/*
 * Drives the overlay panel from both ends of its named ports. Most tests load the panel's QML root
 * alone, against a fake host that sends state maps and records the commands coming back; the last
 * one has the real overlay host show the panel and checks that its messages fit. Messages arrive
 * asynchronously, so a test that sends one waits for the store's state or for the number of
 * commands before it looks at the result. The host's port must be registered before the panel is
 * built, or the panel's hello is not sent.
 */
#include "app/application/dictation_controller.h"
#include "app/application/overlay_host.h"
#include "app/audio/microphone_error.h"
#include "app/desktop/dictation_insertion_result.h"
#include "app/desktop/overlay_command.h"
#include "app/desktop/overlay_panel_state.h"
#include "app/kit/translator.h"
#include "app/screens/overlay/overlay_panel_view_store.h"
#include "app/storage/database_error.h"
#include "engine/port_registry.h"
#include "screens/root_view_fixture.h"
#include "support/qml_fixture.h"
#include "support/text_fit.h"

#include <QQuickWindow>

using namespace parlavox;
using parlavox::desktop::OverlayAction;
using parlavox::desktop::OverlayCommand;
using parlavox::desktop::OverlayPanelState;
using parlavox::desktop::OverlayRecorderState;
using parlavox::engine::PortRegistry;
using parlavox::engine::ReceivePort;
using parlavox::screens::OverlayPanelViewStore;
using parlavox::testing::await;
using parlavox::testing::waitUntil;

namespace {

// The main engine's end of the ports, as the panel sees it: it records the commands.
class FakeHost {
public:
    // The handler is connected before the name is registered, so no command can come in unheard.
    // Messages that do not decode as a command are left out of the list.
    FakeHost()
    {
        QObject::connect(&port_, &ReceivePort::messageReceived, [this](const QVariant& message) {
            if (auto command = OverlayCommand::fromMessage(message)) commands.push_back(command->action);
        });
        PortRegistry::instance().registerPortWithName(&port_, OverlayPanelViewStore::hostPortName);
    }
    // The registry is shared by the whole process. A name left behind would let a later test find
    // a host that is gone, and the test without a host depends on there being none.
    ~FakeHost() { PortRegistry::instance().removePortNameMapping(OverlayPanelViewStore::hostPortName); }

    void send(const QVariant& message)
    {
        // Looked up at each send, because the name is there only once a panel has registered it.
        // Without a panel the assertion fails and nothing is sent.
        const auto panel = PortRegistry::instance().lookupPortByName(OverlayPanelViewStore::panelPortName);
        ASSERT_TRUE(panel.has_value());
        panel->send(message);
    }

    std::vector<OverlayAction> commands;

private:
    ReceivePort port_;
};

// The panel's labels as the host sends them, in French.
QMap<QString, QString> frenchLabels()
{
    QMap<QString, QString> labels;
    for (const auto& [label, key] : parlavox::desktop::overlayLabelKeys) {
        const auto entry = parlavox::kit::TranslationCatalog::instance().entry("fr", key);
        // A key that has no French entry gives an empty label here instead of stopping the test.
        labels.insert(label, entry ? entry->toString() : QString());
    }
    return labels;
}

// Levels computed from the index alone, so that each run draws the same meter. The sine part lies
// between 0 and 1 and the factor after it between 0.3 and 0.9, which keeps the levels from 0.15 to
// 0.87.
QList<float> wave(int count)
{
    QList<float> levels;
    for (int i = 0; i < count; ++i) levels << float(0.15 + 0.8 * std::abs(std::sin(i * 0.37)) * (i % 7 + 3) / 10.0);
    return levels;
}

class OverlayPanelTest : public QmlFixture {
protected:
    void SetUp() override
    {
        QmlFixture::SetUp();
        imports_ += QStringLiteral("import Parlavox.Screens\n");
        window_->setColor(Qt::transparent);
    }

    void TearDown() override
    {
        // The store was found beneath the QML root, so the pointer is dropped before the base
        // class tears the view down. The panel's port name goes afterwards, so that the next test
        // does not find this one's panel.
        store_ = nullptr;
        QmlFixture::TearDown();
        PortRegistry::instance().removePortNameMapping(OverlayPanelViewStore::panelPortName);
    }

    // The overlay engine's root, at the panel's size.
    void loadPanel()
    {
        root_ = load(QStringLiteral("OverlayAppRoot { width: 400; height: 92 }"));
        ASSERT_NE(root_, nullptr);
        show();
        resizeWindow(400, 92);
        store_ = root_->findChild<OverlayPanelViewStore*>();
        ASSERT_NE(store_, nullptr);
    }

    // Sends the state as the host would and waits until the view has it.
    void receive(const OverlayPanelState& state)
    {
        host_.send(state.toMap());
        // A state equal to the one the store already holds passes at once. A test that needs to
        // know its message has arrived must therefore send one that differs from the last.
        ASSERT_TRUE(waitUntil([&] { return store_->state() == state; }));
        QCoreApplication::processEvents();
    }

    // A missing item fails the test with its name and comes back as null. ASSERT cannot be used
    // here, since it needs a function that returns nothing.
    QQuickItem* item(const char* name) const
    {
        auto* found = root_->findChild<QQuickItem*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void click(const char* name, bool twice = false)
    {
        QQuickItem* target = item(name);
        // The click goes to the window at the item's centre, as a real mouse event, so a disabled
        // button gets the chance to ignore it.
        const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        if (twice) {
            QTest::mouseDClick(window_.get(), Qt::LeftButton, {}, centre);
        } else {
            QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre);
        }
        QCoreApplication::processEvents();
    }

    // The commands the host has received once the ports have delivered them.
    std::vector<OverlayAction> sentCommands(size_t expected)
    {
        // The result of the wait is not checked: after two seconds the caller gets whatever has
        // come, and its own comparison then shows which commands are missing. The list can also
        // hold more than expected.
        waitUntil([&] { return host_.commands.size() >= expected; }, 2000);
        return host_.commands;
    }

    // Built with the fixture, and so before loadPanel, which lets the panel find the host's port
    // and say hello.
    FakeHost host_;
    // Both point into the loaded QML tree and are null until loadPanel has run.
    QQuickItem* root_ = nullptr;
    OverlayPanelViewStore* store_ = nullptr;
};

TEST_F(OverlayPanelTest, SaysHelloToTheHostWhenBuilt)
{
    loadPanel();
    EXPECT_EQ(sentCommands(1), std::vector<OverlayAction>{OverlayAction::hello});
}

TEST(OverlayPanelPorts, WithoutAHostNoHelloIsSentAndTheFirstCommandAfterItFindsIt)
{
    OverlayPanelViewStore store;
    store.connectToHost();
    store.toggleRecording(); // dropped: nobody to send it to
    // The host appears only now. The store has to find it at the next command, without a second
    // connectToHost.
    FakeHost host;
    store.transcribe();
    EXPECT_TRUE(waitUntil([&] { return !host.commands.empty(); }, 2000));
    // Gives the dropped toggle a last chance to turn up before the list is compared, as it must
    // not be sent late.
    QCoreApplication::processEvents();
    EXPECT_EQ(host.commands, std::vector<OverlayAction>{OverlayAction::transcribe});
}

TEST_F(OverlayPanelTest, ShowsTheDefaultStateUntilTheHostSpeaks)
{
    loadPanel();
    EXPECT_TRUE(item("overlayRecordButton")->isEnabled()) << "the record button works at once";
    EXPECT_EQ(item("overlayElapsed")->property("text").toString(), "00:00");
    EXPECT_FALSE(item("overlayMeter")->isVisible());
    for (const char* button : {"overlayTranscribeButton", "overlayGenerateReportButton", "overlayDiscardButton"}) {
        SCOPED_TRACE(button);
        EXPECT_FALSE(item(button)->isEnabled());
    }
    EXPECT_EQ(item("overlayStatusText")->property("text").toString(), "");
    EXPECT_EQ(item("overlayStatusDot")->property("status").toInt(), int(parlavox::kit::PxStatus::Ready));
}

TEST_F(OverlayPanelTest, DrawsWhatTheHostSends)
{
    loadPanel();
    struct Case {
        const char* why;
        OverlayPanelState state;
        bool recording;
        bool meter;
        bool held;
        QString status;
        parlavox::kit::PxStatus dot;
        const char* colour;
        QString recordLabel;
    };
    const QMap<QString, QString> labels = frenchLabels();
    auto make = [&](OverlayRecorderState recorder, std::optional<QString> title, std::optional<QString> error,
                    std::optional<QString> insertion) {
        OverlayPanelState state;
        state.recorderState = recorder;
        state.reportTitle = title;
        state.errorMessage = error;
        state.insertionMessage = insertion;
        state.labels = labels;
        // Levels are sent in the idle cases too, so a hidden meter there is due to the recorder's
        // state and not to a lack of levels.
        state.amplitudes = wave(40);
        // 187 900 ms is 187 whole seconds, 3 × 60 + 7, so the elapsed text reads 03:07 in each
        // case, idle or not.
        state.duration = std::chrono::milliseconds(187'900);
        return state;
    };
    using enum OverlayRecorderState;
    using parlavox::kit::PxStatus;
    // The status line has an order of precedence. An error comes before the recorder's status, and
    // an insertion message replaces the report's title while idle but gives way while recording.
    // The meter counts as held in each case except recording, even when it is hidden.
    const Case cases[] = {
        {"idle shows the report's title", make(idle, "Scanner thoracique", {}, {}), false, false, true,
         "Scanner thoracique", PxStatus::Ready, "text.meta", labels["record"]},
        {"idle without a report", make(idle, {}, {}, {}), false, false, true, labels["noReport"], PxStatus::Ready,
         "text.meta", labels["record"]},
        {"recording", make(recording, "Scanner", {}, {}), true, true, false, labels["statusRecording"],
         PxStatus::Recording, "accent.dangerInk", labels["pause"]},
        {"paused: record label, held meter", make(paused, "Scanner", {}, {}), false, true, true, labels["statusPaused"],
         PxStatus::Recording, "accent.dangerInk", labels["record"]},
        {"an error wins, also while recording", make(recording, "Scanner", "Micro absent", "Inséré"), true, true, false,
         "Micro absent", PxStatus::Corrupt, "accent.dangerInk", labels["pause"]},
        {"an insertion message while idle", make(idle, "Scanner", {}, "Texte inséré"), false, false, true,
         "Texte inséré", PxStatus::Ready, "text.meta", labels["record"]},
        {"an insertion message is not shown while recording", make(recording, "Scanner", {}, "Texte inséré"), true,
         true, false, labels["statusRecording"], PxStatus::Recording, "accent.dangerInk", labels["pause"]},
    };
    // The cases share one panel, so each state must also clear what the one before it left. The
    // idle insertion case follows the error case, for example, and has to lose both the error text
    // and its danger colour.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        receive(c.state);
        EXPECT_EQ(item("overlayRecordButton")->property("recording").toBool(), c.recording);
        EXPECT_EQ(item("overlayRecordButton")->property("tooltipLabel").toString(), c.recordLabel);
        EXPECT_EQ(item("overlayMeter")->isVisible(), c.meter);
        EXPECT_EQ(item("overlayMeter")->property("held").toBool(), c.held);
        EXPECT_EQ(item("overlayStatusText")->property("text").toString(), c.status);
        EXPECT_EQ(item("overlayStatusText")->property("color").value<QColor>(), theme().colorOf(c.colour));
        EXPECT_EQ(item("overlayStatusDot")->property("status").toInt(), int(c.dot));
        EXPECT_EQ(item("overlayElapsed")->property("text").toString(), "03:07");
    }
}

TEST_F(OverlayPanelTest, KeepsItsStateWhenAMessageDoesNotDecode)
{
    loadPanel();
    OverlayPanelState state;
    state.reportTitle = "Scanner";
    receive(state);
    QVariantMap bad = state.toMap();
    // One field that does not decode must reject the whole message. The changed title beside it is
    // there to show this: if the fields were taken one by one, the status would read "Autre".
    bad["recorderState"] = 3;
    bad["reportTitle"] = "Autre";
    host_.send(bad);
    host_.send(QVariant("not a map"));
    OverlayPanelState marker = state;
    // The marker has to differ from the state already held, or receive would return before the bad
    // messages had been delivered.
    marker.duration = std::chrono::milliseconds(1000);
    receive(marker); // ports deliver in order: the bad ones came and went before this one
    EXPECT_EQ(item("overlayStatusText")->property("text").toString(), "Scanner");
}

TEST_F(OverlayPanelTest, EachPressSendsItsCommand)
{
    loadPanel();
    // Waits for the hello sent on loading before the list is cleared; otherwise it could arrive
    // afterwards and be counted among the presses.
    sentCommands(1);
    host_.commands.clear();
    OverlayPanelState state;
    state.recorderState = OverlayRecorderState::recording;
    // Together with the recorder state and the flag below, this has to leave the buttons enabled,
    // because a disabled one sends nothing.
    state.hasPendingRecord = true;
    state.canGenerateReport = true;
    state.labels = frenchLabels();
    receive(state);

    click("overlayRecordButton");
    click("overlayTranscribeButton");
    click("overlayGenerateReportButton");
    click("overlayDiscardButton");
    click("overlayGrip");
    EXPECT_EQ(
        sentCommands(5),
        (std::vector<OverlayAction>{OverlayAction::toggleRecording, OverlayAction::transcribe,
                                    OverlayAction::generateReport, OverlayAction::discard, OverlayAction::startDrag}));
    host_.commands.clear();
    click("overlayGrip", true);
    const auto afterDoubleClick = sentCommands(3);
    // The presses of a double click can start a drag as well, so the restore command is looked for
    // anywhere in the list instead of comparing the list as a whole.
    EXPECT_NE(std::find(afterDoubleClick.begin(), afterDoubleClick.end(), OverlayAction::restoreMainWindow),
              afterDoubleClick.end());
}

TEST_F(OverlayPanelTest, BusyDisablesTheFourButtonsButNotTheGrip)
{
    loadPanel();
    sentCommands(1);
    host_.commands.clear();
    OverlayPanelState state;
    state.recorderState = OverlayRecorderState::recording;
    state.hasPendingRecord = true;
    state.canGenerateReport = true;
    // The other fields are as in the test of the presses, where the same buttons work, so it is
    // the busy flag that disables them here.
    state.isBusy = true;
    receive(state);
    for (const char* button :
         {"overlayRecordButton", "overlayTranscribeButton", "overlayGenerateReportButton", "overlayDiscardButton"}) {
        SCOPED_TRACE(button);
        EXPECT_FALSE(item(button)->isEnabled());
        click(button);
    }
    // The grip is pressed last on purpose. Ports deliver in order, so a command from one of the
    // four buttons would stand in the list before startDrag and fail the comparison.
    click("overlayGrip");
    EXPECT_EQ(sentCommands(1), std::vector<OverlayAction>{OverlayAction::startDrag});
}

TEST(OverlayPanelElapsed, WritesMinutesAndSecondsWithTwoDigitsAtLeast)
{
    struct Case {
        qint64 ms;
        const char* text;
    };
    // Minutes run on past an hour: 7 504 000 ms is 7504 s, or 125 × 60 + 4, hence 125:04. A
    // negative duration shows as zero.
    const Case cases[] = {{0, "00:00"},         {999, "00:00"},        {187'900, "03:07"},
                          {3'600'000, "60:00"}, {7'504'000, "125:04"}, {-5, "00:00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(OverlayPanelViewStore::formatElapsed(std::chrono::milliseconds(c.ms)), c.text);
    }
}

TEST_F(OverlayPanelTest, Gallery)
{
    loadPanel();
    const QMap<QString, QString> labels = frenchLabels();
    struct Shot {
        const char* name;
        OverlayPanelState state;
    };
    auto make = [&](OverlayRecorderState recorder, bool pending) {
        OverlayPanelState state;
        state.recorderState = recorder;
        state.reportTitle = "Scanner thoracique de contrôle";
        state.hasPendingRecord = pending;
        state.canGenerateReport = true;
        state.isDark = true;
        state.labels = labels;
        // Idle shots have no levels and no time, as before a take; the others show 94 s, which is
        // 01:34.
        state.amplitudes = recorder == OverlayRecorderState::idle ? QList<float>{} : wave(80);
        state.duration = recorder == OverlayRecorderState::idle ? std::chrono::milliseconds(0)
                                                                : std::chrono::milliseconds(94'000);
        return state;
    };
    using enum OverlayRecorderState;
    OverlayPanelState noReport = make(idle, false);
    noReport.reportTitle.reset();
    noReport.canGenerateReport = false;
    OverlayPanelState busy = make(idle, false);
    busy.isBusy = true;
    OverlayPanelState error = make(recording, true);
    error.errorMessage = "Aucun modèle de transcription n'est encore prêt.";
    // A long text in German, to show the panel growing beyond its usual height of 92.
    OverlayPanelState longError = make(idle, false);
    longError.errorMessage = "Der Schlüssel im Schlüsselbund öffnet die verschlüsselte Berichtsdatenbank nicht. Die "
                             "Datenbank bleibt unverändert erhalten; nichts wird gespeichert, bis der richtige "
                             "Schlüssel zurück ist.";
    OverlayPanelState inserted = make(idle, false);
    inserted.insertionMessage = "Texte inséré";
    const Shot shots[] = {
        {"overlay_idle_report_dark", make(idle, false)},
        {"overlay_idle_no_report_dark", noReport},
        {"overlay_recording_dark", make(recording, true)},
        {"overlay_paused_dark", make(paused, true)},
        {"overlay_busy_dark", busy},
        {"overlay_error_dark", error},
        {"overlay_long_error_dark", longError},
        {"overlay_insertion_dark", inserted},
    };
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.name);
        receive(shot.state);
        // As high as the Runner makes the panel for it.
        const int height = std::max(92, int(std::ceil(root_->implicitHeight())));
        // The root was loaded with a fixed height, so it is set along with the window. The height
        // is worked out anew for each shot, so that what the long error needed does not carry over
        // to the next one.
        root_->setHeight(height);
        resizeWindow(400, height);
        saveToGallery(shot.name);
    }
}

// Every message the host can put on the panel: the reasons a dictation does not start, the
// answers of a delivery, and why the report store refuses new work.
QStringList everyOverlayMessageKey()
{
    using application::DictationController;
    QStringList keys{DictationController::modelNotReadyDescriptionKey,
                     DictationController::recordingUnknownDescriptionKey, core::AppError::unknownCode};
    for (const auto failure : {audio::MicrophoneFailure::unavailable, audio::MicrophoneFailure::noDevice,
                               audio::MicrophoneFailure::permissionDenied})
        keys << audio::MicrophoneError(failure).errorKey();
    // Walks the statuses by number from zero, so "failed" has to stay the last one and the values
    // must have no gaps. A status added after it would not be checked.
    for (int status = 0; status <= int(desktop::DictationInsertionStatus::failed); ++status)
        keys << desktop::dictationInsertionDescriptionKey(desktop::DictationInsertionStatus(status));
    keys << storage::database_error::codes;
    return keys;
}

class OverlayPanelInTheApp : public parlavox::testing::RootViewFixture {};

// The real panel, shown by the host over the Runner: every message reads whole, the panel as
// high as it needs, at the three interface sizes in the five languages.
TEST_F(OverlayPanelInTheApp, EveryMessageShowsWhole)
{
    startRootView();
    // A fatal assertion inside startRootView only leaves that function, so the test has to stop
    // here itself.
    ASSERT_FALSE(HasFatalFailure());
    await(controller().setConfigField(&application::AppConfig::useOverlayMode, true));
    await(controller().createReport(QStringLiteral("Genou droit")));
    application::OverlayHost& host = *root_->overlayHost();
    await(host.present(desktop::OverlayTrigger::minimize));
    QQuickView* panel = runner_.overlayPanel().panel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(waitUntil([&] { return panel->isExposed(); }));
    QQuickItem* status = parlavox::testing::findItem(panel->contentItem(), "overlayStatusText");
    ASSERT_TRUE(status);
    kit::Translator& translator = *kit::Translator::forEngine(&engine_.qmlEngine());

    QStringList faults;
    for (const QString language : {"fr", "en", "de", "it", "es"}) {
        translator.setLocaleTag(language);
        for (const auto size :
             {core::InterfaceSize::compact, core::InterfaceSize::standard, core::InterfaceSize::large}) {
            await(controller().setConfigField(&application::AppConfig::interfaceSize, size));
            for (const QString& key : everyOverlayMessageKey()) {
                // Translated after the language was set, so the wait below compares the panel with
                // the text in the current language and does not accept the one shown before.
                const QString message = translator.translateKey(key);
                const QString where = QStringLiteral("%1 %2 %3: ").arg(language, core::enumName(size), key);
                host.showTransientMessage(key);
                // Laid out: the line as high as its text, the panel as high as its content.
                const bool shown = waitUntil([&] {
                    // All three must hold at once: the new text has arrived, the line is as high
                    // as it needs to be, with one pixel allowed for rounding, and the panel holds
                    // its content. A content height of 103.2, for instance, needs a panel of at
                    // least 104.
                    return status->property("text").toString() == message
                        && status->height() + 1 >= status->implicitHeight()
                        && panel->height() >= std::ceil(panel->rootObject()->implicitHeight());
                });
                // Faults are collected instead of ending the test, so that one run names each
                // language, size and message that does not fit. The check of the single texts is
                // skipped for a panel that did not reach its layout.
                if (!shown) {
                    faults << where
                            + QStringLiteral("the panel (%1 high) does not show it whole (%2 needed)")
                                  .arg(panel->height())
                                  .arg(panel->rootObject()->implicitHeight());
                    continue;
                }
                for (const QString& fault : parlavox::testing::unreadableTexts(panel->contentItem()))
                    faults << where + fault;
            }
        }
    }
    // Compared with an empty list so that a failure prints the faults themselves.
    EXPECT_EQ(faults, QStringList());
}

} // namespace
