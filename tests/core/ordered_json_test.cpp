#include "app/core/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace parlavox::core;

TEST(OrderedJsonTest, SetKeepsThePlaceOfAKeyAndMergeFollowsTheOtherOrder)
{
    auto body = OrderedJson::object();
    body.set(QStringLiteral("messages"), OrderedJson::array().append(QStringLiteral("a")))
        .set(QStringLiteral("temperature"), 0.0)
        .set(QStringLiteral("cache_prompt"), true);
    auto retry = OrderedJson::object();
    retry.set(QStringLiteral("temperature"), 0.2).set(QStringLiteral("seed"), 7);
    body.merge(retry);
    EXPECT_EQ(body.keys(), (QStringList{"messages", "temperature", "cache_prompt", "seed"}));
    EXPECT_EQ(body.toJson(), QByteArray(R"({"messages":["a"],"temperature":0.2,"cache_prompt":true,"seed":7})"));
}

// Numbers read back from stored JSON (a report's errors and suggestions, a model's reply) are
// shown as the stored text holds them: whole numbers in full, others in the shortest form that
// reads back to the same double. Six significant digits would lose the last row's digits;
// seventeen would show 0.1 as 0.10000000000000001.
TEST(OrderedJsonTest, JsonTextWritesNumbersAsStoredJsonHoldsThem)
{
    struct Case {
        const char* why;
        QJsonValue value;
        QString text;
    };
    const Case cases[] = {
        {"a string is its own text", QJsonValue(QStringLiteral("deux")), QStringLiteral("deux")},
        {"a whole number", QJsonValue(20260829), QStringLiteral("20260829")},
        {"a decimal that has no exact double", QJsonValue(0.1), QStringLiteral("0.1")},
        {"a sum whose double is not 0.3", QJsonValue(0.1 + 0.2), QStringLiteral("0.30000000000000004")},
        {"more digits than six", QJsonValue(1234567.25), QStringLiteral("1234567.25")},
        {"a flag", QJsonValue(true), QStringLiteral("true")},
        {"null", QJsonValue(), QStringLiteral("null")},
        {"an array, compact", QJsonValue(QJsonArray{1, QStringLiteral("x")}), QStringLiteral(R"([1,"x"])")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(jsonText(c.value), c.text);
        if (c.value.isDouble()) {
            // The text reads back to the same number.
            EXPECT_EQ(QJsonDocument::fromJson("[" + c.text.toUtf8() + "]").array().at(0).toDouble(),
                      c.value.toDouble());
        }
    }
}
