#pragma once

#include "app/speech/transcription_types.h"

#include <QString>

namespace parlavox::core {
class AppNotices;
}

namespace parlavox::speech {

// A run of three or more consecutive segments with equal normalised text.
struct RepeatedSpan {
    int firstIndex = 0; // the segment that stays
    int lastIndex = 0;
    Microseconds start{0};
    Microseconds repeatStart{0}; // where the removed part begins
    Microseconds end{0};
    QString text;

    int count() const { return lastIndex - firstIndex + 1; }
    Microseconds collapsedDuration() const { return end - repeatStart; }
    QString toString() const;
    bool operator==(const RepeatedSpan&) const = default;
};

struct LoopCheckResult {
    TranscriptionResult result;
    QList<RepeatedSpan> spans;

    Microseconds collapsedDuration() const;
};

// Lower case, accents folded, everything but letters and digits removed.
QString normalizeSegmentText(const QString& text);
QList<RepeatedSpan> findRepeatedSpans(const QList<TranscriptSegment>& segments);
LoopCheckResult collapseRepeatedSpans(const TranscriptionResult& result);

// Collapses loops, logs one warning per span and posts one error notice for them all.
LoopCheckResult detectTranscriptionLoops(const TranscriptionResult& result, core::AppNotices& notices);

// "H:MM:SS.ffffff"
QString formatTimeSpan(Microseconds span);

} // namespace parlavox::speech
