/*
 * Applies finished results to the report that a queued job holds, and renders jobs as text. Both
 * complete() methods change that report in place: one adds a take, the other overwrites a stored
 * take found by its id. Each method here dereferences the report, so a job must hold one.
 */
#include "app/core/pending_operation.h"

namespace parlavox::core {

QString PendingTranscription::toString() const
{
    return QStringLiteral("PendingTranscription{reportId: ") + report->id + QStringLiteral(", language: ") + language
        + QStringLiteral(", audioPath: ") + audioPath + QStringLiteral(", enableSpecificAudioFormatting: ")
        + (enableSpecificAudioFormatting ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral("}");
}

void PendingTranscription::complete(TranscriptionPtr transcription)
{
    report->addTranscription(std::move(transcription));
}

QString PendingRetranscription::toString() const
{
    return QStringLiteral("PendingRetranscription{reportId: ") + report->id + QStringLiteral(", transcriptionId: ")
        + transcriptionId + QStringLiteral(", model: null}");
}

void PendingRetranscription::complete(const RetranscriptionResult& result)
{
    const TranscriptionPtr take = report->findTranscription(transcriptionId);
    if (!take) return;
    take->rawContent = result.rawContent;
    take->content = result.content;
    take->modelId = result.modelId;
    take->repetitionCollapsed = result.repetitionCollapsed;
    take->lexiconCorrections = result.lexiconCorrections;
    take->isEdited = false;
    // Each applied result raises the revision by one, so 2 becomes 3 even when the new text equals
    // the old.
    take->revision += 1;
    // Comes last, so that the report's texts are recomputed after the take has its new content.
    report->recomputeTexts();
}

QString PendingFormatting::toString() const
{
    return QStringLiteral("PendingFormatting{reportId: ") + report->id + QStringLiteral(", language: ") + language
        + QStringLiteral(", mode: ") + enumName(mode) + QStringLiteral("}");
}

} // namespace parlavox::core
