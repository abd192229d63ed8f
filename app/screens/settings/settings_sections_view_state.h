#pragma once

#include "app/screens/page_dialogs.h"
#include "app/screens/settings/about_section_state.h"
#include "app/screens/settings/dictation_section_state.h"
#include "app/screens/settings/formatting_section_state.h"
#include "app/screens/settings/general_section_state.h"
#include "app/screens/settings/overlay_section_state.h"
#include "app/screens/settings/settings_section.h"
#include "app/screens/settings/settings_services.h"
#include "app/screens/settings/transcription_section_state.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace parlavox::screens {

// The state of the settings window's body: the selected section, the rail and the frame's
// interface-size picker, and one state per section (each section's values and operations).
class SettingsSectionsViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings page")

    Q_PROPERTY(QString section READ section NOTIFY sectionChanged)
    Q_PROPERTY(QVariantList railEntries READ railEntries NOTIFY changed)
    Q_PROPERTY(QString sectionTitle READ sectionTitle NOTIFY sectionChanged)
    Q_PROPERTY(QString sectionSubtitle READ sectionSubtitle NOTIFY sectionChanged)
    Q_PROPERTY(QStringList interfaceSizes READ interfaceSizes CONSTANT)
    Q_PROPERTY(QString interfaceSize READ interfaceSize NOTIFY changed)
    // The scale the windows follow (the application root binds it).
    Q_PROPERTY(double interfaceScale READ interfaceScale NOTIFY changed)
    Q_PROPERTY(parlavox::screens::GeneralSectionState* general READ general CONSTANT)
    Q_PROPERTY(parlavox::screens::DictationSectionState* dictation READ dictation CONSTANT)
    Q_PROPERTY(parlavox::screens::OverlaySectionState* overlay READ overlay CONSTANT)
    Q_PROPERTY(parlavox::screens::FormattingSectionState* formatting READ formatting CONSTANT)
    Q_PROPERTY(parlavox::screens::TranscriptionSectionState* transcription READ transcription CONSTANT)
    Q_PROPERTY(parlavox::screens::AboutSectionState* about READ about CONSTANT)

public:
    SettingsSectionsViewState(SettingsServices services, SettingsSection initialSection, std::function<void()> close,
                              QObject* parent = nullptr);
    // The dialogs still open are dismissed.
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

    GeneralSectionState* general() const { return general_; }
    DictationSectionState* dictation() const { return dictation_; }
    OverlaySectionState* overlay() const { return overlay_; }
    FormattingSectionState* formatting() const { return formatting_; }
    TranscriptionSectionState* transcription() const { return transcription_; }
    AboutSectionState* about() const { return about_; }

    // Selecting the dictation section probes the accessibility state again.
    Q_INVOKABLE void selectSection(const QString& name);
    Q_INVOKABLE void close();
    Q_INVOKABLE void setInterfaceSize(const QString& size);
    // Dismisses the dialogs this body opened (the window is leaving).
    void closeDialogs();

signals:
    void sectionChanged();
    void changed();

private:
    QString tr(const QString& key) const;

    SettingsServices services_;
    SettingsSection section_;
    bool started_ = false;
    std::function<void()> close_;
    PageDialogs dialogs_;
    GeneralSectionState* general_;
    DictationSectionState* dictation_;
    OverlaySectionState* overlay_;
    FormattingSectionState* formatting_;
    TranscriptionSectionState* transcription_;
    AboutSectionState* about_;
};

} // namespace parlavox::screens
