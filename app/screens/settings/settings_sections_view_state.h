#pragma once

#include "app/core/hotkey_chord.h"
#include "app/desktop/global_hotkey_status.h"
#include "app/screens/settings/hotkey_capture_dialog_state.h"
#include "app/screens/settings/model_card_list.h"
#include "app/screens/settings/models_view_controller.h"
#include "app/screens/page_dialogs.h"
#include "app/screens/settings/settings_section.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include <QQmlComponent>
#include <QQuickItem>
class QQmlEngine;

namespace parlavox::application {
class AppController;
class AppState;
} // namespace parlavox::application
namespace parlavox::desktop {
class AccessibilityActions;
class GlobalHotkeyService;
} // namespace parlavox::desktop

namespace parlavox::screens {

class SettingsController;

// What the settings window works with; the settings module gives it.
struct SettingsServices {
    application::AppState& state;
    application::AppController& app;
    SettingsController& settings;
    ModelsViewController& models;
    desktop::GlobalHotkeyService& hotkeys;
    desktop::AccessibilityActions& accessibility;
    // Switches the interface language to a language code.
    std::function<void(QString)> setLocale;
    // Opens an address in the system's default handler.
    std::function<void(QUrl)> openUrl;
    // The product's web site (the About section's update button).
    QUrl productWebPage;
    // The engine of the window: its translations and interface language.
    QQmlEngine* engine = nullptr;
};

// The state of the settings window's body: the selected section, the last accessibility
// probe, the hot-key problem, and every value and text its sections show, read from the store
// (defaults while no configuration is loaded). Each control's handler calls one operation
// here; settings are saved through the settings controller without waiting.
class SettingsSectionsViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings page")

    // Frame and rail.
    Q_PROPERTY(QString section READ section NOTIFY sectionChanged)
    Q_PROPERTY(QVariantList railEntries READ railEntries NOTIFY changed)
    Q_PROPERTY(QString sectionTitle READ sectionTitle NOTIFY sectionChanged)
    Q_PROPERTY(QString sectionSubtitle READ sectionSubtitle NOTIFY sectionChanged)
    Q_PROPERTY(QStringList interfaceSizes READ interfaceSizes CONSTANT)
    Q_PROPERTY(QString interfaceSize READ interfaceSize NOTIFY changed)
    // The scale and theme the windows follow (the application root binds them).
    Q_PROPERTY(double interfaceScale READ interfaceScale NOTIFY changed)
    // General.
    Q_PROPERTY(QString theme READ theme NOTIFY changed)
    Q_PROPERTY(QString languageName READ languageName NOTIFY changed)
    Q_PROPERTY(QVariantList languages READ languages NOTIFY changed)
    Q_PROPERTY(bool askTitleOnCreate READ askTitleOnCreate NOTIFY changed)
    Q_PROPERTY(bool keepDataOnClose READ keepDataOnClose NOTIFY changed)
    Q_PROPERTY(bool enableKeyboardShortcuts READ enableKeyboardShortcuts NOTIFY changed)
    Q_PROPERTY(bool showShortcutHints READ showShortcutHints NOTIFY changed)
    Q_PROPERTY(bool enableGlobalHotkey READ enableGlobalHotkey NOTIFY changed)
    Q_PROPERTY(QString hotkeyLabel READ hotkeyLabel NOTIFY changed)
    Q_PROPERTY(QString hotkeyProblemText READ hotkeyProblemText NOTIFY changed)
    Q_PROPERTY(
        parlavox::screens::HotkeyCaptureDialogState* hotkeyCapture READ hotkeyCapture NOTIFY hotkeyCaptureChanged)
    // Dictation and overlay.
    Q_PROPERTY(bool insertIntoActiveApp READ insertIntoActiveApp NOTIFY changed)
    Q_PROPERTY(QString dictationTargetPolicy READ dictationTargetPolicy NOTIFY changed)
    Q_PROPERTY(QString dictationDeliveryMode READ dictationDeliveryMode NOTIFY changed)
    Q_PROPERTY(bool formatDictationInsertion READ formatDictationInsertion NOTIFY changed)
    Q_PROPERTY(QString dictationFormattingMode READ dictationFormattingMode NOTIFY changed)
    Q_PROPERTY(bool showsPermissionBanner READ showsPermissionBanner NOTIFY changed)
    Q_PROPERTY(QString permissionButtonLabel READ permissionButtonLabel NOTIFY changed)
    Q_PROPERTY(bool useOverlayMode READ useOverlayMode NOTIFY changed)
    Q_PROPERTY(QString overlayAppSwitchPolicy READ overlayAppSwitchPolicy NOTIFY changed)
    // Formatting and transcription.
    Q_PROPERTY(QString formattingMode READ formattingMode NOTIFY changed)
    Q_PROPERTY(bool isFormattingDegraded READ isFormattingDegraded NOTIFY changed)
    Q_PROPERTY(bool beautify READ beautify NOTIFY changed)
    Q_PROPERTY(QString residency READ residency NOTIFY changed)
    Q_PROPERTY(bool spokenCommands READ spokenCommands NOTIFY changed)
    Q_PROPERTY(bool measurementFormatting READ measurementFormatting NOTIFY changed)
    Q_PROPERTY(bool lexiconCorrection READ lexiconCorrection NOTIFY changed)
    Q_PROPERTY(bool liveTranscription READ liveTranscription NOTIFY changed)
    Q_PROPERTY(bool spokenCommandsAvailable READ spokenCommandsAvailable NOTIFY changed)
    Q_PROPERTY(bool measurementAvailable READ measurementAvailable NOTIFY changed)
    Q_PROPERTY(bool lexiconAvailable READ lexiconAvailable NOTIFY changed)
    Q_PROPERTY(QString spokenCommandsUnavailableText READ spokenCommandsUnavailableText NOTIFY changed)
    Q_PROPERTY(QString measurementDescription READ measurementDescription NOTIFY changed)
    Q_PROPERTY(QString lexiconDescription READ lexiconDescription NOTIFY changed)
    Q_PROPERTY(QVariantList spokenCommandHelpRows READ spokenCommandHelpRows NOTIFY changed)
    Q_PROPERTY(bool spokenCommandHelpLegend READ spokenCommandHelpLegend NOTIFY changed)
    Q_PROPERTY(parlavox::screens::ModelsViewController* models READ models CONSTANT)
    // The cards of each model kind (ModelCardList), with their storage caption.
    Q_PROPERTY(QObject* transcriptionCards READ transcriptionCards CONSTANT)
    Q_PROPERTY(QObject* instructCards READ instructCards CONSTANT)
    Q_PROPERTY(QString transcriptionCaption READ transcriptionCaption NOTIFY changed)
    Q_PROPERTY(double transcriptionFraction READ transcriptionFraction NOTIFY changed)
    Q_PROPERTY(QString instructCaption READ instructCaption NOTIFY changed)
    Q_PROPERTY(double instructFraction READ instructFraction NOTIFY changed)
    // About and notices.
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY changed)
    Q_PROPERTY(QString versionDescription READ versionDescription NOTIFY changed)
    Q_PROPERTY(QVariantList credits READ credits CONSTANT)

public:
    SettingsSectionsViewState(SettingsServices services, SettingsSection initialSection, std::function<void()> close,
                              QObject* parent = nullptr);
    // A capture dialog still open (the window closed under it) resumes the global hot key;
    // the dialogs still open are dismissed.
    ~SettingsSectionsViewState() override;

    // The engine of the window (translations and interface language).
    QQmlEngine* engine() const { return services_.engine; }

    // Measures the models folder, probes the accessibility state when opening on dictation and
    // follows the hot-key status (once, when the body starts).
    void initState();

    QString section() const { return settingsSectionName(section_); }
    SettingsSection selectedSection() const { return section_; }
    QVariantList railEntries() const;
    QString sectionTitle() const;
    QString sectionSubtitle() const;
    QStringList interfaceSizes() const;
    QString interfaceSize() const;
    double interfaceScale() const;
    Q_INVOKABLE QString interfaceSizeLabel(const QString& size) const;
    Q_INVOKABLE QString themeLabel(const QString& theme) const;
    // The label of a choice: the translation of prefix + value.
    Q_INVOKABLE QString choiceLabel(const QString& prefix, const QString& value) const;

    QString theme() const;
    QString languageName() const;
    QVariantList languages() const;
    bool askTitleOnCreate() const;
    bool keepDataOnClose() const;
    bool enableKeyboardShortcuts() const;
    bool showShortcutHints() const;
    bool enableGlobalHotkey() const;
    QString hotkeyLabel() const;
    std::optional<desktop::GlobalHotkeyStatus> hotkeyProblem() const { return hotkeyProblem_; }
    QString hotkeyProblemText() const;
    HotkeyCaptureDialogState* hotkeyCapture() const { return capture_; }

    bool insertIntoActiveApp() const;
    QString dictationTargetPolicy() const;
    QString dictationDeliveryMode() const;
    bool formatDictationInsertion() const;
    QString dictationFormattingMode() const;
    bool showsPermissionBanner() const;
    QString permissionButtonLabel() const;
    bool useOverlayMode() const;
    QString overlayAppSwitchPolicy() const;

    QString formattingMode() const;
    bool isFormattingDegraded() const;
    bool beautify() const;
    QString residency() const;
    bool spokenCommands() const;
    bool measurementFormatting() const;
    bool lexiconCorrection() const;
    bool liveTranscription() const;
    bool spokenCommandsAvailable() const;
    bool measurementAvailable() const;
    bool lexiconAvailable() const;
    QString spokenCommandsUnavailableText() const;
    QString measurementDescription() const;
    QString lexiconDescription() const;
    QVariantList spokenCommandHelpRows() const;
    bool spokenCommandHelpLegend() const;
    ModelsViewController* models() const;
    QObject* transcriptionCards() const;
    QObject* instructCards() const;
    QString transcriptionCaption() const { return transcriptionCards_->storageCaption(); }
    double transcriptionFraction() const { return transcriptionCards_->storageFraction(); }
    QString instructCaption() const { return instructCards_->storageCaption(); }
    double instructFraction() const { return instructCards_->storageFraction(); }

    bool updateAvailable() const;
    QString versionDescription() const;
    QVariantList credits() const;

    // Operations of the controls.
    Q_INVOKABLE void selectSection(const QString& name);
    Q_INVOKABLE void close();
    Q_INVOKABLE void setInterfaceSize(const QString& size);
    Q_INVOKABLE void setTheme(const QString& theme);
    Q_INVOKABLE void setAskTitleOnCreate(bool ask);
    Q_INVOKABLE void setKeepDataOnClose(bool keep);
    Q_INVOKABLE void setEnableKeyboardShortcuts(bool enable);
    Q_INVOKABLE void setShowShortcutHints(bool show);
    Q_INVOKABLE void setEnableGlobalHotkey(bool enable);
    Q_INVOKABLE void setInsertIntoActiveApp(bool insert);
    Q_INVOKABLE void setDictationTargetPolicy(const QString& policy);
    Q_INVOKABLE void setDictationDeliveryMode(const QString& mode);
    Q_INVOKABLE void setFormatDictationInsertion(bool format);
    Q_INVOKABLE void setDictationFormattingMode(const QString& mode);
    Q_INVOKABLE void setUseOverlayMode(bool use);
    Q_INVOKABLE void setOverlayAppSwitchPolicy(const QString& policy);
    Q_INVOKABLE void setFormattingMode(const QString& mode);
    Q_INVOKABLE void setBeautify(bool beautify);
    Q_INVOKABLE void setResidency(const QString& residency);
    Q_INVOKABLE void setSpokenCommands(bool enable);
    Q_INVOKABLE void setMeasurementFormatting(bool enable);
    Q_INVOKABLE void setLexiconCorrection(bool enable);
    Q_INVOKABLE void setLiveTranscription(bool enable);
    Q_INVOKABLE void openProductWebPage();
    Q_INVOKABLE void fixAccessibility();

    // The language dialog: the chosen code becomes the interface language.
    Q_INVOKABLE void chooseLanguage(QQmlComponent* dialog, QQuickItem* context);
    // The hot-key capture: the global hot key is suspended while the dialog is open and resumed
    // however it ends (confirm, cancel, Escape, a click outside, the window closing).
    Q_INVOKABLE void captureHotkey(QQmlComponent* dialog, QQuickItem* context);
    // The spoken-command help of the interface language.
    Q_INVOKABLE void showSpokenCommandHelp(QQmlComponent* dialog, QQuickItem* context);
    // Dismisses the dialogs this body opened (the window is leaving).
    void closeDialogs();

signals:
    void sectionChanged();
    void changed();
    void hotkeyCaptureChanged();

private:
    void syncHotkeyProblem();
    void refreshAccessibility();
    void endCapture(std::optional<core::HotkeyChord> chosen);
    QString tr(const QString& key, const QVariantMap& named = {}) const;
    QString languageCode() const;
    QString languageDisplayName() const;

    SettingsServices services_;
    SettingsSection section_;
    bool started_ = false;
    std::function<void()> close_;
    std::optional<desktop::GlobalHotkeyStatus> hotkeyProblem_;
    QPointer<HotkeyCaptureDialogState> capture_;
    bool hotkeySuspended_ = false;
    PageDialogs dialogs_;
    ModelCardList* transcriptionCards_;
    ModelCardList* instructCards_;
};

} // namespace parlavox::screens
