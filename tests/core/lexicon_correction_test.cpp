/*
 * Takes a correction to JSON and back and to display text, then feeds the decoder damaged input to
 * see what it tolerates.
 */
#include "app/core/lexicon_correction.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using parlavox::core::LexiconCorrection;

namespace {

QJsonValue parse(const char* json)
{
    // A JSON document has an object or an array at its top, so the text is wrapped in an array.
    // That lets the bare string case be parsed too.
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().first();
}

} // namespace

TEST(LexiconCorrectionTest, JsonForms)
{
    const LexiconCorrection correction{QStringLiteral("hallux valgüs"), QStringLiteral("Hallux valgus"), 0.4149};
    EXPECT_EQ(correction.toJson().toJson(),
              R"({"original":"hallux valgüs","corrected":"Hallux valgus","confidence":0.4149})");
    EXPECT_EQ(LexiconCorrection::fromJson(correction.toJson().toJsonValue()), correction);
    // The display text rounds 0.4149 to two decimals, while the JSON above keeps all four.
    EXPECT_EQ(correction.toString(), u"hallux valgüs -> Hallux valgus (0.41)");

    struct Case {
        const char* json;
        std::optional<double> confidence; // none: decodes to nothing
    };
    // A confidence that is missing or not a number becomes 0. An empty or non-string original, or
    // a missing correction, rejects the whole value.
    const Case cases[] = {
        {R"({"original":"a","corrected":"b","confidence":0.5})", 0.5},
        {R"({"original":"a","corrected":"b"})", 0.0},
        {R"({"original":"a","corrected":"b","confidence":"0.5"})", 0.0},
        {R"({"original":"","corrected":"b","confidence":1})", std::nullopt},
        {R"({"original":"a","confidence":1})", std::nullopt},
        {R"({"original":1,"corrected":"b"})", std::nullopt},
        {R"(["a","b"])", std::nullopt},
        {R"("a -> b")", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto decoded = LexiconCorrection::fromJson(parse(c.json));
        ASSERT_EQ(decoded.has_value(), c.confidence.has_value());
        if (decoded) {
            EXPECT_DOUBLE_EQ(decoded->confidence, *c.confidence);
        }
    }
}
