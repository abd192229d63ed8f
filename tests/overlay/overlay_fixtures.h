/*
 * Lets tests drive a started overlay host over the dictation parts without a panel window. The
 * host's channel calls end in a recording client, while its states go through the port registry to
 * a probe that holds the panel's port name and decodes them. The probe sends commands the other
 * way, by looking up the host's port name. Both names live in one shared registry, so the probe
 * must exist before a state is pushed, and the host must be started before a command is sent.
 */
#pragma once

#include "app/application/app_config.h"
#include "app/application/overlay_host.h"
#include "app/desktop/overlay_client.h"
#include "app/desktop/overlay_panel_state.h"
#include "app/kit/translator.h"
#include "engine/port_registry.h"

#include "dictation/dictation_fixtures.h"

#include <QWindow>

#include <memory>

namespace parlavox::testing {

// The "parlavox/overlay" channel as the host sees it: it records the calls and answers the
// position it is given.
class RecordingOverlayClient : public desktop::OverlayClient {
public:
    explicit RecordingOverlayClient(engine::BinaryMessenger& messenger) : OverlayClient(messenger) {}

    QCoro::Task<> showOverlayPanel(std::optional<desktop::OverlayPanelPosition> position) override
    {
        calls << QStringLiteral("show");
        shownAt = position;
        co_return;
    }
    QCoro::Task<> hideOverlayPanel() override
    {
        calls << QStringLiteral("hide");
        co_return;
    }
    // Gives whatever the test has put in position, and again on later calls until the test changes
    // it; nullopt plays a panel that gives no position.
    QCoro::Task<std::optional<desktop::OverlayPanelPosition>> getOverlayPanelPosition() override
    {
        calls << QStringLiteral("getPosition");
        co_return position;
    }
    QCoro::Task<> startOverlayPanelDrag() override
    {
        calls << QStringLiteral("startDrag");
        co_return;
    }

    // One list for the four methods, so a test can check the order between different calls.
    QStringList calls;
    std::optional<desktop::OverlayPanelPosition> shownAt;
    std::optional<desktop::OverlayPanelPosition> position;
};

// The panel's end of the ports, played by the test: the states it receives, decoded.
class PanelPortProbe {
public:
    // The handler is connected before the name is registered, so no message can arrive unheard. A
    // message that does not decode is kept in raw but adds nothing to states.
    PanelPortProbe()
    {
        QObject::connect(&port_, &engine::ReceivePort::messageReceived, [this](const QVariant& message) {
            raw << message;
            if (auto state = desktop::OverlayPanelState::decode(message)) states << *state;
        });
        engine::PortRegistry::instance().registerPortWithName(&port_, application::OverlayHost::panelPortName);
    }
    // The name is removed while port_ still exists, so a lookup cannot lead to a destroyed port.
    ~PanelPortProbe()
    {
        engine::PortRegistry::instance().removePortNameMapping(application::OverlayHost::panelPortName);
    }

    // Looks the host up on each call, so it fails the test if the host is not started or is
    // already disposed.
    void sendToHost(const QVariant& message)
    {
        const auto host = engine::PortRegistry::instance().lookupPortByName(application::OverlayHost::hostPortName);
        ASSERT_TRUE(host.has_value());
        host->send(message);
    }
    void send(desktop::OverlayAction action) { sendToHost(desktop::OverlayCommand{action}.toMap()); }
    // Waits for one more state than already received and gives it.
    desktop::OverlayPanelState next()
    {
        // Counted on entry: with 3 states received, it waits for a fourth. The awaited state must
        // therefore arrive after the call begins. If several come at once the newest is given, and
        // on a timeout the test is marked failed and an old or empty state is returned.
        const qsizetype seen = states.size();
        EXPECT_TRUE(waitUntil([&] { return states.size() > seen; }, 20000));
        return states.isEmpty() ? desktop::OverlayPanelState{} : states.last();
    }

    QList<QVariant> raw;
    QList<desktop::OverlayPanelState> states;

private:
    engine::ReceivePort port_;
};

// A started OverlayHost over the real dictation parts, its channel recorded, French texts.
struct OverlayHostFixture : DictationFixture {
    explicit OverlayHostFixture(std::unique_ptr<audio::MicrophoneRecorder> recorder = nullptr)
        : DictationFixture(std::move(recorder))
    {
        translator.setLocaleTag(QStringLiteral("fr"));
        host.start();
    }
    // Awaited while the client, the window and the translator that the host refers to are still
    // alive.
    ~OverlayHostFixture() { await(host.dispose()); }

    // A loaded configuration with the overlay on (or as given).
    void configure(std::function<void(application::AppConfig&)> change = {})
    {
        // Starts from defaults on each call, so changes from an earlier call are not kept. Overlay
        // mode is set before the change runs, which lets a test switch it off again.
        application::AppConfig config;
        config.useOverlayMode = true;
        if (change) change(config);
        state.setAppConfig(state.appConfig().loaded(config));
    }
    QString fr(const QString& key, const QVariantMap& named = {}) const { return translator.translate(key, named); }

    kit::Translator translator{kit::TranslationCatalog::instance()};
    engine::BinaryMessenger overlayMessenger;
    RecordingOverlayClient overlay{overlayMessenger};
    QWindow mainWindow;
    // Counts how often the host asks for the dark interface. The answer is always false, so a dark
    // state cannot have come from it.
    int darkQuestions = 0;
    application::OverlayHost host{state,
                                  controller(),
                                  dictation,
                                  delivery,
                                  overlay,
                                  [this](const QString& key, const QVariantMap& named) { return fr(key, named); },
                                  [] { return QStringLiteral("fr"); },
                                  [this] {
                                      ++darkQuestions;
                                      return false;
                                  },
                                  &mainWindow};
};

} // namespace parlavox::testing
