/*
 * Checks the text folding helpers one by one: accent folding with and without lower-casing, the
 * reduction of a language tag to its short key, and an edit distance capped just above a given
 * bound. The tests share no state, and the first and last run tables of cases.
 */
#include "app/text/text_folding.h"

#include <gtest/gtest.h>

#include <QString>

using namespace parlavox::text;

TEST(TextFolding, FoldAccentsAndLower)
{
    struct Case {
        const char* in;
        const char* accents;
        const char* lower;
    };
    const Case cases[] = {
        {"Éléphant", "Élephant", "elephant"},          // upper-case accents are not folded
        {"Straße", "Strasse", "strasse"},
        {"Cœur", "Coeur", "coeur"},
        {"æther", "aether", "aether"},
        {"àáâãäå ç èéêë ìíîï ñ òóôõöø ùúûü ýÿ", "aaaaaa c eeee iiii n oooooo uuuu yy",
         "aaaaaa c eeee iiii n oooooo uuuu yy"},
        {"plain text", "plain text", "plain text"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(foldAccents(QString::fromUtf8(c.in)), QString::fromUtf8(c.accents));
        // foldLower has to catch the capitals that foldAccents leaves: É stays in "Élephant" but
        // becomes e in "elephant".
        EXPECT_EQ(foldLower(QString::fromUtf8(c.in)), QString::fromUtf8(c.lower));
    }
}

TEST(TextFolding, LanguageKey)
{
    // The key ends at the first hyphen or underscore, so a tag that starts with one gives an empty
    // key.
    EXPECT_EQ(languageKey(u"fr-FR"), QStringLiteral("fr"));
    EXPECT_EQ(languageKey(u"pt_BR"), QStringLiteral("pt"));
    EXPECT_EQ(languageKey(u"EN"), QStringLiteral("en"));
    EXPECT_EQ(languageKey(u"de-CH_x"), QStringLiteral("de"));
    EXPECT_EQ(languageKey(u""), QString());
    EXPECT_EQ(languageKey(u"-fr"), QString());
}

TEST(TextFolding, BoundedEditDistance)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int bound;
        int expected;
    };
    const Case cases[] = {
        {u"", u"ab", 2, 2},
        {u"", u"abc", 2, 3},             // length gap above the bound
        {u"same", u"same", 0, 0},
        {u"abcd", u"abce", 0, 1},
        {u"flaw", u"lawn", 2, 2},
        {u"flaw", u"lawn", 1, 2},        // above the bound: bound + 1
        {u"é", u"e", 1, 1},              // code units, no folding
        {u"\U0001F600", u"", 2, 2},      // outside the basic plane: two units
        {u"kitten", u"sitting", 3, 3},
        {u"kitten", u"sitting", 2, 3},
        {u"abcdef", u"azcdez", 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.a).toStdString() + " / " + QString::fromUtf16(c.b).toStdString());
        EXPECT_EQ(boundedEditDistance(c.a, c.b, c.bound), c.expected);
        // Distance is symmetric, so swapped arguments must give the same result, capped or not:
        // "flaw" and "lawn" are 2 apart, and bound 1 gives 1 + 1 = 2.
        EXPECT_EQ(boundedEditDistance(c.b, c.a, c.bound), c.expected);
    }
}
