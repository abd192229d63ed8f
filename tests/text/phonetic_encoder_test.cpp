/*
 * Pins the phonetic encoders: which language tags find one, and the exact key each gives for
 * sample words. The key tests go through the helper key(), which looks the encoder up by language
 * code and encodes one word.
 */
#include "app/text/phonetic_encoder.h"

#include <gtest/gtest.h>

#include <QString>

using namespace parlavox::text;

namespace {

QString key(const char* language, const char* word)
{
    const PhoneticEncoder* encoder = phoneticEncoderFor(QString::fromUtf8(language));
    // A missing encoder gives a visible text instead of a null dereference, and cannot be mistaken
    // for the empty key of a word without letters.
    if (!encoder) return QStringLiteral("<no encoder>");
    return encoder->encode(QString::fromUtf8(word));
}

} // namespace

TEST(PhoneticEncoder, Registry)
{
    for (const char* code : {"fr", "en", "de", "es", "it"}) {
        SCOPED_TRACE(code);
        const PhoneticEncoder* encoder = phoneticEncoderFor(QString::fromUtf8(code));
        ASSERT_NE(encoder, nullptr);
        EXPECT_EQ(encoder->code(), QString::fromUtf8(code));
    }
    // A region after "-" or "_" and upper case do not matter to the lookup; an unknown language
    // gives null, not a default encoder.
    EXPECT_EQ(phoneticEncoderFor(u"fr-CA")->code(), QStringLiteral("fr"));
    EXPECT_EQ(phoneticEncoderFor(u"ES_mx")->code(), QStringLiteral("es"));
    EXPECT_EQ(phoneticEncoderFor(u"pt"), nullptr);
    EXPECT_EQ(phoneticEncoderFor(u"auto"), nullptr);
    EXPECT_EQ(phoneticEncoderFor(u""), nullptr);
}

TEST(PhoneticEncoder, WordsWithoutLettersHaveNoKey)
{
    for (const char* code : {"fr", "en", "de", "es", "it"}) {
        SCOPED_TRACE(code);
        // QString treats null and empty as equal, so either result passes.
        EXPECT_EQ(key(code, "123"), QString());
        EXPECT_EQ(key(code, "-"), QString());
        EXPECT_EQ(key(code, ""), QString());
    }
}

TEST(PhoneticEncoder, Keys)
{
    struct Case {
        const char* language;
        const char* word;
        const char* key;
    };
    // Keys are case-sensitive and may hold digits: "Stadt" gives "Stat", "pain" gives "p3".
    // U+1D41A takes two UTF-16 units, so a comparison unit by unit would miss that neighbours are
    // equal. Two in a row give one in the Italian row, and three give two in the German row.
    const Case cases[] = {
        {"en", "knee", "neA"},
        {"en", "photograph", "fotAgrAf"},
        {"en", "stone", "ston"},
        {"en", "Wright", "rit"}, // silent w, "gh" dropped
        {"en", "psychology", "sikAlAgA"},
        {"en", "cell", "sel"},
        {"en", "kn", "n"},
        {"fr", "chèvres", "Cevr"},
        {"fr", "nation", "nasi2"},
        {"fr", "pain", "p3"},
        {"fr", "Français", "fr3se"},
        {"fr", "l'hôpital", "lopital"},
        {"fr", "guerre", "ger"},
        {"de", "Stadt", "Stat"},
        {"de", "Tag", "tak"},
        {"de", "Schmerz", "Smerts"},
        {"de", "Straße", "Strase"},
        {"it", "pizza", "pitsa"},
        {"it", "gnocchi", "Noki"},
        {"it", "sciatica", "Satika"},
        {"es", "guerra", "gera"},
        {"es", "niño", "niNo"},
        {"es", "cerebro", "serebro"},
        {"de", "\U0001D41A\U0001D41A\U0001D41A", "\U0001D41A\U0001D41A"}, // pairs are one character
        {"it", "x\U0001D41A\U0001D41Ay", "ks\U0001D41Ai"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.word);
        EXPECT_EQ(key(c.language, c.word), QString::fromUtf8(c.key));
    }
}
