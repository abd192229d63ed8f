/*
 * Checks how AppConfig turns into JSON text and back, and how its chosen models are edited. Most
 * decoding cases pass through readStored, which parses a text, migrates legacy keys and then
 * decodes, so they see the combined result and not one step alone. Encoding is compared as exact
 * text, because key order is part of what is kept. Decoding has two outcomes: some odd values
 * quietly become defaults, others make the whole record throw one of two error types. The last
 * test works on raw text instead, since the parsed object cannot tell in which order keys were
 * written.
 */
#include "app/application/app_config.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace parlavox::application;
using namespace parlavox::core;
using parlavox::models::ModelKind;

namespace {

// Malformed text gives a null document, whose object is empty, so a typo in a test's JSON would
// read like {} and not fail here.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// What the repository does with a stored text: migrate, then decode.
AppConfig readStored(const char* json)
{
    QJsonObject decoded = object(json);
    // Migration edits the object in place and has to come before decoding: it settles the report
    // formatting mode from the legacy enableLLMFormatting key, so {"enableLLMFormatting":false}
    // decodes as off. It can itself reject a record, as with a legacy value that is not a boolean.
    AppConfig::migrateLegacy(decoded);
    return AppConfig::fromJson(decoded);
}

} // namespace

// Compares whole text and not parsed objects, so a moved, renamed or missing key fails as surely
// as a wrong default. Unset optionals are written as null and not left out, while an empty model
// map is written as {}.
TEST(AppConfigTest, WritesEveryKeyInOrder)
{
    EXPECT_EQ(AppConfig::defaults().toJson().toJson(),
              R"({"selectedModelIds":{},"useOverlayMode":false,"overlayAppSwitchPolicy":"always",)"
              R"("overlayX":null,"overlayY":null,"windowX":null,"windowY":null,"windowWidth":null,)"
              R"("windowHeight":null,"windowMaximized":false,"keepDataOnClose":true,)"
              R"("enableSpecificAudioFormatting":true,"enableLexiconCorrection":true,)"
              R"("enableMeasurementFormatting":false,"reportFormattingMode":"local",)"
              R"("enableBeautifyLLMFormatting":false,"formattingModelResidency":"never",)"
              R"("enableLiveTranscription":false,"inputDeviceId":null,"inputDeviceLabel":null,)"
              R"("interfaceSize":"standard","hasCompletedSetup":false,"skippedUpdateVersion":null,)"
              R"("theme":"light","enableKeyboardShortcuts":true,"showShortcutHints":true,)"
              R"("askTitleOnCreate":true,"enableGlobalHotkey":false,"globalHotkey":null,)"
              R"("hasDismissedFormattingDegradedNotice":false,"insertIntoActiveApp":false,)"
              R"("dictationTargetPolicy":"whereDictationStarted","dictationDeliveryMode":"paste",)"
              R"("formatDictationInsertion":true,"dictationFormattingMode":"local"})");

    AppConfig config;
    config.setSelectedModelId(ModelKind::instruct, QStringLiteral("q"));
    config.setSelectedModelId(ModelKind::transcription, QStringLiteral("t"));
    // The four flags are control, alt, shift and meta in that order, so this chord must come out
    // with alt and shift true.
    config.globalHotkey = HotkeyChord{68, false, true, true, false};
    const QByteArray text = config.toJson().toJson();
    EXPECT_TRUE(text.startsWith(R"({"selectedModelIds":{"instruct":"q","transcription":"t"},)")) << text.constData();
    EXPECT_TRUE(text.contains(R"("globalHotkey":{"keyId":68,"control":false,"alt":true,"shift":true,"meta":false})"));
}

TEST(AppConfigTest, RoundTripsThroughStoredText)
{
    AppConfig config;
    // None and empty are different states of the map and must survive storage separately; here
    // none is what a config holds before a choice was ever recorded.
    config.selectedModelIds = std::nullopt;
    EXPECT_EQ(readStored(config.toJson().toJson().constData()), config) << "a none map stays none";

    config = AppConfig::defaults();
    EXPECT_EQ(readStored(config.toJson().toJson().constData()), config) << "an empty map stays empty";

    config.setSelectedModelId(ModelKind::instruct, QStringLiteral("Qwen-3.5-4B-Q5_K_M"));
    config.setSelectedModelId(ModelKind::transcription, QStringLiteral("large-v3"));
    // A fractional and a whole number both have to come back equal through JSON's single number
    // type.
    config.windowX = 12.5;
    config.windowWidth = 1200;
    // Characters outside ASCII check that the text stays UTF-8 on the way out and back in.
    config.inputDeviceLabel = QStringLiteral("Micro « USB »");
    config.theme = ParlavoxTheme::system;
    config.formattingModelResidency = FormattingModelResidency::fifteenMinutes;
    config.globalHotkey = HotkeyChord{75, true, false, false, true};
    config.dictationDeliveryMode = DictationDeliveryMode::keystrokes;
    config.hasCompletedSetup = true;
    EXPECT_EQ(readStored(config.toJson().toJson().constData()), config);
}

// Each row decodes one stored text and checks the fields it concerns. Together they separate three
// inputs that are easy to confuse: an absent key, a key that is null and a key with an unknown
// value can each give a different result for the same field.
TEST(AppConfigTest, DecodingRules)
{
    struct Case {
        const char* why;
        const char* stored;
        std::function<void(const AppConfig&)> check;
    };
    const Case cases[] = {
        {"an empty object: defaults, setup done, layout by the model, no map", "{}",
         [](const AppConfig& c) {
             AppConfig expected;
             // An absent flag decodes as true, though the in-memory default is false and an
             // explicit null reads as false. A record without the key therefore counts as one
             // whose setup is done.
             expected.hasCompletedSetup = true;
             // With neither the mode nor the legacy key present, the result is ai, not the default
             // local. A mode key that is present but null stops this and gives local.
             expected.reportFormattingMode = ReportFormattingMode::ai;
             expected.selectedModelIds = std::nullopt;
             EXPECT_EQ(c, expected);
         }},
        {"unknown lenient enum texts give defaults",
         R"({"reportFormattingMode":"fancy","interfaceSize":"Large","dictationTargetPolicy":3})",
         [](const AppConfig& c) {
             EXPECT_EQ(c.reportFormattingMode, ReportFormattingMode::local);
             // Matching is case-sensitive: "Large" is not the stored spelling, so it falls back to
             // standard. The number 3 for the target policy falls back in the same way and does
             // not throw.
             EXPECT_EQ(c.interfaceSize, InterfaceSize::standard);
             EXPECT_EQ(c.dictationTargetPolicy, DictationTargetPolicy::whereDictationStarted);
         }},
        {"a null theme reads as light", R"({"theme":null})",
         [](const AppConfig& c) { EXPECT_EQ(c.theme, ParlavoxTheme::light); }},
        {"legacy layout off", R"({"enableLLMFormatting":false})",
         [](const AppConfig& c) { EXPECT_EQ(c.reportFormattingMode, ReportFormattingMode::off); }},
        {"a present mode wins over the legacy key", R"({"enableLLMFormatting":false,"reportFormattingMode":"local"})",
         [](const AppConfig& c) { EXPECT_EQ(c.reportFormattingMode, ReportFormattingMode::local); }},
        {"a null mode is left alone and reads as local", R"({"reportFormattingMode":null})",
         [](const AppConfig& c) { EXPECT_EQ(c.reportFormattingMode, ReportFormattingMode::local); }},
        {"a null setup flag reads as false", R"({"hasCompletedSetup":null})",
         [](const AppConfig& c) { EXPECT_FALSE(c.hasCompletedSetup); }},
        {"an integer position reads as a real", R"({"windowX":12})",
         [](const AppConfig& c) { EXPECT_EQ(c.windowX, 12.0); }},
        {"a chord with only a key id", R"({"globalHotkey":{"keyId":100.7}})",
         [](const AppConfig& c) {
             // The fraction is cut off and not rounded, so 100.7 gives 100 and not 101, and the
             // absent modifiers read as false.
             EXPECT_EQ(c.globalHotkey, (HotkeyChord{100, false, false, false, false}));
         }},
        {"a key id beyond the integer range is held to it", R"({"globalHotkey":{"keyId":1e300}})",
         [](const AppConfig& c) { EXPECT_EQ(c.globalHotkey->keyId, std::numeric_limits<qint64>::max()); }},
        {"unknown keys are ignored", R"({"somethingNew":[1,2],"enableLLMFormatting":true})",
         [](const AppConfig& c) { EXPECT_EQ(c.reportFormattingMode, ReportFormattingMode::ai); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        c.check(readStored(c.stored));
    }
}

// One bad field fails the whole record; nothing is decoded in part. A text outside the supported
// values raises ConfigArgumentError, while a value of the wrong JSON type mostly raises
// ConfigTypeError. The switch policy given as the number 1 is an exception and counts as an
// argument error.
TEST(AppConfigTest, UnreadableRecordsFailWhole)
{
    struct Case {
        const char* stored;
        bool argumentError; // otherwise a type error
        // Null means that only the error type is checked, not its text.
        const char* message = nullptr;
    };
    const Case cases[] = {
        {R"({"theme":"blue"})", true, "`blue` is not one of the supported values: light, dark, system"},
        {R"({"overlayAppSwitchPolicy":"never"})", true,
         "`never` is not one of the supported values: always, whileRecording"},
        {R"({"overlayAppSwitchPolicy":1})", true},
        {R"({"selectedModelIds":{"vision":"x"}})", true,
         "`vision` is not one of the supported values: transcription, instruct"},
        {R"({"selectedModelIds":{"transcription":null}})", false},
        {R"({"selectedModelIds":["large-v3"]})", false},
        {R"({"windowX":"12"})", false},
        {R"({"keepDataOnClose":"false"})", false},
        {R"({"inputDeviceId":3})", false},
        {R"({"globalHotkey":{}})", false},
        {R"({"globalHotkey":{"keyId":100,"alt":"yes"}})", false},
        {R"({"enableLLMFormatting":"yes"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        if (c.argumentError) {
            // Written out instead of EXPECT_THROW because the message is compared too. An
            // exception of another type is not caught here and fails the test through the
            // framework.
            try {
                readStored(c.stored);
                ADD_FAILURE() << "decoded";
            } catch (const ConfigArgumentError& e) {
                if (c.message) {
                    EXPECT_STREQ(e.what(), c.message);
                }
            }
        } else {
            EXPECT_THROW(readStored(c.stored), ConfigTypeError);
        }
    }
}

// Setting a choice creates the map when there is none and overwrites an earlier id of the same
// kind. Clearing needs both the kind and the id to match, so a late clear for model q cannot drop
// r, chosen since.
TEST(AppConfigTest, ModelSelection)
{
    AppConfig config;
    config.selectedModelIds = std::nullopt;
    EXPECT_EQ(config.selectedModelIdFor(ModelKind::instruct), std::nullopt);
    config.setSelectedModelId(ModelKind::instruct, QStringLiteral("q"));
    EXPECT_EQ(config.selectedModelIds, (SelectedModelIds{{ModelKind::instruct, QStringLiteral("q")}}));
    config.setSelectedModelId(ModelKind::instruct, QStringLiteral("r"));
    EXPECT_EQ(config.selectedModelIdFor(ModelKind::instruct), u"r");

    clearSelectedModelId(config, ModelKind::instruct, QStringLiteral("q"));
    EXPECT_EQ(config.selectedModelIdFor(ModelKind::instruct), u"r") << "another id stays";
    clearSelectedModelId(config, ModelKind::transcription, QStringLiteral("r"));
    EXPECT_EQ(config.selectedModelIdFor(ModelKind::instruct), u"r") << "another kind stays";
    clearSelectedModelId(config, ModelKind::instruct, QStringLiteral("r"));
    EXPECT_EQ(config.selectedModelIdFor(ModelKind::instruct), std::nullopt);
    // Clearing the last choice leaves an empty map and not none, a difference that is kept in
    // storage.
    EXPECT_EQ(config.selectedModelIds, SelectedModelIds{});
}

// QJsonObject sorts its keys, so the written order has to be read from the text itself. The rows
// cover what a scanner could trip over: a nested member of the same name, braces inside strings,
// escaped quotes and a key spelled with a unicode escape, which comes back decoded as "in". A root
// that is an array, or a text that is cut short, gives no keys.
TEST(AppConfigTest, StoredKeyOrderOfTheChosenModels)
{
    const QString member = QStringLiteral("selectedModelIds");
    struct Case {
        const char* json;
        QStringList keys;
    };
    const Case cases[] = {
        {R"({"selectedModelIds":{"instruct":"a","transcription":"b"}})", {"instruct", "transcription"}},
        {R"( { "x" : [ {"selectedModelIds":{"b":1}}, "}" ], "selectedModelIds" : { "t\"x" : "{" , "\u0069n" : 2 } } )",
         {"t\"x", "in"}},
        {R"({"selectedModelIds":null})", {}},
        {R"({"selectedModelIds":{}})", {}},
        {R"({"other":{"a":1}})", {}},
        {R"([{"selectedModelIds":{"a":1}}])", {}},
        {R"({"selectedModelIds":{"a":1})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(memberKeysInTextOrder(QByteArray(c.json), member), c.keys);
    }
}
