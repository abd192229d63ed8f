#include "app/screens/settings/settings_sections_view_state.h"

#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/core/async.h"
#include "app/desktop/accessibility_actions.h"
#include "app/desktop/global_hotkey_service.h"
#include "app/desktop/hotkey_key.h"
#include "app/kit/px_dialogs.h"
#include "app/kit/translator.h"
#include "app/models/format_byte_size.h"
#include "app/screens/settings/credits.h"
#include "app/screens/settings/hotkey_capture_dialog_state.h"
#include "app/screens/settings/model_card.h"
#include "app/screens/settings/models_view_controller.h"
#include "app/screens/settings/settings_controller.h"
#include "app/screens/settings/spoken_command_help.h"
#include "app/text/spoken_command_profile.h"

#include <QQmlEngine>

#include <cmath>

namespace parlavox::screens {

namespace {

using application::AppState;

// The interface languages, each under its own name, in this order.
const QList<std::pair<QString, QString>>& languageNames()
{
    static const QList<std::pair<QString, QString>> names{{QStringLiteral("fr"), QStringLiteral("Français")},
                                                          {QStringLiteral("en"), QStringLiteral("English")},
                                                          {QStringLiteral("de"), QStringLiteral("Deutsch")},
                                                          {QStringLiteral("it"), QStringLiteral("Italiano")},
                                                          {QStringLiteral("es"), QStringLiteral("Español")}};
    return names;
}

template<typename E>
std::optional<E> enumOf(const QString& name)
{
    return core::parseEnum<E>(name);
}

} // namespace

SettingsSectionsViewState::SettingsSectionsViewState(SettingsServices services, SettingsSection initialSection,
                                                     std::function<void()> close, QObject* parent)
    : QObject(parent), services_(std::move(services)), section_(initialSection), close_(std::move(close)),
      transcriptionCards_(
          new ModelCardList(&services_.models, models::ModelKind::transcription, services_.engine, this)),
      instructCards_(new ModelCardList(&services_.models, models::ModelKind::instruct, services_.engine, this))
{
    AppState* state = &services_.state;
    for (auto signal : {&AppState::appConfigChanged, &AppState::modelStatesChanged, &AppState::selectedModelChanged,
                        &AppState::availableUpdateChanged, &AppState::isFormattingDegradedChanged,
                        &AppState::preferredInstructModelChanged, &AppState::globalHotkeyChanged}) {
        connect(state, signal, this, &SettingsSectionsViewState::changed);
    }
    connect(transcriptionCards_, &ModelCardList::summaryChanged, this, &SettingsSectionsViewState::changed);
    connect(instructCards_, &ModelCardList::summaryChanged, this, &SettingsSectionsViewState::changed);
    connect(&services_.accessibility, &desktop::AccessibilityActions::statusChanged, this,
            &SettingsSectionsViewState::changed);
    if (services_.engine) {
        kit::Translator* translator = kit::Translator::forEngine(services_.engine);
        connect(translator, &kit::Translator::localeChanged, this, &SettingsSectionsViewState::changed);
        connect(translator, &kit::Translator::localeChanged, this, &SettingsSectionsViewState::sectionChanged);
    }
}

SettingsSectionsViewState::~SettingsSectionsViewState()
{
    // The window closed with the capture dialog open: the hot key is resumed all the same.
    if (hotkeySuspended_)
        core::startDetached(services_.hotkeys.resume(), QStringLiteral("Resuming the global hot key"));
    dialogs_.closeAll();
}

void SettingsSectionsViewState::closeDialogs()
{
    dialogs_.closeAll();
}

void SettingsSectionsViewState::initState()
{
    if (started_) return;
    started_ = true;
    core::startDetached(services_.models.refreshModelStorage(), QStringLiteral("Measuring the models folder"));
    if (section_ == SettingsSection::dictation) refreshAccessibility();
    connect(&services_.hotkeys, &desktop::GlobalHotkeyService::statusChanged, this,
            &SettingsSectionsViewState::syncHotkeyProblem);
    syncHotkeyProblem();
}

QString SettingsSectionsViewState::tr(const QString& key, const QVariantMap& named) const
{
    return services_.engine ? kit::translate(services_.engine, key, named) : key;
}

void SettingsSectionsViewState::syncHotkeyProblem()
{
    using S = desktop::GlobalHotkeyStatus;
    const S status = services_.hotkeys.status();
    const std::optional<S> problem = status == S::taken || status == S::unregistrable || status == S::failed
        ? std::optional<S>(status)
        : std::nullopt;
    if (problem == hotkeyProblem_) return;
    hotkeyProblem_ = problem;
    emit changed();
}

void SettingsSectionsViewState::refreshAccessibility()
{
    core::startDetached(services_.accessibility.refreshAccessibilityStatus(),
                        QStringLiteral("Probing the accessibility state"));
}

// Frame and rail.

QVariantList SettingsSectionsViewState::railEntries() const
{
    const StorageUse transcription = storageUseOf(services_.models.transcriptionEntries());
    const StorageUse instruct = storageUseOf(services_.models.instructEntries());
    const auto badgeOf = [](const StorageUse& use) {
        return use.used > 0 ? models::formatByteSize(use.used) : QString();
    };
    QVariantList entries;
    for (SettingsSection s : kSettingsSections) {
        const QString name = settingsSectionName(s);
        QString badge;
        if (s == SettingsSection::transcription) badge = badgeOf(transcription);
        if (s == SettingsSection::formatting) badge = badgeOf(instruct);
        entries << QVariantMap{{QStringLiteral("section"), name},
                               {QStringLiteral("label"), tr(QStringLiteral("settingsSection_") + name)},
                               {QStringLiteral("badge"), badge}};
    }
    return entries;
}

QString SettingsSectionsViewState::sectionTitle() const
{
    return tr(QStringLiteral("settingsSection_") + section());
}

QString SettingsSectionsViewState::sectionSubtitle() const
{
    return tr(QStringLiteral("settingsSectionSubtitle_") + section());
}

QStringList SettingsSectionsViewState::interfaceSizes() const
{
    return {QStringLiteral("compact"), QStringLiteral("standard"), QStringLiteral("large")};
}

QString SettingsSectionsViewState::interfaceSize() const
{
    return core::enumName(services_.state.interfaceSize());
}

double SettingsSectionsViewState::interfaceScale() const
{
    return core::interfaceScale(services_.state.interfaceSize());
}

QString SettingsSectionsViewState::interfaceSizeLabel(const QString& size) const
{
    const auto value = enumOf<core::InterfaceSize>(size);
    if (!value) return size;
    return QString::number(std::lround(core::interfaceScale(*value) * 100)) + QStringLiteral(" %");
}

QString SettingsSectionsViewState::themeLabel(const QString& theme) const
{
    return tr(QStringLiteral("settingsTheme_") + theme);
}

QString SettingsSectionsViewState::choiceLabel(const QString& prefix, const QString& value) const
{
    return tr(prefix + value);
}

// General.

QString SettingsSectionsViewState::theme() const
{
    return core::enumName(services_.state.theme());
}

QString SettingsSectionsViewState::languageCode() const
{
    const QString code = services_.engine ? kit::currentLanguageCode(services_.engine) : QStringLiteral("fr");
    return code.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
}

QString SettingsSectionsViewState::languageDisplayName() const
{
    const QString code = languageCode();
    for (const auto& [c, name] : languageNames()) {
        if (c == code) return name;
    }
    return code;
}

QString SettingsSectionsViewState::languageName() const
{
    return languageDisplayName();
}

QVariantList SettingsSectionsViewState::languages() const
{
    const QString current = languageCode();
    QVariantList out;
    for (const auto& [code, name] : languageNames()) {
        out << QVariantMap{{QStringLiteral("code"), code},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("selected"), code == current}};
    }
    return out;
}

bool SettingsSectionsViewState::askTitleOnCreate() const
{
    return services_.state.askTitleOnCreate();
}

bool SettingsSectionsViewState::keepDataOnClose() const
{
    const std::optional<application::AppConfig> config = services_.state.appConfig().value();
    return config ? config->keepDataOnClose : application::AppConfig::defaults().keepDataOnClose;
}

bool SettingsSectionsViewState::enableKeyboardShortcuts() const
{
    return services_.state.enableKeyboardShortcuts();
}

bool SettingsSectionsViewState::showShortcutHints() const
{
    return services_.state.showShortcutHints();
}

bool SettingsSectionsViewState::enableGlobalHotkey() const
{
    return services_.state.enableGlobalHotkey();
}

QString SettingsSectionsViewState::hotkeyLabel() const
{
    return desktop::formatHotkeyChord(services_.state.globalHotkey());
}

QString SettingsSectionsViewState::hotkeyProblemText() const
{
    if (!hotkeyProblem_) return {};
    using S = desktop::GlobalHotkeyStatus;
    const QString key = *hotkeyProblem_ == S::taken ? QStringLiteral("hotkeyTakenDescription")
        : *hotkeyProblem_ == S::unregistrable       ? QStringLiteral("hotkeyUnregistrableDescription")
                                                    : QStringLiteral("hotkeyFailedDescription");
    return tr(key, {{QStringLiteral("chord"), hotkeyLabel()}});
}

// Dictation and overlay.

bool SettingsSectionsViewState::insertIntoActiveApp() const
{
    return services_.state.insertIntoActiveApp();
}

QString SettingsSectionsViewState::dictationTargetPolicy() const
{
    return core::enumName(services_.state.dictationTargetPolicy());
}

QString SettingsSectionsViewState::dictationDeliveryMode() const
{
    return core::enumName(services_.state.dictationDeliveryMode());
}

bool SettingsSectionsViewState::formatDictationInsertion() const
{
    return services_.state.formatDictationInsertion();
}

QString SettingsSectionsViewState::dictationFormattingMode() const
{
    // A stored "off" is shown with no choice selected.
    const core::ReportFormattingMode mode = services_.state.dictationFormattingMode();
    return mode == core::ReportFormattingMode::off ? QString() : core::enumName(mode);
}

bool SettingsSectionsViewState::showsPermissionBanner() const
{
    const desktop::AccessibilityActions& a = services_.accessibility;
    return a.supported() && !a.trusted();
}

QString SettingsSectionsViewState::permissionButtonLabel() const
{
    return tr(services_.accessibility.canPrompt() ? QStringLiteral("settingsDictationPermissionGrant")
                                                  : QStringLiteral("settingsDictationPermissionOpen"));
}

bool SettingsSectionsViewState::useOverlayMode() const
{
    const std::optional<application::AppConfig> config = services_.state.appConfig().value();
    return config ? config->useOverlayMode : application::AppConfig::defaults().useOverlayMode;
}

QString SettingsSectionsViewState::overlayAppSwitchPolicy() const
{
    const std::optional<application::AppConfig> config = services_.state.appConfig().value();
    return core::enumName(config ? config->overlayAppSwitchPolicy
                                 : application::AppConfig::defaults().overlayAppSwitchPolicy);
}

// Formatting and transcription.

QString SettingsSectionsViewState::formattingMode() const
{
    return core::enumName(services_.state.preferredFormattingMode());
}

bool SettingsSectionsViewState::isFormattingDegraded() const
{
    return services_.state.isFormattingDegraded();
}

bool SettingsSectionsViewState::beautify() const
{
    return services_.state.prefersBeautifyLLMFormatting();
}

QString SettingsSectionsViewState::residency() const
{
    return core::enumName(services_.state.formattingModelResidency());
}

bool SettingsSectionsViewState::spokenCommands() const
{
    return services_.state.enableSpecificAudioFormatting();
}

bool SettingsSectionsViewState::measurementFormatting() const
{
    return services_.state.enableMeasurementFormatting();
}

bool SettingsSectionsViewState::lexiconCorrection() const
{
    return services_.state.enableLexiconCorrection();
}

bool SettingsSectionsViewState::liveTranscription() const
{
    return services_.state.enableLiveTranscription();
}

bool SettingsSectionsViewState::spokenCommandsAvailable() const
{
    return text::isSpokenCommandsAvailable(languageCode());
}

bool SettingsSectionsViewState::measurementAvailable() const
{
    return text::isMeasurementFormattingAvailable(languageCode());
}

bool SettingsSectionsViewState::lexiconAvailable() const
{
    return text::isLexiconAvailable(languageCode());
}

QString SettingsSectionsViewState::spokenCommandsUnavailableText() const
{
    return tr(QStringLiteral("settingsSpokenCommandsUnavailable"),
              {{QStringLiteral("language"), languageDisplayName()}});
}

QString SettingsSectionsViewState::measurementDescription() const
{
    return measurementAvailable() ? tr(QStringLiteral("recordMeasurementFormattingDescription"))
                                  : tr(QStringLiteral("recordMeasurementFormattingUnavailable"),
                                       {{QStringLiteral("language"), languageDisplayName()}});
}

QString SettingsSectionsViewState::lexiconDescription() const
{
    return lexiconAvailable() ? tr(QStringLiteral("recordLexiconCorrectionDescription"))
                              : tr(QStringLiteral("recordLexiconCorrectionUnavailable"),
                                   {{QStringLiteral("language"), languageDisplayName()}});
}

QVariantList SettingsSectionsViewState::spokenCommandHelpRows() const
{
    return spokenCommandHelpModel(buildSpokenCommandHelpRows(text::spokenCommandProfileFor(languageCode())));
}

bool SettingsSectionsViewState::spokenCommandHelpLegend() const
{
    return spokenCommandHelpNeedsLegend(buildSpokenCommandHelpRows(text::spokenCommandProfileFor(languageCode())));
}

ModelsViewController* SettingsSectionsViewState::models() const
{
    return &services_.models;
}

QObject* SettingsSectionsViewState::transcriptionCards() const
{
    return transcriptionCards_;
}

QObject* SettingsSectionsViewState::instructCards() const
{
    return instructCards_;
}

// About and notices.

bool SettingsSectionsViewState::updateAvailable() const
{
    return services_.state.availableUpdate().has_value();
}

QString SettingsSectionsViewState::versionDescription() const
{
    const auto update = services_.state.availableUpdate();
    if (!update) return tr(QStringLiteral("settingsVersionUpToDate"));
    return tr(QStringLiteral("settingsVersionAvailable"), {{QStringLiteral("version"), update->latestVersion}});
}

QVariantList SettingsSectionsViewState::credits() const
{
    return creditsModel();
}

// Operations.

void SettingsSectionsViewState::selectSection(const QString& name)
{
    const auto section = parseSettingsSection(name);
    if (!section) return;
    section_ = *section;
    if (section_ == SettingsSection::dictation) refreshAccessibility();
    emit sectionChanged();
}

void SettingsSectionsViewState::close()
{
    if (!close_) return;
    // After the current frame: the pressed button is not destroyed under its own handler.
    QMetaObject::invokeMethod(
        this, [close = close_] { close(); }, Qt::QueuedConnection);
}

#define PARLAVOX_SAVE(task, what) core::startDetached(task, QStringLiteral(what))

void SettingsSectionsViewState::setInterfaceSize(const QString& size)
{
    if (const auto v = enumOf<core::InterfaceSize>(size))
        PARLAVOX_SAVE(services_.settings.setInterfaceSize(*v), "Saving the interface size");
}

void SettingsSectionsViewState::setTheme(const QString& theme)
{
    if (const auto v = enumOf<core::ParlavoxTheme>(theme))
        PARLAVOX_SAVE(services_.app.setConfigField(&application::AppConfig::theme, *v), "Saving the theme");
}

void SettingsSectionsViewState::setAskTitleOnCreate(bool ask)
{
    PARLAVOX_SAVE(services_.settings.setAskTitleOnCreate(ask), "Saving the title question");
}

void SettingsSectionsViewState::setKeepDataOnClose(bool keep)
{
    PARLAVOX_SAVE(services_.settings.setKeepDataOnClose(keep), "Saving the close policy");
}

void SettingsSectionsViewState::setEnableKeyboardShortcuts(bool enable)
{
    PARLAVOX_SAVE(services_.settings.setEnableKeyboardShortcuts(enable), "Saving the shortcuts switch");
}

void SettingsSectionsViewState::setShowShortcutHints(bool show)
{
    if (!enableKeyboardShortcuts()) return; // disabled while shortcuts are off
    PARLAVOX_SAVE(services_.settings.setShowShortcutHints(show), "Saving the shortcut hints");
}

void SettingsSectionsViewState::setEnableGlobalHotkey(bool enable)
{
    PARLAVOX_SAVE(services_.settings.setEnableGlobalHotkey(enable), "Saving the global hot-key switch");
}

void SettingsSectionsViewState::setInsertIntoActiveApp(bool insert)
{
    PARLAVOX_SAVE(services_.settings.setInsertIntoActiveApp(insert), "Saving the insertion switch");
    if (insert) refreshAccessibility();
}

void SettingsSectionsViewState::setDictationTargetPolicy(const QString& policy)
{
    if (const auto v = enumOf<core::DictationTargetPolicy>(policy))
        PARLAVOX_SAVE(services_.settings.setDictationTargetPolicy(*v), "Saving the target policy");
}

void SettingsSectionsViewState::setDictationDeliveryMode(const QString& mode)
{
    if (const auto v = enumOf<core::DictationDeliveryMode>(mode))
        PARLAVOX_SAVE(services_.settings.setDictationDeliveryMode(*v), "Saving the delivery mode");
}

void SettingsSectionsViewState::setFormatDictationInsertion(bool format)
{
    PARLAVOX_SAVE(services_.settings.setFormatDictationInsertion(format), "Saving the insertion layout switch");
}

void SettingsSectionsViewState::setDictationFormattingMode(const QString& mode)
{
    const auto v = enumOf<core::ReportFormattingMode>(mode);
    if (v && *v != core::ReportFormattingMode::off)
        PARLAVOX_SAVE(services_.settings.setDictationFormattingMode(*v), "Saving the insertion layout");
}

void SettingsSectionsViewState::setUseOverlayMode(bool use)
{
    PARLAVOX_SAVE(services_.settings.setUseOverlayMode(use), "Saving the overlay switch");
}

void SettingsSectionsViewState::setOverlayAppSwitchPolicy(const QString& policy)
{
    if (const auto v = enumOf<core::OverlayAppSwitchPolicy>(policy))
        PARLAVOX_SAVE(services_.settings.setOverlayAppSwitchPolicy(*v), "Saving the overlay policy");
}

void SettingsSectionsViewState::setFormattingMode(const QString& mode)
{
    if (const auto v = enumOf<core::ReportFormattingMode>(mode))
        PARLAVOX_SAVE(services_.models.setReportFormattingMode(*v), "Saving the layout mode");
}

void SettingsSectionsViewState::setBeautify(bool beautify)
{
    PARLAVOX_SAVE(services_.models.setBeautify(beautify), "Saving the beautify switch");
}

void SettingsSectionsViewState::setResidency(const QString& residency)
{
    if (const auto v = enumOf<core::FormattingModelResidency>(residency))
        PARLAVOX_SAVE(services_.models.setResidency(*v), "Saving the model residency");
}

void SettingsSectionsViewState::setSpokenCommands(bool enable)
{
    if (!spokenCommandsAvailable()) return;
    PARLAVOX_SAVE(services_.models.setSpokenCommands(enable), "Saving the spoken commands switch");
}

void SettingsSectionsViewState::setMeasurementFormatting(bool enable)
{
    if (!measurementAvailable()) return;
    PARLAVOX_SAVE(services_.models.setMeasurementFormatting(enable), "Saving the measurement switch");
}

void SettingsSectionsViewState::setLexiconCorrection(bool enable)
{
    if (!lexiconAvailable()) return;
    PARLAVOX_SAVE(services_.models.setLexiconCorrection(enable), "Saving the lexicon switch");
}

void SettingsSectionsViewState::setLiveTranscription(bool enable)
{
    PARLAVOX_SAVE(services_.models.setLiveTranscription(enable), "Saving the live transcription switch");
}

#undef PARLAVOX_SAVE

void SettingsSectionsViewState::openProductWebPage()
{
    if (services_.openUrl) services_.openUrl(services_.productWebPage);
}

void SettingsSectionsViewState::fixAccessibility()
{
    // Asks once when the system can prompt, else opens the system's settings; then probes again.
    core::startDetached(services_.accessibility.handleAccessibilityAction(),
                        QStringLiteral("Asking for the accessibility permission"));
}

void SettingsSectionsViewState::chooseLanguage(QQmlComponent* dialog, QQuickItem* context)
{
    kit::PxDialogRoute* route = dialogs_.track(
        kit::PxDialogs::openDialog(dialog, context, tr(QStringLiteral("commonCancel"))));
    if (!route) return;
    connect(route, &kit::PxDialogRoute::finished, this, [this](bool answered, const QVariant& value) {
        if (answered && services_.setLocale) services_.setLocale(value.toString());
    });
}

void SettingsSectionsViewState::captureHotkey(QQmlComponent* dialog, QQuickItem* context)
{
    if (capture_) return;
    // Suspended first, so that pressing the current chord in the dialog starts no dictation.
    hotkeySuspended_ = true;
    core::startDetached(services_.hotkeys.suspend(), QStringLiteral("Suspending the global hot key"));
    capture_ = new HotkeyCaptureDialogState(services_.state.globalHotkey(), this);
    emit hotkeyCaptureChanged();
    kit::PxDialogRoute* route = dialogs_.track(
        kit::PxDialogs::openDialog(dialog, context, tr(QStringLiteral("commonCancel"))));
    if (!route) {
        endCapture(std::nullopt);
        return;
    }
    connect(route, &kit::PxDialogRoute::finished, this, [this](bool answered, const QVariant&) {
        endCapture(answered && capture_ && capture_->canConfirm() ? capture_->candidate() : std::nullopt);
    });
    // A dialog torn down without finishing (its window closed) still ends the capture.
    connect(route, &QObject::destroyed, this, [this] { endCapture(std::nullopt); });
}

void SettingsSectionsViewState::endCapture(std::optional<core::HotkeyChord> chosen)
{
    if (!hotkeySuspended_) return;
    hotkeySuspended_ = false;
    if (chosen) core::startDetached(services_.settings.setGlobalHotkey(*chosen), QStringLiteral("Saving the hot key"));
    core::startDetached(services_.hotkeys.resume(), QStringLiteral("Resuming the global hot key"));
    if (capture_) capture_->deleteLater();
    capture_ = nullptr;
    emit hotkeyCaptureChanged();
}

void SettingsSectionsViewState::showSpokenCommandHelp(QQmlComponent* dialog, QQuickItem* context)
{
    dialogs_.track(kit::PxDialogs::openDialog(dialog, context));
}

} // namespace parlavox::screens
