/*
 * Connects the wizard's QML to the stored settings. The controller keeps just the step index and
 * the busy flag itself: the getters read AppState or the engine's Translator, and the setters send
 * the new value off to be saved. Changes come back as appConfigChanged or localeChanged, which are
 * passed on as this class's own signals. Moving through the steps ends in finishSetup(), which
 * writes hasCompletedSetup and then emits finished().
 */
#include "setup_wizard_controller.h"

#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/audio/microphone_test_controller.h"
#include "app/core/async.h"
#include "app/core/liveness_guard.h"
#include "app/kit/translator.h"
#include "app/screens/config_setting.h"
#include "app_locale.h"
#include "shell_modules.h"

#include <QQmlEngine>

namespace parlavox::screens {

using application::AppConfig;

namespace {

// "privacy" becomes "Privacy"; an empty name stays empty, since left() and mid() accept it.
QString capitalised(const QString& name)
{
    return name.left(1).toUpper() + name.mid(1);
}

} // namespace

SetupWizardController::SetupWizardController(application::AppState& state, application::AppController& controller,
                                             audio::MicrophoneTestController& microphone,
                                             core::PreferencesStore& preferences, QQmlEngine& engine, QObject* parent)
    : QObject(parent), state_(state), controller_(controller), microphone_(microphone), preferences_(preferences),
      engine_(engine)
{
    // Parented to the controller, which therefore deletes it.
    microphoneSection_ = new MicrophoneSection(microphone_, &engine_, this);
    connect(&state_, &application::AppState::appConfigChanged, this, &SetupWizardController::configChanged);
    connect(kit::Translator::forEngine(&engine_), &kit::Translator::localeChanged, this,
            &SetupWizardController::languageCodeChanged);
}

SetupWizardController::~SetupWizardController() = default;

QString SetupWizardController::languageCode() const
{
    return kit::Translator::forEngine(&engine_)->currentLanguageCode();
}

QString SetupWizardController::theme() const
{
    return core::enumName(state_.theme());
}

bool SetupWizardController::keepDataOnClose() const
{
    return configValue(state_, &AppConfig::keepDataOnClose);
}

bool SetupWizardController::useOverlayMode() const
{
    return configValue(state_, &AppConfig::useOverlayMode);
}

bool SetupWizardController::enableLiveTranscription() const
{
    return configValue(state_, &AppConfig::enableLiveTranscription);
}

bool SetupWizardController::enableKeyboardShortcuts() const
{
    return configValue(state_, &AppConfig::enableKeyboardShortcuts);
}

QString SetupWizardController::titleKey() const
{
    return QStringLiteral("setup") + capitalised(stepName()) + QStringLiteral("Title");
}

QString SetupWizardController::descriptionKey() const
{
    // At step 3 the name "microphone" gives "setupMicrophoneDescription". Renaming a step changes
    // both keys, so the translations must follow.
    return QStringLiteral("setup") + capitalised(stepName()) + QStringLiteral("Description");
}

void SetupWizardController::goToStep(int index)
{
    // The range check that keeps stepName() valid. previous() relies on it as well: from step 0 it
    // asks for -1 and nothing happens.
    if (index < 0 || index >= stepCount()) return;
    stepIndex_ = index;
    emit stepIndexChanged();
    // The device list is requested on each entry to this step, so coming back to it asks again.
    // The load runs detached and the step is shown without waiting for it.
    if (stepName() == QLatin1String("microphone")) {
        core::startDetached(microphone_.loadDevices(), QStringLiteral("loading the input devices"));
    }
}

void SetupWizardController::next()
{
    if (busy_) return;
    // With four steps, index 3 is the last, and next() there finishes instead of moving on.
    if (stepIndex_ == stepCount() - 1) {
        finish();
    } else {
        goToStep(stepIndex_ + 1);
    }
}

void SetupWizardController::previous()
{
    goToStep(stepIndex_ - 1);
}

void SetupWizardController::finish()
{
    if (busy_) return;
    core::startDetached(finishSetup(), QStringLiteral("finishing the setup"));
}

QCoro::Task<> SetupWizardController::finishSetup()
{
    // Set before the write begins, so that a second press of next() or finish() during the wait
    // returns at its guard.
    busy_ = true;
    emit busyChanged();
    auto completing = controller_.setConfigField(&AppConfig::hasCompletedSetup, true);
    co_await core::whileAlive(this, completing);
    emit finished();
}

void SetupWizardController::selectLanguage(const QString& code)
{
    // The language does not pass through AppConfig like the other choices, which is why
    // languageCode() has a change signal of its own.
    setAppLocale(engine_, preferences_, code);
}

void SetupWizardController::selectTheme(const QString& theme)
{
    // The lambda captures this local reference rather than `this`, so it does not depend on the
    // wizard still existing when it is called.
    application::AppController& controller = controller_;
    saveNamedSetting<core::ParlavoxTheme>(
        theme, [&controller](core::ParlavoxTheme value) { return controller.setConfigField(&AppConfig::theme, value); },
        QStringLiteral("saving the theme"));
}

void SetupWizardController::selectKeepDataOnClose(bool keep)
{
    // No copy is kept here: keepDataOnClose() goes on reading AppState, and the QML is told when
    // that changes. The three setters below work in the same way.
    saveConfigField(controller_, &AppConfig::keepDataOnClose, keep, QStringLiteral("saving the data policy"));
}

void SetupWizardController::setUseOverlayMode(bool use)
{
    saveConfigField(controller_, &AppConfig::useOverlayMode, use, QStringLiteral("saving the overlay mode"));
}

void SetupWizardController::setEnableLiveTranscription(bool enable)
{
    saveConfigField(controller_, &AppConfig::enableLiveTranscription, enable,
                    QStringLiteral("saving the live transcription"));
}

void SetupWizardController::setEnableKeyboardShortcuts(bool enable)
{
    saveConfigField(controller_, &AppConfig::enableKeyboardShortcuts, enable, QStringLiteral("saving the shortcuts"));
}

} // namespace parlavox::screens
