/*
 * Checks the light stemmers that reduce a word to a common form per language, and the registry
 * that picks one from a language code. Stems serve only to be compared with each other, so they
 * need not be real words.
 */
#include "app/text/lexicon_stemmer.h"

#include <gtest/gtest.h>

using parlavox::text::stemmerFor;

TEST(LexiconStemmerTest, StemsPerLanguage)
{
    struct Case {
        const char* language;
        const char16_t* word;
        const char16_t* stem;
    };
    // Words are given in folded form, without capitals or accents. Which ending is removed depends
    // on the length left over: "kindern" loses "ern" and leaves four letters, while "augen" loses
    // only the n, since "en" would leave three. French removes in steps, so "nerveuses" loses the
    // s and then the e.
    const Case cases[] = {
        {"en", u"class", u"class"}, // "ss" is kept
        {"en", u"arteries", u"artery"},
        {"en", u"abscesses", u"abscess"}, // sibilant plural
        {"en", u"boxes", u"box"},
        {"en", u"ribs", u"rib"},
        {"en", u"bus", u"bus"},  // too short for "s"
        {"en", u"ties", u"tie"}, // too short for "ies", then "s"
        {"en", u"a", u"a"},
        {"fr", u"chevaux", u"cheval"},
        {"fr", u"normaux", u"normal"},
        {"fr", u"nerveuses", u"nerveus"}, // "s", then "e"
        {"fr", u"os", u"o"},
        {"fr", u"genoux", u"genou"},
        {"fr", u"artere", u"arter"},
        {"fr", u"e", u"e"}, // a lone e stays
        {"de", u"kindern", u"kind"},
        {"de", u"arterien", u"arteri"},
        {"de", u"nieren", u"nier"},
        {"de", u"ohr", u"ohr"},
        {"de", u"augen", u"auge"}, // "en" would leave 3 characters
        {"it", u"medici", u"medic"},
        {"it", u"amiche", u"amic"},
        {"it", u"luoghi", u"luog"},
        {"it", u"via", u"via"},
        {"it", u"cuor", u"cuor"}, // last letter not a, e, i, o
        {"es", u"arterias", u"arteri"},
        {"es", u"meses", u"mes"},
        {"es", u"tos", u"tos"},
        {"es", u"huesos", u"hues"},
        {"pt", u"arterias", u"arterias"}, // no stemmer: identity
        {"", u"meses", u"meses"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + QString::fromUtf16(c.word).toStdString());
        EXPECT_EQ(stemmerFor(QString::fromLatin1(c.language)).stem(QString::fromUtf16(c.word)),
                  QString::fromUtf16(c.stem));
    }
}

TEST(LexiconStemmerTest, RegistryFollowsTheLanguageKey)
{
    EXPECT_EQ(stemmerFor(u"fr-FR").code(), u"fr");
    EXPECT_EQ(stemmerFor(u"DE_at").code(), u"de");
    // A language without a stemmer still gets a usable object, known by its empty code, which
    // returns words unchanged.
    EXPECT_TRUE(stemmerFor(u"pt-BR").code().isEmpty());
}
