/*
 * Hands the transcription to the corrector, or straight back with an empty correction list when
 * disabled, and sums up the returned corrections for the log.
 */
#include "app/text/vocabulary_correction.h"

#include "app/core/app_logger.h"

#include <QStringList>

namespace parlavox::text {

QCoro::Task<LexiconCorrectionResult> correctVocabulary(LexiconCorrector& corrector, TranscriptionResult result,
                                                       QString language, bool enabled)
{
    if (!enabled) co_return LexiconCorrectionResult{std::move(result), {}};
    // The task lives in a local so that no temporary of the co_await expression owns it. Both
    // arguments are moved from here on and must not be read again.
    QCoro::Task<LexiconCorrectionResult> task = corrector.correct(std::move(result), std::move(language));
    LexiconCorrectionResult corrected = co_await std::move(task);
    const QString line = vocabularyLogLine(corrected.corrections);
    if (!line.isEmpty()) core::AppLogger::instance().info(line);
    co_return corrected;
}

QString vocabularyLogLine(const QList<core::LexiconCorrection>& corrections)
{
    if (corrections.isEmpty()) return {};
    QStringList confidences;
    for (const core::LexiconCorrection& correction : corrections)
        confidences << QString::number(correction.confidence, 'f', 2);
    // The last arg call fills %2 and %3 together; a single confidence of 0.5 gives "1 correction
    // applied (confidence 0.50)".
    return QStringLiteral("Vocabulary: %1 %2 applied (confidence %3).")
        .arg(corrections.size())
        .arg(corrections.size() == 1 ? QStringLiteral("correction") : QStringLiteral("corrections"),
             confidences.join(QStringLiteral(", ")));
}

} // namespace parlavox::text
