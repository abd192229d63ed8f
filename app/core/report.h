#pragma once

#include "app/core/transcription.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace parlavox::core {

// One dictated report and its takes. Mutable and shared: the store, the selection and the
// queued jobs hold the same object; whoever changes it republishes it (AppState::replaceReport).
// Equality and hash are the id's.
class Report {
public:
    Report(QString id, QString title, QString rawContent, QString content, QString llmContent, QDateTime createdAt,
           QDateTime updatedAt, QDateTime readAt, QMap<QString, QString> errorsAndSuggestions = {});

    // A report with a new id, the three times one and the same now, and no text.
    static std::shared_ptr<Report> newReport(const QString& title);

    TranscriptionPtr findTranscription(const QString& transcriptionId) const;
    void addTranscription(TranscriptionPtr transcription);
    // Removes that take object; recomputes the texts only when it was there.
    bool removeTranscription(const TranscriptionPtr& transcription);
    // rawContent and content from the takes, updatedAt now; the laid-out text is left alone.
    void recomputeTexts();

    QString toString() const;

    bool operator==(const Report& other) const { return id == other.id; }

    QString id;
    QDateTime createdAt;
    QDateTime updatedAt;
    QDateTime readAt;
    QString title;
    QString rawContent;
    QString content;
    QString llmContent;
    int formattingRevision = 0; // in memory only: +1 per applied layout
    QMap<QString, QString> errorsAndSuggestions;
    QList<TranscriptionPtr> transcriptions;
};

using ReportPtr = std::shared_ptr<Report>;

inline size_t qHash(const Report& report, size_t seed = 0)
{
    return ::qHash(report.id, seed);
}

// Trims each text, drops the empty ones and joins the rest with one empty line.
QString joinTakeTexts(const QList<QString>& texts);

} // namespace parlavox::core
