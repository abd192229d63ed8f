/*
 * Builds the body state and the microphone section for one visit, starts them once a view exists
 * and shuts them down once. Both are Qt children of this object, so they are still alive when the
 * destructor runs the shutdown.
 */
#include "app/screens/settings/settings_page_state.h"

#include "app/screens/settings/microphone_section.h"

namespace parlavox::screens {

// Members initialise in declaration order: the microphone section asks sections_ for its engine,
// so sections_ must stay declared before microphone_.
SettingsPageState::SettingsPageState(SettingsServices services, audio::MicrophoneTestController& microphone,
                                     const QVariant& routeArgument, std::function<void()> close, QObject* parent)
    : QObject(parent), initialSection_(initialSettingsSection(routeArgument)),
      sections_(new SettingsSectionsViewState(std::move(services), initialSection_, std::move(close), this)),
      microphone_(new MicrophoneSection(microphone, sections_->engine(), this))
{}

SettingsPageState::~SettingsPageState()
{
    dispose();
}

void SettingsPageState::start(QQuickItem* view)
{
    view_ = view;
    sections_->initState();
    microphone_->refresh();
}

void SettingsPageState::dispose()
{
    // The destructor calls this too, so after an explicit call the second pass ends here.
    if (disposed_) return;
    disposed_ = true;
    microphone_->stopTest();
    sections_->closeDialogs();
    microphone_->closeDialogs();
}

} // namespace parlavox::screens
