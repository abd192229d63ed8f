/*
 * Constructs a dictated take and describes it for the logs. The constructor stores the texts as
 * given, and revision starts at 0 because it is not among the parameters.
 */
#include "app/core/transcription.h"

#include "app/core/row_id.h"

namespace parlavox::core {

// A missing id or createdAt is replaced by a new row id or the current time, so whoever recreates
// an existing take must pass both to keep them. Inside the initialisers these names mean the
// parameters, which hide the members.
Transcription::Transcription(QString rawContent, QString content, std::optional<std::chrono::microseconds> duration,
                             QList<core::LexiconCorrection> lexiconCorrections, std::optional<QString> modelId,
                             std::optional<std::chrono::microseconds> repetitionCollapsed, std::optional<QString> id,
                             std::optional<QDateTime> createdAt, bool isEdited, TakeAudioState audioState)
    : id(id ? std::move(*id) : newRowId()), createdAt(createdAt ? std::move(*createdAt) : QDateTime::currentDateTime()),
      rawContent(std::move(rawContent)), content(std::move(content)), isEdited(isEdited), duration(duration),
      audioState(audioState), modelId(std::move(modelId)), repetitionCollapsed(repetitionCollapsed),
      lexiconCorrections(std::move(lexiconCorrections))
{}

// Reads like "Transcription(<id>, stored, revision 0)".
QString Transcription::toString() const
{
    // Never the dictated text itself: logs must not carry it.
    return QStringLiteral("Transcription(") + id + QStringLiteral(", ") + takeAudioStateName(audioState)
        + QStringLiteral(", revision ") + QString::number(revision) + QStringLiteral(")");
}

} // namespace parlavox::core
