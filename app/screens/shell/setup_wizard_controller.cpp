#include "setup_wizard_controller.h"

#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/audio/microphone_test_controller.h"
#include "app/core/async.h"
#include "app/kit/translator.h"
#include "app_locale.h"
#include "shell_modules.h"

#include <QQmlEngine>

namespace parlavox::screens {

using application::AppConfig;

namespace {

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
    switch (state_.theme()) {
    case core::ParlavoxTheme::dark: return QStringLiteral("dark");
    case core::ParlavoxTheme::system: return QStringLiteral("system");
    case core::ParlavoxTheme::light: break;
    }
    return QStringLiteral("light");
}

bool SetupWizardController::keepDataOnClose() const
{
    const auto& config = state_.appConfig().value();
    return config ? config->keepDataOnClose : true;
}

bool SetupWizardController::useOverlayMode() const
{
    const auto& config = state_.appConfig().value();
    return config ? config->useOverlayMode : false;
}

bool SetupWizardController::enableLiveTranscription() const
{
    const auto& config = state_.appConfig().value();
    return config ? config->enableLiveTranscription : false;
}

bool SetupWizardController::enableKeyboardShortcuts() const
{
    const auto& config = state_.appConfig().value();
    return config ? config->enableKeyboardShortcuts : true;
}

QString SetupWizardController::titleKey() const
{
    return QStringLiteral("setup") + capitalised(stepName()) + QStringLiteral("Title");
}

QString SetupWizardController::descriptionKey() const
{
    return QStringLiteral("setup") + capitalised(stepName()) + QStringLiteral("Description");
}

void SetupWizardController::goToStep(int index)
{
    if (index < 0 || index >= stepCount()) return;
    stepIndex_ = index;
    emit stepIndexChanged();
    if (stepName() == QLatin1String("microphone")) {
        core::startDetached(microphone_.loadDevices(), QStringLiteral("loading the input devices"));
    }
}

void SetupWizardController::next()
{
    if (busy_) return;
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
    busy_ = true;
    emit busyChanged();
    QPointer<SetupWizardController> self(this);
    auto completing = controller_.setConfigField(&AppConfig::hasCompletedSetup, true);
    co_await std::move(completing);
    if (self) emit self->finished();
}

void SetupWizardController::selectLanguage(const QString& code)
{
    setAppLocale(engine_, preferences_, code);
}

void SetupWizardController::selectTheme(const QString& theme)
{
    const core::ParlavoxTheme value = theme == QLatin1String("dark") ? core::ParlavoxTheme::dark
        : theme == QLatin1String("system")                           ? core::ParlavoxTheme::system
                                                                     : core::ParlavoxTheme::light;
    core::startDetached(controller_.setConfigField(&AppConfig::theme, value), QStringLiteral("saving the theme"));
}

void SetupWizardController::selectKeepDataOnClose(bool keep)
{
    core::startDetached(controller_.setConfigField(&AppConfig::keepDataOnClose, keep),
                        QStringLiteral("saving the data policy"));
}

void SetupWizardController::setUseOverlayMode(bool use)
{
    core::startDetached(controller_.setConfigField(&AppConfig::useOverlayMode, use),
                        QStringLiteral("saving the overlay mode"));
}

void SetupWizardController::setEnableLiveTranscription(bool enable)
{
    core::startDetached(controller_.setConfigField(&AppConfig::enableLiveTranscription, enable),
                        QStringLiteral("saving the live transcription"));
}

void SetupWizardController::setEnableKeyboardShortcuts(bool enable)
{
    core::startDetached(controller_.setConfigField(&AppConfig::enableKeyboardShortcuts, enable),
                        QStringLiteral("saving the shortcuts"));
}

} // namespace parlavox::screens
