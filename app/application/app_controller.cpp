#include "app/application/app_controller.h"

#include "app/application/app_config_repository.h"
#include "app/core/app_notices.h"
#include "app/application/app_state.h"
#include "app/core/object_state.h"

namespace parlavox::application {

AppController::AppController(AppState& state, AppConfigRepository& configRepository, core::AppNotices& notices,
                             QObject* parent)
    : QObject(parent), state_(state), configRepository_(configRepository), notices_(notices), configGate_(this)
{
    configRepository_.setCorruptRecordHandler([this](const core::AppError&) {
        notices_.pushError(settingsResetTitleKey, settingsResetDescriptionKey);
    });
}

QCoro::Task<> AppController::saveConfig(AppConfig config)
{
    // Bound first: GCC destroys temporaries of a co_await expression twice.
    QCoro::Task<> tracking = core::trackObjectState<AppConfig>(
        [this] { return state_.appConfig(); },
        [this, config = std::move(config)]() { return configRepository_.save(config); },
        [this](ConfigState next) { state_.setAppConfig(next); });
    co_await tracking;
}

QCoro::Task<> AppController::updateConfig(std::function<void(AppConfig&)> change)
{
    co_await configGate_.enter();
    std::exception_ptr failure;
    try {
        // Each task is bound first: GCC destroys temporaries of a co_await expression twice
        // (a moved record given straight to saveConfig was freed twice).
        QCoro::Task<AppConfig> loading = configRepository_.load();
        AppConfig config = co_await loading;
        change(config);
        QCoro::Task<> saving = saveConfig(std::move(config));
        co_await saving;
    } catch (...) {
        failure = std::current_exception();
    }
    configGate_.leave();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> AppController::setTheme(core::ParlavoxTheme theme)
{
    return updateConfig([theme](AppConfig& c) { c.theme = theme; });
}

QCoro::Task<> AppController::setAskTitleOnCreate(bool ask)
{
    return updateConfig([ask](AppConfig& c) { c.askTitleOnCreate = ask; });
}

QCoro::Task<> AppController::setGlobalHotkey(std::optional<bool> enabled, std::optional<core::HotkeyChord> chord)
{
    return updateConfig([enabled, chord](AppConfig& c) {
        if (enabled) c.enableGlobalHotkey = *enabled;
        if (chord) c.globalHotkey = *chord;
    });
}

QCoro::Task<> AppController::setShowShortcutHints(bool show)
{
    return updateConfig([show](AppConfig& c) { c.showShortcutHints = show; });
}

QCoro::Task<> AppController::setEnableKeyboardShortcuts(bool enable)
{
    return updateConfig([enable](AppConfig& c) { c.enableKeyboardShortcuts = enable; });
}

QCoro::Task<> AppController::setDictationOptions(DictationOptions o)
{
    return updateConfig([o](AppConfig& c) {
        if (o.insertIntoActiveApp) c.insertIntoActiveApp = *o.insertIntoActiveApp;
        if (o.dictationTargetPolicy) c.dictationTargetPolicy = *o.dictationTargetPolicy;
        if (o.dictationDeliveryMode) c.dictationDeliveryMode = *o.dictationDeliveryMode;
        if (o.formatDictationInsertion) c.formatDictationInsertion = *o.formatDictationInsertion;
        if (o.dictationFormattingMode) c.dictationFormattingMode = *o.dictationFormattingMode;
    });
}

QCoro::Task<> AppController::setFormattingOptions(FormattingOptions o)
{
    return updateConfig([o](AppConfig& c) {
        if (o.enableLexiconCorrection) c.enableLexiconCorrection = *o.enableLexiconCorrection;
        if (o.reportFormattingMode) {
            if (*o.reportFormattingMode != c.reportFormattingMode) c.hasDismissedFormattingDegradedNotice = false;
            c.reportFormattingMode = *o.reportFormattingMode;
        }
        if (o.enableSpecificAudioFormatting) c.enableSpecificAudioFormatting = *o.enableSpecificAudioFormatting;
        if (o.enableMeasurementFormatting) c.enableMeasurementFormatting = *o.enableMeasurementFormatting;
        if (o.enableBeautifyLLMFormatting) c.enableBeautifyLLMFormatting = *o.enableBeautifyLLMFormatting;
        if (o.enableLiveTranscription) c.enableLiveTranscription = *o.enableLiveTranscription;
        if (o.formattingModelResidency) c.formattingModelResidency = *o.formattingModelResidency;
    });
}

QCoro::Task<> AppController::setOverlayAppSwitchPolicy(core::OverlayAppSwitchPolicy policy)
{
    return updateConfig([policy](AppConfig& c) { c.overlayAppSwitchPolicy = policy; });
}

QCoro::Task<> AppController::setUseOverlayMode(bool use)
{
    return updateConfig([use](AppConfig& c) { c.useOverlayMode = use; });
}

QCoro::Task<> AppController::setKeepDataOnClose(bool keep)
{
    return updateConfig([keep](AppConfig& c) { c.keepDataOnClose = keep; });
}

QCoro::Task<> AppController::setInterfaceSize(core::InterfaceSize size)
{
    return updateConfig([size](AppConfig& c) { c.interfaceSize = size; });
}

QCoro::Task<> AppController::completeSetup()
{
    return updateConfig([](AppConfig& c) { c.hasCompletedSetup = true; });
}

QCoro::Task<> AppController::setOverlayPosition(double x, double y)
{
    return updateConfig([x, y](AppConfig& c) {
        c.overlayX = x;
        c.overlayY = y;
    });
}

QCoro::Task<> AppController::setSkippedUpdateVersion(std::optional<QString> version)
{
    return updateConfig([version](AppConfig& c) { c.skippedUpdateVersion = version; });
}

} // namespace parlavox::application
