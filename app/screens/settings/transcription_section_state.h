#pragma once

#include "app/screens/page_dialogs.h"
#include "app/screens/settings/model_list_section_state.h"

#include <QVariantList>

#include <QQmlComponent>
#include <QQuickItem>

namespace parlavox::screens {

// The transcription section: the speech model in use (the cards) and the recognition options,
// some of which exist only for some interface languages (the section says why in the user's
// language).
class TranscriptionSectionState : public parlavox::screens::ModelListSectionState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings window")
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

public:
    // `dialogs`: the window's open dialogs (the spoken-command help joins them).
    TranscriptionSectionState(SettingsServices services, PageDialogs& dialogs, QObject* parent = nullptr);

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

    Q_INVOKABLE void setSpokenCommands(bool enable);
    Q_INVOKABLE void setMeasurementFormatting(bool enable);
    Q_INVOKABLE void setLexiconCorrection(bool enable);
    Q_INVOKABLE void setLiveTranscription(bool enable);
    // The spoken-command help of the interface language.
    Q_INVOKABLE void showSpokenCommandHelp(QQmlComponent* dialog, QQuickItem* context);

private:
    PageDialogs& dialogs_;
};

} // namespace parlavox::screens
