/*
 * Finds runs of three or more neighbouring segments with the same text and keeps only the first of
 * each run. findRepeatedSpans locates the runs, collapseRepeatedSpans rebuilds the result without
 * the copies, and detectTranscriptionLoops adds the log lines and the user's notice. Two equal
 * segments in a row are left alone.
 */
#include "app/speech/loop_detection.h"

#include "app/core/app_logger.h"
#include "app/core/app_notices.h"
#include "app/core/text_folding.h"

#include <QRegularExpression>

namespace parlavox::speech {

using core::foldLower;

QString formatTimeSpan(Microseconds span)
{
    // The sign is taken off first, since division and remainder of a negative count would put a
    // minus into the parts. 3723004005 microseconds give 1:02:03.004005.
    const bool negative = span.count() < 0;
    const qint64 total = negative ? -span.count() : span.count();
    const qint64 hours = total / 3'600'000'000LL;
    const qint64 minutes = (total / 60'000'000LL) % 60;
    const qint64 seconds = (total / 1'000'000LL) % 60;
    const qint64 micros = total % 1'000'000LL;
    return QStringLiteral("%1%2:%3:%4.%5")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(micros, 6, 10, QLatin1Char('0'));
}

QString RepeatedSpan::toString() const
{
    return QStringLiteral("RepeatedSpan(%1..%2, %3x, %4)")
        .arg(firstIndex)
        .arg(lastIndex)
        .arg(count())
        .arg(formatTimeSpan(end - start));
}

Microseconds LoopCheckResult::collapsedDuration() const
{
    Microseconds total{0};
    for (const auto& span : spans) total += span.collapsedDuration();
    return total;
}

QString normalizeSegmentText(const QString& text)
{
    static const QRegularExpression notLetterOrDigit(QStringLiteral("[^\\p{L}\\p{N}]"),
                                                     QRegularExpression::UseUnicodePropertiesOption);
    // Spaces go too, so "Thank you." and "Thank, you!" compare equal, and a segment of punctuation
    // alone becomes empty.
    return foldLower(text).remove(notLetterOrDigit);
}

QList<RepeatedSpan> findRepeatedSpans(const QList<TranscriptSegment>& segments)
{
    const auto n = int(segments.size());
    if (n < 3) return {};
    QStringList normalized;
    normalized.reserve(n);
    for (const auto& segment : segments) normalized << normalizeSegmentText(segment.text);

    QList<RepeatedSpan> spans;
    int runStart = 0;
    for (int j = 1; j <= n; ++j) {
        // j == n closes a run that reaches the end. For the texts a b b b c the run from 1 ends at
        // j = 4 with length 3 and gives the span 1..3. A segment that normalizes to nothing breaks
        // a run.
        const bool ends = j == n || normalized[j].isEmpty() || normalized[j] != normalized[runStart];
        if (!ends) continue;
        if (j - runStart >= 3 && !normalized[runStart].isEmpty()) {
            // The fourth value is the start of the second copy, where the dropped part begins; the
            // minimum length of three guarantees that this index exists.
            spans.append(RepeatedSpan{runStart, j - 1, segments[runStart].start, segments[runStart + 1].start,
                                      segments[j - 1].end, segments[runStart].text.trimmed()});
        }
        runStart = j;
    }
    return spans;
}

LoopCheckResult collapseRepeatedSpans(const TranscriptionResult& result)
{
    const QList<RepeatedSpan> spans = findRepeatedSpans(result.segments);
    // Without repeats the original text is passed on, not rejoined from the segments.
    if (spans.isEmpty()) return {result, {}};
    QList<bool> dropped(result.segments.size(), false);
    for (const auto& span : spans) {
        // Starts one past firstIndex: the span 1..3 drops 2 and 3.
        for (int i = span.firstIndex + 1; i <= span.lastIndex; ++i) dropped[i] = true;
    }
    QList<TranscriptSegment> kept;
    for (qsizetype i = 0; i < result.segments.size(); ++i) {
        if (!dropped[i]) kept.append(result.segments[i]);
    }
    return {TranscriptionResult{joinSegmentTexts(kept), kept}, spans};
}

LoopCheckResult detectTranscriptionLoops(const TranscriptionResult& result, core::AppNotices& notices)
{
    LoopCheckResult checked = collapseRepeatedSpans(result);
    if (checked.spans.isEmpty()) return checked;
    for (const auto& span : checked.spans) {
        // Truncated to whole seconds, 12.9 s becoming 12. The log covers the whole span with its
        // kept first copy, while the notice sums collapsedDuration over the spans into one
        // message.
        const qint64 seconds = (span.end - span.start).count() / 1'000'000;
        const qint64 from = span.start.count() / 1'000'000;
        // One arg() call: a "%2" inside the dictated text stays as it is.
        core::AppLogger::instance().warning(
            QStringLiteral("Transcription looped: \"%1\" x%2 over %3s from %4s.")
                .arg(span.text, QString::number(span.count()), QString::number(seconds), QString::number(from)));
    }
    notices.pushError(
        QStringLiteral("errorTranscriptionLoopedTitle"), QStringLiteral("errorTranscriptionLoopedDescription"),
        QVariantMap{{QStringLiteral("seconds"), QString::number(checked.collapsedDuration().count() / 1'000'000)}});
    return checked;
}

} // namespace parlavox::speech
