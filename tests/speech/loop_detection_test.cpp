/*
 * Checks how a looping transcription is recognised, shortened and reported. Segment texts are
 * compared in a normalised form, runs of three or more equal neighbours become spans, and a new
 * result keeps one segment per run. The total removed time then goes into one notice, and each
 * span into a log line. No audio is involved: the expected durations come from the segment times
 * alone.
 */
#include "app/core/app_notices.h"
#include "app/speech/loop_detection.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

using namespace parlavox::speech;
using std::chrono::milliseconds;

namespace {

// Two-second segments one after the other, with the given texts.
TranscriptionResult resultOf(const QStringList& texts)
{
    TranscriptionResult result;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Index 3 covers 6000 to 8000 ms, with no gap between neighbours. The texts are joined
        // without a separator, so callers that check the joined text start each segment with a
        // space.
        result.segments.append(TranscriptSegment{milliseconds(2000 * i), milliseconds(2000 * (i + 1)), texts[i], {}});
        result.text += texts[i];
    }
    return result;
}

} // namespace

TEST(NormalizeSegmentText, FoldsCaseAccentsAndPunctuation)
{
    // Spaces are dropped too, and one letter may become two: Œ gives oe, ß gives ss. Punctuation
    // alone normalises to an empty text.
    const std::pair<QString, QString> cases[] = {
        {"Merci.", "merci"},        {" merci !", "merci"}, {"MERCI", "merci"}, {"Çà et là, Œuvre", "caetlaoeuvre"},
        {"Straße 12", "strasse12"}, {"…!?", ""},
    };
    for (const auto& [text, normalized] : cases)
        EXPECT_EQ(normalizeSegmentText(text), normalized) << text.toStdString();
}

TEST(FindRepeatedSpans, Table)
{
    struct Case {
        const char* why;
        QStringList texts;
        QList<std::pair<int, int>> spans; // first, last
    };
    // Both indexes are inclusive, so {0, 2} is three segments. A segment that normalises to
    // nothing still ends a run: skipping the … would join the four A's around it into one span.
    const Case cases[] = {
        {"two equal segments stay", {"A", "A"}, {}},
        {"three are a span", {"A", "A", "A"}, {{0, 2}}},
        {"equal after normalisation", {" Merci.", " merci !", " MERCI"}, {{0, 2}}},
        {"punctuation never forms a span", QStringList(10, "..."), {}},
        {"punctuation breaks a run", {"A", "A", "…", "A", "A"}, {}},
        {"a run inside other text", {"A", "B", "B", "B", "A"}, {{1, 3}}},
        {"two runs", {"A", "A", "A", "B", "C", "C", "C", "C"}, {{0, 2}, {4, 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto spans = findRepeatedSpans(resultOf(c.texts).segments);
        QList<std::pair<int, int>> found;
        for (const auto& span : spans) found.append({span.firstIndex, span.lastIndex});
        EXPECT_EQ(found, c.spans);
    }
}

TEST(FindRepeatedSpans, TimesTextAndTextForm)
{
    TranscriptionResult result;
    result.segments = {{milliseconds(10000), milliseconds(12000), " Merci.", {}},
                       {milliseconds(12000), milliseconds(14000), " merci !", {}},
                       {milliseconds(14000), milliseconds(16500), " MERCI", {}}};
    const auto spans = findRepeatedSpans(result.segments);
    ASSERT_EQ(spans.size(), 1);
    // The text is the first segment's own, trimmed, not its normalised form.
    EXPECT_EQ(spans[0].text, QStringLiteral("Merci."));
    EXPECT_EQ(spans[0].start, milliseconds(10000));
    // The repeat starts with the second segment, so the removed time is 16500 - 12000 = 4500 ms,
    // while the text form gives the whole 6500 ms.
    EXPECT_EQ(spans[0].repeatStart, milliseconds(12000));
    EXPECT_EQ(spans[0].end, milliseconds(16500));
    EXPECT_EQ(spans[0].count(), 3);
    EXPECT_EQ(spans[0].collapsedDuration(), milliseconds(4500));
    EXPECT_EQ(spans[0].toString(), QStringLiteral("RepeatedSpan(0..2, 3x, 0:00:06.500000)"));
}

TEST(CollapseRepeatedSpans, KeepsTheFirstOfEachRunAndRebuildsTheText)
{
    const auto checked = collapseRepeatedSpans(resultOf({" A", " B", " B", " B", " A"}));
    ASSERT_EQ(checked.result.segments.size(), 3);
    EXPECT_EQ(checked.result.segments[1].start, milliseconds(2000));
    // Kept segments hold their original times: the last A still starts at 8000 ms although the
    // 4000 ms before it were removed. Closing the gap would put it out of step with the recording.
    EXPECT_EQ(checked.result.segments[2].start, milliseconds(8000));
    EXPECT_EQ(checked.result.text, QStringLiteral("A B A"));
    EXPECT_EQ(checked.collapsedDuration(), milliseconds(4000));
}

TEST(CollapseRepeatedSpans, WithoutSpansTheResultIsUntouched)
{
    const auto original = resultOf({" Bonjour", " A", " A"});
    const auto checked = collapseRepeatedSpans(original);
    EXPECT_TRUE(checked.spans.isEmpty());
    EXPECT_EQ(checked.result, original);
    // The leading space survives here, whereas a rebuilt text is trimmed.
    EXPECT_EQ(checked.result.text, QStringLiteral(" Bonjour A A"));
    EXPECT_EQ(checked.collapsedDuration(), milliseconds(0));
}

TEST(DetectTranscriptionLoops, OneNoticeWithTheTruncatedTotal)
{
    // Spans removing 2.4 s and 1.8 s: the notice says 4 seconds.
    TranscriptionResult result;
    result.segments = {
        {milliseconds(0), milliseconds(1000), "A", {}},    {milliseconds(1000), milliseconds(2000), "A", {}},
        {milliseconds(2000), milliseconds(3400), "A", {}}, {milliseconds(3400), milliseconds(4000), "B", {}},
        {milliseconds(4000), milliseconds(5000), "B", {}}, {milliseconds(5000), milliseconds(5800), "B", {}}};
    parlavox::core::AppNotices notices;
    const auto checked = detectTranscriptionLoops(result, notices);
    EXPECT_EQ(checked.spans.size(), 2);
    // The spans drop 1000 to 3400 ms and 4000 to 5800 ms. The sum is cut to seconds once; cutting
    // each part first would give 2 + 1 = 3.
    EXPECT_EQ(checked.collapsedDuration(), milliseconds(4200));
    const auto list = notices.notices();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].titleKey, QStringLiteral("errorTranscriptionLoopedTitle"));
    EXPECT_EQ(list[0].args.value(QStringLiteral("seconds")).toString(), QStringLiteral("4"));
}

TEST(DetectTranscriptionLoops, OneWarningPerSpanWithTruncatedSeconds)
{
    const struct {
        QString text;
        QString warning;
    } cases[] = {
        {u" Merci."_qs, u"Transcription looped: \"Merci.\" x3 over 6s from 10s."_qs},
        // The dictated text is logged as it is, never read as a placeholder.
        {u" 20%2 de plus"_qs, u"Transcription looped: \"20%2 de plus\" x3 over 6s from 10s."_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TranscriptionResult result;
        result.segments = {{milliseconds(10000), milliseconds(12000), c.text, {}},
                           {milliseconds(12000), milliseconds(14000), c.text, {}},
                           {milliseconds(14000), milliseconds(16500), c.text, {}}};
        parlavox::core::AppNotices notices;
        // The capture has to exist before the call to see the warning. The log counts the whole
        // span, 6500 ms, and the notice just the removed 4500 ms; rounding halves up would give 7
        // and 5 instead of 6 and 4.
        parlavox::testing::LogCapture log;
        detectTranscriptionLoops(result, notices);
        EXPECT_EQ(log.lines(), QStringList{c.warning});
        const auto list = notices.notices();
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(list[0].args.value(QStringLiteral("seconds")).toString(), QStringLiteral("4"));
    }
}

TEST(DetectTranscriptionLoops, NothingToReportWithoutSpans)
{
    parlavox::core::AppNotices notices;
    // Two equal segments are one short of a span, so no notice may appear, not even one of 0
    // seconds.
    const auto checked = detectTranscriptionLoops(resultOf({"A", "A"}), notices);
    EXPECT_TRUE(checked.spans.isEmpty());
    EXPECT_TRUE(notices.notices().isEmpty());
}
