/*
 * Checks the text helpers used for comparing words: accent folding, search normalisation, language
 * keys and a bounded edit distance. The first tests run tables of inputs and expected outputs. The
 * edit distance is checked twice, by hand-picked cases and then against a plain implementation
 * over pairs of words, because its shortcut of stopping at a bound is easy to get wrong at the
 * edges.
 */
#include "app/core/text_folding.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

using namespace parlavox::core;

TEST(TextFolding, FoldAccentsAndLower)
{
    struct Case {
        const char* in;
        const char* accents;
        const char* lower;
    };
    // The two result columns differ where a capital carries an accent: foldAccents leaves the "É"
    // of "Éléphant", while foldLower yields a plain "e", which needs lower-casing to come before
    // folding.
    const Case cases[] = {
        {"Éléphant", "Élephant", "elephant"}, // upper-case accents are not folded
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
        EXPECT_EQ(foldLower(QString::fromUtf8(c.in)), QString::fromUtf8(c.lower));
    }
}

TEST(TextFolding, NormaliseSearchText)
{
    struct Case {
        const char* why;
        const char* in;
        const char* out;
    };
    // Unlike foldAccents, which turns "ø" into "o", this function keeps the letter and only
    // lower-cases "Ø". Both sides of a comparison must therefore go through the same function.
    const Case cases[] = {
        {"upper-case accents are lower-cased first", "Élève", "eleve"},
        {"ligatures become two letters", "Cœur ÆSTHÉTIQUE", "coeur aesthetique"},
        {"sharp s", "Straße", "strasse"},
        {"o with stroke is kept", "Søren Ø", "søren ø"},
        {"spaces are kept, not trimmed", "  a  ", "  a  "},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(normaliseSearchText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
}

TEST(TextFolding, LanguageKey)
{
    // The key is the part before the first "-" or "_", in lower case: "de-CH_x" is cut at the
    // hyphen. A separator at the start leaves nothing.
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
    // A result above the bound is reported as bound + 1, not as the true distance. "flaw" becomes
    // "lawn" by dropping "f" and adding "n", so bounds 2 and 1 both give 2, once as the distance
    // and once as the overflow value.
    const Case cases[] = {
        {u"", u"ab", 2, 2},
        {u"", u"abc", 2, 3}, // length gap above the bound
        {u"same", u"same", 0, 0},
        {u"abcd", u"abce", 0, 1},
        {u"flaw", u"lawn", 2, 2},
        {u"flaw", u"lawn", 1, 2},   // above the bound: bound + 1
        {u"é", u"e", 1, 1},         // code units, no folding
        {u"\U0001F600", u"", 2, 2}, // outside the basic plane: two units
        {u"kitten", u"sitting", 3, 3},
        {u"kitten", u"sitting", 2, 3},
        {u"abcdef", u"azcdez", 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.a).toStdString() + " / " + QString::fromUtf16(c.b).toStdString());
        EXPECT_EQ(boundedEditDistance(c.a, c.b, c.bound), c.expected);
        // The distance is symmetric, so swapping the words also tries the longer one on the other
        // side.
        EXPECT_EQ(boundedEditDistance(c.b, c.a, c.bound), c.expected);
    }
}

namespace {

// Plain full-table Levenshtein distance over UTF-16 code units.
int fullEditDistance(const QString& a, const QString& b)
{
    // One row is enough: after step i, row[j] is the distance between the first i units of a and
    // the first j units of b. It starts as the cost of inserting j units.
    std::vector<int> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j) row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        // Holds the previous row's value at j - 1, which the loop is about to overwrite.
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            // Takes the cheapest of deletion, insertion and substitution, the last being free for
            // equal units. For "ab" and "b" the row goes from 0 1 to 1 1 and then 2 1, so the
            // result is 1.
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

// Only the band around the diagonal is computed: long words with a small bound must still
// give the distance itself, or bound + 1 when it is larger.
TEST(TextFolding, BoundedEditDistanceAgreesWithTheFullTable)
{
    // The long words stress the band. "abcdefghijkl" and "bcdefghijkla" differ at every position,
    // yet one deletion and one insertion suffice, so the cheapest path runs beside the diagonal.
    const QStringList words{"",
                            "a",
                            "ab",
                            "ba",
                            "abc",
                            "acb",
                            "kitten",
                            "sitting",
                            "mitten",
                            "hypertension",
                            "hypotension",
                            "hypertensions",
                            "ypertension",
                            "hypertensoin",
                            "abcdefghijkl",
                            "bcdefghijkla",
                            "lkjihgfedcba",
                            "aaaaaaaaaaaa",
                            "aaaaaaaaaaab",
                            "baaaaaaaaaaa"};
    for (const QString& a : words) {
        for (const QString& b : words) {
            const int full = fullEditDistance(a, b);
            for (int bound = 0; bound <= 4; ++bound) {
                SCOPED_TRACE((a + " / " + b + " / " + QString::number(bound)).toStdString());
                // "kitten" and "sitting" are 3 apart, so bounds 0 to 4 must give 1, 2, 3, 3 and 3.
                EXPECT_EQ(boundedEditDistance(a, b, bound), std::min(full, bound + 1));
            }
        }
    }
}
