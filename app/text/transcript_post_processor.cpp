/*
 * Builds a list of stages from the two flags and feeds the text through it, each stage reading the
 * output of the one before; both coroutines end in the synchronous processNow.
 */
#include "app/text/transcript_post_processor.h"

#include <QVarLengthArray>

namespace parlavox::text {

QCoro::Task<QString> TranscriptPostProcessor::process(QString text, QString language, PostProcessingOptions options)
{
    co_return processNow(text, language, options);
}

QString TranscriptPostProcessor::processNow(const QString& text, QStringView language, PostProcessingOptions options)
{
    // Append order is run order. Measurements run between the word corrections and the spoken
    // commands, which is why the same flag is tested twice. With both flags off the list stays
    // empty and the text comes back unchanged.
    QVarLengthArray<TranscriptStage*, 4> stages;
    if (options.enableSpecificAudioFormatting) {
        stages.append(&phraseFilter_);
        stages.append(&wordCorrections_);
    }
    if (options.enableMeasurementFormatting) stages.append(&measurements_);
    if (options.enableSpecificAudioFormatting) stages.append(&spokenCommands_);

    QString out = text;
    for (auto* stage : stages) out = stage->process(out, language);
    return out;
}

QCoro::Task<QString> postProcessTranscript(TranscriptPostProcessor& processor, QString text, QString language,
                                           bool enableSpecificAudioFormatting, bool enableMeasurementFormatting)
{
    // The task is bound to a local: GCC 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<QString> processing = processor.process(
        std::move(text), std::move(language),
        PostProcessingOptions{enableSpecificAudioFormatting, enableMeasurementFormatting});
    co_return co_await processing;
}

} // namespace parlavox::text
