#pragma once

#include "app/text/measurement_stage.h"
#include "app/text/phrase_filter_stage.h"
#include "app/text/spoken_command_stage.h"
#include "app/text/word_correction_stage.h"

#include <QCoroTask>

namespace parlavox::text {

// Which stages of the chain run; built anew by the caller for every call.
struct PostProcessingOptions {
    bool enableSpecificAudioFormatting = false; // spoken commands, phrase filter, word corrections
    bool enableMeasurementFormatting = false;   // numbers and measurements
};

// Turns a dictated take's text into the text the report shows: phrase filter, word
// corrections, numbers and measurements, spoken commands and clean-up, in that order. Created
// once and shared by the job runner and the live preview (both on the UI thread).
class TranscriptPostProcessor {
public:
    TranscriptPostProcessor() = default;
    TranscriptPostProcessor(const TranscriptPostProcessor&) = delete;
    TranscriptPostProcessor& operator=(const TranscriptPostProcessor&) = delete;

    QCoro::Task<QString> process(QString text, QString language, PostProcessingOptions options);
    // The same chain, run at once.
    QString processNow(const QString& text, QStringView language, PostProcessingOptions options);

private:
    PhraseFilterStage phraseFilter_;
    WordCorrectionStage wordCorrections_;
    MeasurementStage measurements_;
    SpokenCommandStage spokenCommands_;
};

// The job step of the transcription and retranscription jobs: the take's flag and the
// measurement switch read from the application state when the step runs.
QCoro::Task<QString> postProcessTranscript(TranscriptPostProcessor& processor, QString text, QString language,
                                           bool enableSpecificAudioFormatting, bool enableMeasurementFormatting);

} // namespace parlavox::text
