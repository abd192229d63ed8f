/*
 * Tests the spoken command profiles and the rule step that uses them. The first tests cover the
 * profiles as data: every pattern compiles, language tags lead to the right profile, and an
 * unknown language gets an empty profile rather than none. The tables after them run one language
 * each through SpokenCommandStage::applyRules alone. Their expected texts are thus raw output,
 * with spaces around marks and small letters at the start of lines.
 */
#include "app/text/spoken_command_profile.h"
#include "app/text/spoken_command_stage.h"

#include "spoken_case.h"

#include <gtest/gtest.h>

#include <string>

using namespace parlavox::text;

namespace {

using Case = parlavox::text::testing::SpokenCase;
using parlavox::text::testing::str;
using parlavox::text::testing::u8;

// Looks the profile up once and applies its rules to each row, without the later tidying of the
// full chain. "fin point" is therefore expected as "fin ." with the space, and a row should not be
// corrected to look like finished text.
void expectRules(const char* language, std::initializer_list<Case> cases)
{
    const SpokenCommandProfile& profile = spokenCommandProfileFor(u8(language));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(str(SpokenCommandStage::applyRules(u8(c.spoken), profile)), c.written) << c.spoken;
    }
}

} // namespace

TEST(SpokenCommandProfile, EveryPatternOfEveryProfileCompiles)
{
    // An invalid QRegularExpression silently matches nothing: a look-behind that PCRE2 refuses
    // would switch its rule off without a word.
    QList<const SpokenCommandProfile*> profiles = registeredSpokenCommandProfiles();
    // The fallback profile is not in the registry, so it has to be added by hand to be checked.
    // The list is a local copy, and appending to it does not change the registry.
    profiles.append(&spokenCommandProfileFor(u"auto"));
    for (const auto* profile : profiles) {
        for (const auto& rule : profile->rules()) {
            // Uses EXPECT, so one run reports every broken pattern with its language, label and
            // error text instead of stopping at the first.
            EXPECT_TRUE(rule.pattern.isValid()) << profile->code().toStdString() << " " << rule.label.toStdString()
                                                << ": " << rule.pattern.errorString().toStdString();
        }
        for (const auto& entry : profile->wordCorrections()) {
            EXPECT_TRUE(entry.pattern.isValid()) << entry.pattern.pattern().toStdString();
        }
        for (const auto& entry : profile->extraReplacements()) {
            EXPECT_TRUE(entry.pattern.isValid()) << entry.pattern.pattern().toStdString();
        }
    }
}

TEST(SpokenCommandProfile, LooksProfilesUpByLanguageKey)
{
    // The key is the part before "-" or "_", in lower case: "fr_FR" and "FR" both give "fr".
    // Languages without a profile, "auto" and the empty tag give a profile whose code is empty; as
    // the lookup returns a reference, callers have no null to check.
    const struct {
        const char* tag;
        const char* code;
    } cases[] = {
        {"fr", "fr"},    {"fr-CA", "fr"}, {"FR", "fr"}, {"fr_FR", "fr"}, {"en-GB", "en"}, {"de_AT", "de"},
        {"es-MX", "es"}, {"it", "it"},    {"pt", ""},   {"auto", ""},    {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(str(spokenCommandProfileFor(u8(c.tag)).code()), c.code);
    }
    // The registry order, which the help and settings follow.
    QStringList codes;
    // Joined into one string so that the order is compared as well as the members.
    for (const auto* profile : registeredSpokenCommandProfiles()) codes << profile->code();
    EXPECT_EQ(str(codes.join(u',')), "fr,en,de,es,it");
}

TEST(SpokenCommandProfile, EmptyProfileHasNothingButStraightQuotes)
{
    const SpokenCommandProfile& empty = spokenCommandProfileFor(u"auto");
    EXPECT_TRUE(empty.rules().isEmpty());
    EXPECT_TRUE(empty.wordCorrections().isEmpty());
    EXPECT_TRUE(empty.extraReplacements().isEmpty());
    // Even the empty profile has a quote pair, so code that asks for quotes gets usable marks in
    // any language.
    EXPECT_EQ(str(empty.quotePair().opening), "\"");
    EXPECT_EQ(str(empty.quotePair().closing), "\"");
    EXPECT_FALSE(empty.usesOpeningMarks());
    // The flag is information for other code: applyRules itself adds no opening mark, as the
    // Spanish question row further down shows.
    EXPECT_TRUE(spokenCommandProfileFor(u"es").usesOpeningMarks());
    EXPECT_FALSE(spokenCommandProfileFor(u"fr").usesOpeningMarks());
}

TEST(SpokenCommandProfile, AnswersTheLanguageSupportQueries)
{
    // Three separate queries must agree for each tag, including tags with a region or in upper
    // case.
    for (const char* tag : {"fr", "en-US", "de_DE", "ES", "it-CH"}) {
        SCOPED_TRACE(tag);
        EXPECT_TRUE(isSpokenCommandsAvailable(u8(tag)));
        EXPECT_TRUE(isLexiconAvailable(u8(tag)));
        EXPECT_TRUE(isMeasurementFormattingAvailable(u8(tag)));
    }
    // "auto" does get a profile from the lookup, but an empty one, so it must still be reported as
    // unsupported.
    for (const char* tag : {"pt", "nl-NL", "auto", ""}) {
        SCOPED_TRACE(tag);
        EXPECT_FALSE(isSpokenCommandsAvailable(u8(tag)));
        EXPECT_FALSE(isLexiconAvailable(u8(tag)));
        EXPECT_FALSE(isMeasurementFormattingAvailable(u8(tag)));
    }
}

// Covers the order of the rules, whole-word matching and the prose guards. Longer commands must
// win over the words inside them: if "point" were replaced first, "point d'interrogation" could no
// longer become "?" nor "point-virgule" become ";". Some marks take the space before them, as in
// "a; b?", while the full stop and the comma keep it.
TEST(SpokenCommandRules, French)
{
    // "virgule" stays a word only directly between two numbers. "38 virgule 5" is kept, "trois
    // virgule ensuite" becomes a comma, and in "huit, virgule cinq" the written comma separates
    // the number from the command, so a second comma appears. The last row, whose C++ literal
    // "\\1" is a single backslash and a 1, checks that such sequences in the dictated text come
    // out unchanged and are not taken for captured groups.
    expectRules(
        "fr",
        {
            {"new line before full stop", "bonjour point à la ligne merci", "bonjour .\n merci"},
            {"close parenthesis, conjugated", "note fermez la parenthèse suite", "note) suite"},
            {"open parenthesis, plural", "voir ouvrir les parenthèses annexe", "voir(annexe"},
            {"bare word opens", "voir parenthèse annexe", "voir(annexe"},
            {"point de keeps the word", "trois point de suture", "trois point de suture"},
            {"point d' keeps the word", "au point d'injection", "au point d'injection"},
            {"full stop", "fin point", "fin ."},
            {"longer form before point", "a point-virgule b point d'interrogation", "a; b?"},
            {"exclamation", "bravo point d’exclamation", "bravo!"},
            {"quotes", "il dit guillemets ouvrants oui guillemets fermants fin", "il dit « oui » fin"},
            {"colon", "résultat deux points normal", "résultat: normal"},
            {"paragraph", "un, nouveau paragraphe. deux", "un\n\n deux"},
            {"comma", "oui virgule non", "oui , non"},
            // Whole words only.
            {"point inside a word", "aspect pointé", "aspect pointé"},
            {"parenthèse inside a word", "entre parenthèses", "entre parenthèses"},
            {"virgule inside a word", "des virgules", "des virgules"},
            {"guillemet inside a word", "deguillemet ouvrant", "deguillemet ouvrant"},
            {"à inside a word", "voilà la ligne", "voilà la ligne"},
            // The new-line rule is guarded like the Italian "a capo".
            {"anatomical line", "douleur à la ligne axillaire antérieure", "douleur à la ligne axillaire antérieure"},
            {"line of", "à la ligne de base", "à la ligne de base"},
            {"mid-clavicular line", "à la ligne médio-claviculaire", "à la ligne médio-claviculaire"},
            // A decimal word between two numbers is not a comma.
            {"decimal between number words", "trente-huit virgule cinq", "trente-huit virgule cinq"},
            {"decimal between figures", "38 virgule 5", "38 virgule 5"},
            {"comma after a number, before a word", "trois virgule ensuite", "trois , ensuite"},
            {"comma before a number, after a word", "ensuite virgule trois", "ensuite , trois"},
            {"punctuation breaks the number", "huit, virgule cinq", "huit, , cinq"},
            // Replacement text is never expanded, nor is the input.
            {"back-references stay literal", "prix $1 virgule \\1 point", "prix $1 , \\1 ."},
        });
}

// "colon" and "period" are also ordinary medical words, so each is tested in both readings: "her
// last period was late" and "a period of rest" stay, "that is all period" ends the sentence.
TEST(SpokenCommandRules, English)
{
    // The closing quote brings its own space and the one already there remains, hence two spaces
    // before "then". Parentheses take the spaces around them, so "value open paren note" gives
    // "value(note" with none left. "point" is not a command in English, where it is the decimal
    // word: "one point five" passes untouched.
    expectRules("en",
                {
                    {"organ after an article", "the sigmoid colon was normal", "the sigmoid colon was normal"},
                    {"organ before a verb", "colon shows polyps", "colon shows polyps"},
                    {"colon as punctuation", "findings colon normal", "findings: normal"},
                    {"menstrual period", "her last period was late", "her last period was late"},
                    {"period of", "a period of rest", "a period of rest"},
                    {"period ends a sentence", "that is all period", "that is all ."},
                    {"full stop", "done full stop", "done ."},
                    {"quotes", "he said open quote yes close quote then", "he said \"yes\"  then"},
                    {"parentheses", "value open paren note close paren", "value(note)"},
                    {"semicolon", "a semi-colon b", "a; b"},
                    {"question", "how are you question mark", "how are you?"},
                    {"exclamation point", "wow exclamation point", "wow!"},
                    {"new line", "first new line second", "first\n second"},
                    {"line break", "first line break second", "first\n second"},
                    {"new line of", "a new line of treatment", "a new line of treatment"},
                    {"paragraph", "one new paragraph two", "one\n\n two"},
                    {"comma", "yes comma no", "yes , no"},
                    {"commas is a word", "three commas", "three commas"},
                    {"point is no command", "one point five", "one point five"},
                });
}

// "Punkt" after "einen" or "den" is a noun, even at the very end of the text as in "auf den
// Punkt", where a full stop would otherwise be likely.
TEST(SpokenCommandRules, German)
{
    // An opening quote writes a space before itself even when nothing precedes it, and a closing
    // one writes a space after itself. "Zitat Anfang Hallo Zitat Ende" therefore begins and ends
    // with a space. The same quotes can be spoken in several ways, and "unten" opens while "oben"
    // closes, matching where the German marks stand.
    expectRules(
        "de",
        {
            {"einen Punkt", "das ist einen Punkt wert", "das ist einen Punkt wert"},
            {"den Punkt", "auf den Punkt", "auf den Punkt"},
            {"Punkt ends a sentence", "Ende Punkt", "Ende ."},
            {"quotes", "Zitat Anfang Hallo Zitat Ende", " „Hallo“ "},
            {"quotes, other forms", "er sagt Anführungszeichen unten ja Anführungszeichen oben", "er sagt „ja“ "},
            // "ö" is a letter: the boundary before "öffnende" exists.
            {"öffnende Klammer", "Wert öffnende Klammer Notiz schließende Klammer", "Wert(Notiz)"},
            {"Klammer auf", "Wert Klammer auf Notiz Klammer zu", "Wert(Notiz)"},
            {"semicolon", "a Strichpunkt b", "a; b"},
            {"question", "wie geht es Fragezeichen", "wie geht es?"},
            {"exclamation", "toll Ausrufezeichen", "toll!"},
            {"new line", "eins neue Zeile zwei", "eins\n zwei"},
            {"paragraph", "eins neuer Absatz zwei", "eins\n\n zwei"},
            {"colon", "Befund Doppelpunkt normal", "Befund: normal"},
            {"comma", "ja Komma nein", "ja , nein"},
            {"Punkt inside a word", "Punktion", "Punktion"},
            {"decimal between numbers", "achtunddreißig Komma fünf", "achtunddreißig Komma fünf"},
        });
}

// Several commands contain one another, so the longest has to win. Replacing "a capo" first would
// leave "punto e" behind in "punto e a capo" and a stray "vai" in "vai a capo"; replacing "punto"
// or "virgola" first would break "punto e virgola".
TEST(SpokenCommandRules, Italian)
{
    // In "punto e a capo" the full stop closes up to the word, giving "prima.\n seconda", while a
    // plain "punto" keeps its space, as in "fine .". The row with "capodanno" starts with the
    // letters of "a capo" and checks that the match has to end at the end of a word.
    expectRules("it",
                {
                    {"punto e a capo", "prima punto e a capo seconda", "prima.\n seconda"},
                    {"a capo della", "il medico a capo del reparto", "il medico a capo del reparto"},
                    {"a capo", "prima a capo seconda", "prima\n seconda"},
                    {"vai a capo", "prima vai a capo seconda", "prima\n seconda"},
                    {"capo inside a word", "dopo capodanno a capodanno", "dopo capodanno a capodanno"},
                    {"punto di", "punto di sutura", "punto di sutura"},
                    {"punto", "fine punto", "fine ."},
                    {"semicolon before punto", "a punto e virgola b", "a; b"},
                    {"question", "come stai punto interrogativo", "come stai?"},
                    {"exclamation", "bene punto esclamativo", "bene!"},
                    {"quotes", "dice aprire virgolette sì chiudere virgolette poi", "dice «sì»  poi"},
                    {"parentheses", "valore parentesi aperta nota parentesi chiusa", "valore(nota)"},
                    {"colon", "esito due punti normale", "esito: normale"},
                    {"paragraph", "uno nuovo paragrafo due", "uno\n\n due"},
                    {"comma", "sì virgola no", "sì , no"},
                    {"decimal between numbers", "trentotto virgola cinque", "trentotto virgola cinque"},
                });
}

// "coma" is both the comma and a medical state. It stays a word before "profundo", after "en", and
// after "estado de" or "escala de". A bare "de" is not enough: "algo de coma sí" becomes "algo de
// , sí". The row with two spaces makes sure the guard does not rely on exactly one space between
// the words.
TEST(SpokenCommandRules, Spanish)
{
    // The compound forms of "punto" give different results: "punto y aparte" ends the sentence and
    // starts a paragraph with two line breaks, "punto y seguido" and "punto final" write only a
    // full stop, and "punto y coma" writes a semicolon. Each has to be matched whole, before
    // "punto" or "coma" alone could take part of it. "punto de sutura" and "nueva línea de" are
    // kept as prose by the "de" after them.
    expectRules("es",
                {
                    {"coma profundo", "coma profundo", "coma profundo"},
                    {"en coma", "paciente en coma", "paciente en coma"},
                    {"estado de coma", "en estado de coma", "en estado de coma"},
                    {"escala de coma, spaces", "la escala  de coma", "la escala  de coma"},
                    {"other word before de", "algo de coma sí", "algo de , sí"},
                    {"comma", "sí coma no", "sí , no"},
                    {"decimal between numbers", "dos coma cinco", "dos coma cinco"},
                    {"punto y aparte", "primero punto y aparte segundo", "primero.\n\n segundo"},
                    {"punto y seguido", "primero punto y seguido segundo", "primero . segundo"},
                    {"punto final", "fin punto final", "fin ."},
                    {"punto de", "punto de sutura", "punto de sutura"},
                    {"semicolon", "a punto y coma b", "a; b"},
                    {"question", "cómo estás signo de interrogación", "cómo estás?"},
                    {"exclamation", "qué bien signo de admiración", "qué bien!"},
                    {"quotes", "dice abrir comillas sí cerrar comillas luego", "dice «sí»  luego"},
                    {"parentheses", "valor abrir paréntesis nota cerrar paréntesis", "valor(nota)"},
                    {"colon", "resultado dos puntos normal", "resultado: normal"},
                    {"new line", "uno nueva línea dos", "uno\n dos"},
                    {"nueva línea de", "una nueva línea de tratamiento", "una nueva línea de tratamiento"},
                    {"paragraph", "uno nuevo párrafo dos", "uno\n\n dos"},
                });
}
