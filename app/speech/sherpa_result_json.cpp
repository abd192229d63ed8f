/*
 * Turns the JSON result of one decoded chunk into its text plus sentence segments with times. The
 * text comes straight from the JSON, while the segments are rebuilt by walking the tokens and
 * their timestamps in parallel and closing a segment at each sentence mark. When tokens and times
 * do not fit together, the text is still returned, without segments.
 */
#include "app/speech/sherpa_result_json.h"

#include "app/speech/transcription_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace parlavox::speech {

namespace {

// Far beyond any recording, and far below what a time in microseconds can hold.
constexpr double kMaxTimestampSeconds = 1e9;

Microseconds secondsToWholeMilliseconds(double seconds)
{
    // Rounds to the nearest millisecond: 1.2346 s becomes 1235 ms, stored as 1,235,000 µs.
    return std::chrono::milliseconds(std::llround(seconds * 1000.0));
}

bool isRepresentableTimestamp(const QJsonValue& value)
{
    // A value that is not a number reads as 0 here and so passes as time zero.
    const double seconds = value.toDouble();
    return std::isfinite(seconds) && std::abs(seconds) <= kMaxTimestampSeconds;
}

} // namespace

TranscriptionResult parseSherpaResultJson(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        throw TranscriptionError(QStringLiteral("sherpa-onnx returned a result that is not valid JSON: ")
                                 + error.errorString());
    }
    if (!document.isObject()) return TranscriptionResult::empty();
    const QJsonObject object = document.object();
    const QString text = object.value(QLatin1String("text")).toString().trimmed();
    if (text.isEmpty()) return TranscriptionResult::empty();

    TranscriptionResult result{text, {}};
    const QJsonValue tokensValue = object.value(QLatin1String("tokens"));
    const QJsonValue timestampsValue = object.value(QLatin1String("timestamps"));
    if (!tokensValue.isArray() || !timestampsValue.isArray()) return result;
    const QJsonArray tokens = tokensValue.toArray();
    const QJsonArray timestamps = timestampsValue.toArray();
    // The loop below indexes both arrays with the same position, so their lengths must agree.
    if (tokens.isEmpty() || tokens.size() != timestamps.size()) return result;
    // Times that cannot be represented leave the text without segments, as malformed ones do.
    if (!std::all_of(timestamps.begin(), timestamps.end(), isRepresentableTimestamp)) return result;

    QString buffer;
    double segmentStart = timestamps.at(0).toDouble();
    // Closes the current sentence at the given time. The buffer is cleared even when it held only
    // spaces, so the next token starts a new segment with its own time.
    const auto flush = [&](double end) {
        const QString sentence = buffer.trimmed();
        buffer.clear();
        if (sentence.isEmpty()) return;
        result.segments.append(
            TranscriptSegment{secondsToWholeMilliseconds(segmentStart), secondsToWholeMilliseconds(end), sentence, {}});
    };
    for (qsizetype j = 0; j < tokens.size(); ++j) {
        if (buffer.isEmpty()) segmentStart = timestamps.at(j).toDouble();
        const QString token = tokens.at(j).toString();
        // U+2581 marks the start of a word in the tokens. For example, "▁Hi" at 0.2 s and "." at
        // 0.5 s give the segment "Hi." from 200 to 500 ms.
        const QString piece = QString(token).replace(QChar(0x2581), QLatin1Char(' '));
        if (!piece.isEmpty()) buffer += piece;
        const QString trimmed = token.trimmed();
        if (!trimmed.isEmpty()
            && (trimmed.endsWith(QLatin1Char('.')) || trimmed.endsWith(QLatin1Char('?'))
                || trimmed.endsWith(QLatin1Char('!')))) {
            flush(timestamps.at(j).toDouble());
        }
    }
    // Keeps a last sentence that has no closing mark; after a closed one the buffer is empty and
    // nothing is added.
    flush(timestamps.at(timestamps.size() - 1).toDouble());
    return result;
}

} // namespace parlavox::speech
