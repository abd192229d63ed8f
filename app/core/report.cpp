/*
 * Builds reports and keeps their joined raw and processed texts in step with the list of takes.
 * Adding or removing a take through the methods here rebuilds both texts from scratch and moves
 * updatedAt. Changing a take's own text in place, or the list directly, needs a call to
 * recomputeTexts() afterwards.
 */
#include "app/core/report.h"

#include "app/core/row_id.h"

namespace parlavox::core {

Report::Report(QString id, QString title, QString rawContent, QString content, QString llmContent, QDateTime createdAt,
               QDateTime updatedAt, QDateTime readAt, QMap<QString, QString> errorsAndSuggestions)
    : id(std::move(id)), createdAt(std::move(createdAt)), updatedAt(std::move(updatedAt)), readAt(std::move(readAt)),
      title(std::move(title)), rawContent(std::move(rawContent)), content(std::move(content)),
      llmContent(std::move(llmContent)), errorsAndSuggestions(std::move(errorsAndSuggestions))
{}

std::shared_ptr<Report> Report::newReport(const QString& title)
{
    const QDateTime now = QDateTime::currentDateTime();
    return std::make_shared<Report>(newRowId(), title, QString(), QString(), QString(), now, now, now);
}

// Scans the takes in list order and gives null when none has the id, so callers must check the
// result.
TranscriptionPtr Report::findTranscription(const QString& transcriptionId) const
{
    for (const auto& take : transcriptions) {
        if (take->id == transcriptionId) return take;
    }
    return nullptr;
}

void Report::addTranscription(TranscriptionPtr transcription)
{
    transcriptions.append(std::move(transcription));
    recomputeTexts();
}

// Matches by pointer, not by id: another object carrying the same id is not found, and the report
// then stays unchanged, updatedAt included.
bool Report::removeTranscription(const TranscriptionPtr& transcription)
{
    if (!transcriptions.removeOne(transcription)) return false;
    recomputeTexts();
    return true;
}

void Report::recomputeTexts()
{
    QList<QString> raw;
    QList<QString> processed;
    raw.reserve(transcriptions.size());
    processed.reserve(transcriptions.size());
    for (const auto& take : transcriptions) {
        raw << take->rawContent;
        processed << take->content;
    }
    rawContent = joinTakeTexts(raw);
    content = joinTakeTexts(processed);
    // Moves even when the joined texts come out the same as before.
    updatedAt = QDateTime::currentDateTime();
}

QString Report::toString() const
{
    // Ids and counts only: logs never carry report text.
    return QStringLiteral("Report(") + id + QStringLiteral(", ") + QString::number(transcriptions.size())
        + QStringLiteral(" takes)");
}

// For example " one ", "  " and "two" give "one", an empty line, then "two"; a list of blank texts
// gives an empty string.
QString joinTakeTexts(const QList<QString>& texts)
{
    QStringList kept;
    for (const auto& text : texts) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty()) kept << trimmed;
    }
    return kept.join(QStringLiteral("\n\n"));
}

} // namespace parlavox::core
