/*
 * Reads the recognition switches from the application state and writes them through the models
 * controller. Three of them also depend on the interface language: the test that reports
 * availability guards the setter too, so a refused change leaves the stored value as it was. The
 * help rows and legend are derived from the language's spoken-command profile on each read, with
 * nothing cached, so they follow a language change.
 */
#include "app/screens/settings/transcription_section_state.h"

#include "app/application/app_state.h"
#include "app/kit/px_dialogs.h"
#include "app/screens/settings/models_view_controller.h"
#include "app/screens/settings/spoken_command_help.h"
#include "app/text/spoken_command_profile.h"

namespace parlavox::screens {

using application::AppState;

// The dialog list is held by reference and must outlive any call that opens the help.
TranscriptionSectionState::TranscriptionSectionState(SettingsServices services, PageDialogs& dialogs, QObject* parent)
    : ModelListSectionState(std::move(services), models::ModelKind::transcription, {&AppState::appConfigChanged},
                            parent),
      dialogs_(dialogs)
{}

// This is the stored switch alone. It can be true while the language doesn't offer spoken
// commands, so a reader has to combine it with spokenCommandsAvailable.
bool TranscriptionSectionState::spokenCommands() const
{
    return services_.state.enableSpecificAudioFormatting();
}

bool TranscriptionSectionState::measurementFormatting() const
{
    return services_.state.enableMeasurementFormatting();
}

bool TranscriptionSectionState::lexiconCorrection() const
{
    return services_.state.enableLexiconCorrection();
}

bool TranscriptionSectionState::liveTranscription() const
{
    return services_.state.enableLiveTranscription();
}

bool TranscriptionSectionState::spokenCommandsAvailable() const
{
    return text::isSpokenCommandsAvailable(languageCode());
}

bool TranscriptionSectionState::measurementAvailable() const
{
    return text::isMeasurementFormattingAvailable(languageCode());
}

bool TranscriptionSectionState::lexiconAvailable() const
{
    return text::isLexiconAvailable(languageCode());
}

// The text is built whether or not spoken commands are available; the reader decides when to show
// it. With "de" as the language, the named value is "Deutsch".
QString TranscriptionSectionState::spokenCommandsUnavailableText() const
{
    return textOf(QStringLiteral("settingsSpokenCommandsUnavailable"), {{QStringLiteral("language"), languageName()}});
}

// One property serves both cases: the usual description when the option is available, otherwise a
// text that names the language lacking it.
QString TranscriptionSectionState::measurementDescription() const
{
    return measurementAvailable() ? textOf(QStringLiteral("recordMeasurementFormattingDescription"))
                                  : textOf(QStringLiteral("recordMeasurementFormattingUnavailable"),
                                           {{QStringLiteral("language"), languageName()}});
}

QString TranscriptionSectionState::lexiconDescription() const
{
    return lexiconAvailable()
        ? textOf(QStringLiteral("recordLexiconCorrectionDescription"))
        : textOf(QStringLiteral("recordLexiconCorrectionUnavailable"), {{QStringLiteral("language"), languageName()}});
}

QVariantList TranscriptionSectionState::spokenCommandHelpRows() const
{
    return spokenCommandHelpModel(buildSpokenCommandHelpRows(text::spokenCommandProfileFor(languageCode())));
}

// Builds the rows again from the same profile as spokenCommandHelpRows, so the legend matches the
// rows shown for that language.
bool TranscriptionSectionState::spokenCommandHelpLegend() const
{
    return spokenCommandHelpNeedsLegend(buildSpokenCommandHelpRows(text::spokenCommandProfileFor(languageCode())));
}

// The language is tested again at the moment of the call, so the rule holds even if the control
// was still enabled. Turning the switch off is refused as well.
void TranscriptionSectionState::setSpokenCommands(bool enable)
{
    if (!spokenCommandsAvailable()) return;
    save(services_.models.setSpokenCommands(enable), QStringLiteral("Saving the spoken commands switch"));
}

void TranscriptionSectionState::setMeasurementFormatting(bool enable)
{
    if (!measurementAvailable()) return;
    save(services_.models.setMeasurementFormatting(enable), QStringLiteral("Saving the measurement switch"));
}

void TranscriptionSectionState::setLexiconCorrection(bool enable)
{
    if (!lexiconAvailable()) return;
    save(services_.models.setLexiconCorrection(enable), QStringLiteral("Saving the lexicon switch"));
}

// Live transcription has no language condition, so each call is passed on.
void TranscriptionSectionState::setLiveTranscription(bool enable)
{
    save(services_.models.setLiveTranscription(enable), QStringLiteral("Saving the live transcription switch"));
}

// Tracking the opened dialog lets it be dismissed with the others when the window leaves.
void TranscriptionSectionState::showSpokenCommandHelp(QQmlComponent* dialog, QQuickItem* context)
{
    dialogs_.track(kit::PxDialogs::openDialog(dialog, context));
}

} // namespace parlavox::screens
