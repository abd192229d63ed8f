#pragma once

#include "app/screens/settings/microphone_section.h"
#include "app/screens/settings/settings_sections_view_state.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace parlavox::audio {
class MicrophoneTestController;
}

namespace parlavox::screens {

// The state of one navigation to "/settings/": the section it opens on (from the route
// argument), the body's state and the microphone section. Made by the settings module for
// each navigation and given to SettingsPage.qml as its `pageState`; disposing it (the route is
// popped) stops a running microphone test and dismisses the dialogs the page opened.
class SettingsPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings module")
    Q_PROPERTY(parlavox::screens::SettingsSectionsViewState* sections READ sections CONSTANT)
    Q_PROPERTY(parlavox::screens::MicrophoneSection* microphone READ microphone CONSTANT)

public:
    SettingsPageState(SettingsServices services, audio::MicrophoneTestController& microphone,
                      const QVariant& routeArgument, std::function<void()> close, QObject* parent = nullptr);
    ~SettingsPageState() override;

    SettingsSection initialSection() const { return initialSection_; }
    SettingsSectionsViewState* sections() const { return sections_; }
    MicrophoneSection* microphone() const { return microphone_; }

    // The body is on screen in `view`: measures, probes, follows the hot key and lists the
    // devices.
    Q_INVOKABLE void start(QQuickItem* view);
    // The page's view while it exists.
    QQuickItem* view() const { return view_; }
    void dispose();

private:
    SettingsSection initialSection_;
    SettingsSectionsViewState* sections_;
    MicrophoneSection* microphone_;
    QPointer<QQuickItem> view_;
    bool disposed_ = false;
};

} // namespace parlavox::screens
