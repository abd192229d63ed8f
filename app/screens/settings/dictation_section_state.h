#pragma once

#include "app/screens/settings/settings_section_state.h"

namespace parlavox::screens {

// The dictation section: delivery of the finished text into the application in front, and the
// accessibility permission it needs (the last probe's answer).
class DictationSectionState : public parlavox::screens::SettingsSectionState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings window")
    Q_PROPERTY(bool insertIntoActiveApp READ insertIntoActiveApp NOTIFY changed)
    Q_PROPERTY(QString dictationTargetPolicy READ dictationTargetPolicy NOTIFY changed)
    Q_PROPERTY(QString dictationDeliveryMode READ dictationDeliveryMode NOTIFY changed)
    Q_PROPERTY(bool formatDictationInsertion READ formatDictationInsertion NOTIFY changed)
    Q_PROPERTY(QString dictationFormattingMode READ dictationFormattingMode NOTIFY changed)
    Q_PROPERTY(bool showsPermissionBanner READ showsPermissionBanner NOTIFY changed)
    Q_PROPERTY(QString permissionButtonLabel READ permissionButtonLabel NOTIFY changed)

public:
    explicit DictationSectionState(SettingsServices services, QObject* parent = nullptr);

    bool insertIntoActiveApp() const;
    QString dictationTargetPolicy() const;
    QString dictationDeliveryMode() const;
    bool formatDictationInsertion() const;
    // Empty for a stored "off": no choice is selected.
    QString dictationFormattingMode() const;
    bool showsPermissionBanner() const;
    QString permissionButtonLabel() const;

    // Probes the accessibility state again.
    void refreshAccessibility();

    Q_INVOKABLE void setInsertIntoActiveApp(bool insert);
    Q_INVOKABLE void setDictationTargetPolicy(const QString& policy);
    Q_INVOKABLE void setDictationDeliveryMode(const QString& mode);
    Q_INVOKABLE void setFormatDictationInsertion(bool format);
    Q_INVOKABLE void setDictationFormattingMode(const QString& mode);
    // The banner's button: asks once when the system can prompt, else opens the system's
    // settings; then probes again.
    Q_INVOKABLE void fixAccessibility();
};

} // namespace parlavox::screens
