#pragma once

// The reports several benchmarks store: `count` reports of `takes` takes each, every column of
// their rows holding a value, and the rows written in one transaction.

#include "app/core/report.h"
#include "app/core/row_id.h"
#include "app/storage/connection.h"
#include "app/storage/report_repository.h"
#include "app/storage/report_row_mapper.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>

namespace parlavox::testing {

inline QString reportSentence(int i)
{
    return QStringLiteral("Patient vu ce jour pour contrôle numéro %1, examen clinique sans "
                          "particularité, tension artérielle douze sur huit, poursuite du traitement.")
        .arg(i);
}

// Report r was created r seconds after the first; its takes carry one lexicon correction.
inline QList<core::ReportPtr> sampleReports(int count, int takes,
                                            core::TakeAudioState audio = core::TakeAudioState::unknown)
{
    QList<core::ReportPtr> reports;
    reports.reserve(count);
    for (int r = 0; r < count; ++r) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(1700000000000LL + r * 1000LL);
        auto report = std::make_shared<core::Report>(core::newRowId(), QStringLiteral("Compte-rendu %1").arg(r),
                                                     reportSentence(r), reportSentence(r), reportSentence(r), at, at,
                                                     at);
        report->errorsAndSuggestions = {{QStringLiteral("orthographe"), QStringLiteral("ok")}};
        for (int t = 0; t < takes; ++t) {
            report->transcriptions.append(std::make_shared<core::Transcription>(
                reportSentence(t), reportSentence(t), std::chrono::seconds(12),
                QList<core::LexiconCorrection>{{QStringLiteral("tibia"), QStringLiteral("tibial"), 0.8}},
                QStringLiteral("whisper-small"), std::nullopt, std::nullopt, at, false, audio));
        }
        reports.append(report);
    }
    return reports;
}

// Writes the reports and their takes in one transaction.
inline void writeReports(storage::Connection& c, const QList<core::ReportPtr>& reports)
{
    c.transaction([&] {
        for (const core::ReportPtr& report : reports) {
            const auto row = storage::upsertStatement(QStringLiteral("reports"),
                                                      storage::ReportRowMapper::toRow(*report));
            c.execute(row.first, row.second);
            for (const core::TranscriptionPtr& take : report->transcriptions) {
                const auto takeRow = storage::upsertStatement(QStringLiteral("transcriptions"),
                                                              storage::ReportRepository::takeRow(*report, *take));
                c.execute(takeRow.first, takeRow.second);
            }
        }
    });
}

// `words` words of report sentences; a line break every `paragraph` words (0: one paragraph).
inline QString reportWords(int words, int paragraph = 0)
{
    QString text;
    int written = 0;
    for (int i = 0; written < words; ++i) {
        for (const QString& word : reportSentence(i).split(QLatin1Char(' '))) {
            if (written == words) break;
            if (written > 0)
                text += paragraph > 0 && written % paragraph == 0 ? QStringLiteral("\n") : QStringLiteral(" ");
            text += word;
            ++written;
        }
    }
    return text;
}

} // namespace parlavox::testing
