#pragma once

// The parts of a transcription result that the vocabulary correction reads and rebuilds.

#include <QList>
#include <QString>

#include <chrono>

namespace parlavox::text {

struct TranscriptToken {
    QString text;
    double probability = 0.0;

    bool operator==(const TranscriptToken&) const = default;
};

struct TranscriptSegment {
    std::chrono::microseconds start{0};
    std::chrono::microseconds end{0};
    QString text;
    QList<TranscriptToken> tokens;

    bool operator==(const TranscriptSegment&) const = default;
};

struct TranscriptionResult {
    QString text;
    QList<TranscriptSegment> segments;

    bool operator==(const TranscriptionResult&) const = default;
};

// Each text trimmed, empty ones skipped, joined with one space.
QString joinSegmentTexts(const QList<TranscriptSegment>& segments);

} // namespace parlavox::text
