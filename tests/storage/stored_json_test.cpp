/*
 * Checks the direct readers of stored JSON columns against Qt's own parser, which serves as the
 * reference. The two helpers ending in ThroughQt build the expected value from a parsed document,
 * and the first two tests compare it with the reader's result over a table of texts, broken ones
 * included. The last test does without this reference: it writes corrections with OrderedJson and
 * expects the same list back.
 */
#include "app/core/lexicon_correction.h"
#include "app/core/ordered_json.h"
#include "app/storage/stored_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace parlavox;
using namespace parlavox::storage;

namespace {

// What Qt's JSON reader makes of a stored text, as the column is read as a string first.
QJsonDocument qtRead(const QByteArray& json)
{
    QJsonParseError error{};
    // The round trip through QString turns invalid UTF-8 into U+FFFD, so such a text can still
    // parse here, where the raw bytes would make Qt report an error.
    QJsonDocument document = QJsonDocument::fromJson(QString::fromUtf8(json).toUtf8(), &error);
    // An empty document is neither array nor object, so both callers return an empty result for a
    // text that does not parse.
    return error.error == QJsonParseError::NoError ? document : QJsonDocument();
}

QList<core::LexiconCorrection> correctionsThroughQt(const QByteArray& json)
{
    QList<core::LexiconCorrection> result;
    const QJsonDocument document = qtRead(json);
    if (!document.isArray()) return result;
    for (const QJsonValue element : document.array()) {
        // An element that fromJson turns down is skipped and the loop goes on to the next.
        if (auto correction = core::LexiconCorrection::fromJson(element)) result.append(*correction);
    }
    return result;
}

QMap<QString, QString> textsThroughQt(const QByteArray& json)
{
    QMap<QString, QString> result;
    const QJsonDocument document = qtRead(json);
    if (!document.isObject()) return result;
    const QJsonObject object = document.object();
    // QMap orders by key, so the order of the keys in the text does not affect the comparison.
    for (auto it = object.begin(); it != object.end(); ++it) result.insert(it.key(), core::jsonText(it.value()));
    return result;
}

} // namespace

// The direct reading of the compact text must give what Qt's reader gives, for the text the
// repository writes and for every other text a column may hold.
TEST(StoredJson, CorrectionsReadAsQtReadsThem)
{
    const QByteArray cases[] = {
        R"([{"original":"tibia","corrected":"tibial","confidence":0.8}])",
        R"([{"original":"a","corrected":"b","confidence":1},{"original":"c","corrected":"d","confidence":0}])",
        R"([{"confidence":0.25,"corrected":"b","original":"a"}])",
        R"([{"original":"a","corrected":"b"}])",
        R"([{"original":"a","corrected":"b","confidence":"high"}])",
        R"([{"original":"a","corrected":"b","confidence":1e-3}])",
        R"([{"original":"a","corrected":"b","confidence":2.5E+2}])",
        R"([{"original":"a","corrected":"b","confidence":12345678901234567890}])",
        R"([{"original":"a","corrected":"b","confidence":9007199254740993}])",
        R"([{"original":"a","corrected":"b","confidence":-0.5}])",
        R"([{"original":"a","corrected":"b","confidence":01}])",
        R"([{"original":"a","corrected":"b","confidence":1.}])",
        R"([{"original":"a","corrected":"b","confidence":.5}])",
        R"([{"original":"a","corrected":"b","confidence":true}])",
        R"([{"original":"a","corrected":"b","confidence":null}])",
        R"([{"original":"","corrected":"b","confidence":0.5}])",
        R"([{"original":"a","corrected":5}])",
        R"([{"original":"a","original":"z","corrected":"b"}])",
        R"([{"original":"a","corrected":"b","extra":"x","more":3,"nested":{"k":[1]}}])",
        R"([{"original":"a\"q","corrected":"\u00e9\n"}])",
        "[{\"original\":\"\xc3\xa9t\xc3\xa9\",\"corrected\":\"\xe2\x80\x94\"}]",
        "[{\"original\":\"bad\xc3\",\"corrected\":\"\xff\xfe\"}]",
        "[{\"original\":\"tab\there\",\"corrected\":\"b\"}]",
        R"([ {"original" : "a", "corrected" : "b", "confidence" : 0.5} ])",
        "[{\"original\":\"a\",\"corrected\":\"b\"}]\n",
        R"([{"original":"a","corrected":"b"}]x)",
        R"([{"original":"a","corrected":"b"},])",
        R"([{"original":"a","corrected":"b"})",
        R"([{"original":"a","corrected":"b"}"x"])",
        R"(["a",1,{"original":"a","corrected":"b"}])",
        R"([[{"original":"a","corrected":"b"}]])",
        R"({"original":"a","corrected":"b"})",
        R"([])",
        R"()",
        R"(not json)",
        R"("[]")",
    };
    for (const QByteArray& json : cases) {
        SCOPED_TRACE(json.toStdString());
        EXPECT_EQ(readStoredCorrections(json), correctionsThroughQt(json));
        // A fresh SharedTexts for each case keeps one text from influencing the next; passing it
        // must not change the result.
        SharedTexts texts;
        EXPECT_EQ(readStoredCorrections(json, &texts), correctionsThroughQt(json));
    }
}

TEST(StoredJson, ErrorsAndSuggestionsReadAsQtReadsThem)
{
    // Values that are not strings go through jsonText on the expected side. Malformed texts and
    // those whose top level is not an object expect an empty map.
    const QByteArray cases[] = {
        R"({"a":"un","b":"deux"})",
        R"({"b":"deux","a":"un"})",
        R"({"a":"un","a":"encore"})",
        R"({"n":3,"f":0.5,"t":true,"z":null,"o":{"k":"v"},"l":[1,"x"]})",
        R"({"q":"say \"hi\"","u":"\u00e9"})",
        "{\"\xc3\xa9\":\"caf\xc3\xa9\"}",
        R"({ "a" : "un" })",
        R"({"a":"un"} )",
        R"({"a":"un"}x)",
        R"({"a":"un",})",
        R"({"a"})",
        R"({})",
        R"(["a"])",
        R"()",
        R"(5)",
    };
    for (const QByteArray& json : cases) {
        SCOPED_TRACE(json.toStdString());
        EXPECT_EQ(readStoredErrorsAndSuggestions(json), textsThroughQt(json));
    }
}

// The texts the repository writes read back as they were.
TEST(StoredJson, ReadsBackWhatIsWritten)
{
    // A third has no finite decimal form, and the quotes and the tab need escaping in JSON.
    const QList<core::LexiconCorrection> corrections = {
        {QStringLiteral("tibia"), QStringLiteral("tibial"), 0.8},
        {QStringLiteral("« fémur »"), QStringLiteral("fémoral\t\"x\""), 1.0 / 3.0},
    };
    core::OrderedJson array = core::OrderedJson::array();
    for (const auto& c : corrections) array.append(c.toJson());
    EXPECT_EQ(readStoredCorrections(array.toJson()), corrections);
}
