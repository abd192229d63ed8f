/*
 * Joins the trimmed segment texts with one space, skipping blank segments so that they add no
 * extra separator.
 */
#include "app/text/vocabulary_transcript.h"

#include <QStringList>

namespace parlavox::text {

QString joinSegmentTexts(const QList<TranscriptSegment>& segments)
{
    QStringList parts;
    for (const auto& segment : segments) {
        const QString text = segment.text.trimmed();
        if (!text.isEmpty()) parts << text;
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace parlavox::text
