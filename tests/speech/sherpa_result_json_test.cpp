/*
 * Feeds parseSherpaResultJson one JSON reply at a time and compares the text and timed segments it
 * returns. Tokens and timestamps are paired by position and grouped into sentences; when they
 * cannot be paired, or a time cannot be held, the text comes back alone. Valid JSON without usable
 * text gives an empty result, while input that is not JSON throws TranscriptionError.
 */
#include "app/speech/sherpa_result_json.h"
#include "app/speech/transcription_error.h"

#include <gtest/gtest.h>

using namespace parlavox::speech;
using std::chrono::milliseconds;

TEST(ParseSherpaResultJson, Table)
{
    struct Case {
        const char* why;
        QByteArray json;
        TranscriptionResult expected;
    };
    // An expected value of {} is a result with neither text nor segments. A segment runs from the
    // time of its first token to the time of its last: "Bonjour." has tokens at 0.00 and 0.48, so
    // it spans 0 to 480 ms. Times come out in whole milliseconds, so 0.7251 gives 725.
    const Case cases[] = {
        {"text without tokens: trimmed, no segments", R"({"text": "  Bonjour à tous  "})", {"Bonjour à tous", {}}},
        {"not an object", R"(["text"])", {}},
        {"no text member", R"({"lang": ""})", {}},
        {"null text", R"({"text": null})", {}},
        {"blank text", R"({"text": "   ", "tokens": [" a"], "timestamps": [0.1]})", {}},
        {"tokens and timestamps of different lengths",
         R"({"text": "Oui", "tokens": ["▁Oui", "."], "timestamps": [0.1]})",
         {"Oui", {}}},
        {"a timestamp no time can hold: text only", R"({"text":"a","tokens":["a"],"timestamps":[1e13]})", {"a", {}}},
        {"a hugely negative timestamp: text only",
         R"({"text":"a","tokens":["a", "."],"timestamps":[0, -1e13]})",
         {"a", {}}},
        {"a timestamp near the double range: text only",
         R"({"text":"a","tokens":["a"],"timestamps":[1e300]})",
         {"a", {}}},
        {"empty token list", R"({"text": "Oui", "tokens": [], "timestamps": []})", {"Oui", {}}},
        {"two sentences",
         R"({"lang": "", "emotion": "", "event": "", "text": "Bonjour. Ça va?",
             "timestamps": [0.00, 0.48, 0.96, 1.20, 1.44], "durations": [],
             "tokens":["▁Bonjour", ".", "▁Ça", "▁va", "?"], "ys_log_probs": [], "words": []})",
         {"Bonjour. Ça va?",
          {{milliseconds(0), milliseconds(480), "Bonjour.", {}},
           {milliseconds(960), milliseconds(1440), "Ça va?", {}}}}},
        {"an unfinished sentence ends at the last timestamp",
         R"({"text": "Fin. Et puis", "timestamps": [0.2, 0.3, 0.5, 0.7251],
             "tokens": ["▁Fin", ".", "▁Et", "▁puis"]})",
         {"Fin. Et puis",
          {{milliseconds(200), milliseconds(300), "Fin.", {}}, {milliseconds(500), milliseconds(725), "Et puis", {}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const TranscriptionResult result = parseSherpaResultJson(c.json);
        // Text and segments are compared separately, so a failure shows which half is wrong.
        EXPECT_EQ(result.text, c.expected.text);
        EXPECT_EQ(result.segments, c.expected.segments);
    }
}

TEST(ParseSherpaResultJson, InvalidJsonFailsTheDecode)
{
    // The library writes non-finite numbers as text, which is not JSON.
    EXPECT_THROW(parseSherpaResultJson(R"({"text": "a", "ys_log_probs": [-inf]})"), TranscriptionError);
    EXPECT_THROW(parseSherpaResultJson("not json"), TranscriptionError);
}
