/*
 * Pins down how a spoken transcript becomes written text, first stage by stage and then through
 * the whole chain. The early tests call the phrase filter, word correction and spoken command
 * stages alone, so their expected texts still show what a later step tidies, such as the double
 * space left by a deleted phrase. The later ones hand tables for one language at a time to
 * expectChain, which runs the full processor with two switches, one for spoken commands and one
 * for measurements. The last test goes through the asynchronous calls instead.
 */
#include "app/text/literal_replace.h"
#include "app/text/phrase_filter_stage.h"
#include "app/text/spoken_command_profile.h"
#include "app/text/spoken_command_stage.h"
#include "app/text/transcript_post_processor.h"
#include "app/text/word_correction_stage.h"
#include "support/async.h"

#include "spoken_case.h"

#include <gtest/gtest.h>

#include <string>

using namespace parlavox::text;

namespace {

using Case = parlavox::text::testing::SpokenCase;
using parlavox::text::testing::str;
using parlavox::text::testing::u8;

// The flags are positional: spoken commands first, measurements second. Swapping them would still
// compile, since both are plain booleans here.
constexpr PostProcessingOptions kCommandsOnly{true, false};
constexpr PostProcessingOptions kBoth{true, true};
constexpr PostProcessingOptions kMeasurementsOnly{false, true};
constexpr PostProcessingOptions kNeither{false, false};

// One processor serves the whole list, so a case also fails if an earlier text left something
// behind in it. The cases run in list order through the synchronous call, and the trace names the
// failing one by its reason.
void expectChain(const char* language, PostProcessingOptions options, std::initializer_list<Case> cases)
{
    TranscriptPostProcessor processor;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(str(processor.processNow(u8(c.spoken), u8(language), options)), c.written);
    }
}

} // namespace

TEST(PhraseFilterStage, DeletesTheSubtitleCreditInAnyCase)
{
    // The filter cuts out the phrase and nothing around it. In the "twice" case the spaces on both
    // sides survive, which gives "a  b " with two spaces in the middle; trimming and collapsing
    // them is left to the line clean-up.
    PhraseFilterStage stage;
    const Case cases[] = {
        {"exact", "Merci. Sous-titrage Société Radio-Canada", "Merci. "},
        {"lower case", "sous-titrage société radio-canada merci", " merci"},
        {"upper case, accented capitals", "SOUS-TITRAGE SOCIÉTÉ RADIO-CANADA", ""},
        {"twice", "a Sous-titrage Société Radio-Canada b Sous-titrage Société Radio-Canada", "a  b "},
        {"other text untouched", "Radio-Canada", "Radio-Canada"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The credit is deleted whatever the language, so the same result is expected under a
        // language with rules and under "auto", which has none.
        for (const char* language : {"fr", "en", "auto"}) {
            EXPECT_EQ(str(stage.process(u8(c.spoken), u8(language))), c.written) << language;
        }
    }
}

TEST(WordCorrectionStage, CorrectsFrenchWordsOnlyAsWholeWords)
{
    WordCorrectionStage stage;
    // A corrected word comes out in the lower-case form of its replacement, even for "Aluce" or
    // "FLÉBITE"; the capital at the start of a sentence is put back later by the line clean-up.
    // The word boundary must count accented letters as letters: with an ASCII-only boundary,
    // "éallux" would look like "é" followed by the word "allux" and be changed.
    const Case french[] = {
        {"allux", "allux valgus", "hallux valgus"},
        {"aluce, capitalised", "Aluce valgus", "hallux valgus"},
        {"alusse is not a form", "alusse", "alusse"},
        {"inside a word", "ballux", "ballux"},
        {"accented neighbour is a letter", "éallux", "éallux"},
        {"de la luxe first", "douleur de la luxe", "douleur de l'hallux"},
        {"la luxe", "la luxe droite", "l'hallux droite"},
        {"phlebitis", "une flébite", "une phlébite"},
        {"FLÉBITE", "FLÉBITE", "phlébite"},
    };
    for (const auto& c : french) {
        SCOPED_TRACE(c.why);
        // The full tag "fr-FR" is passed on purpose here: the region part must not keep the French
        // corrections from being found.
        EXPECT_EQ(str(stage.process(u8(c.spoken), u"fr-FR")), c.written);
    }
    // The same text under English stays as it is, because the corrections depend on the language.
    EXPECT_EQ(str(stage.process(u8("allux valgus"), u"en")), "allux valgus");
}

TEST(SpokenCommandStage, CleansEachLine)
{
    SpokenCommandStage stage;
    const SpokenCommandProfile& french = spokenCommandProfileFor(u"fr");
    // Several of these need more than one clean-up to act on the same line. For "fin ,." the space
    // before the comma goes, the comma gives way to the full stop, and the first letter is raised,
    // giving "Fin." A capital inside the line needs white space after the sentence mark, so
    // "taux.normal" is left alone. Upper-casing can lengthen the line, since ß becomes SS, so
    // positions computed before it may no longer fit afterwards.
    const Case cases[] = {
        {"space before comma", "mot , autre", "Mot, autre"},
        {"space inside and before parenthesis", "texte( note)", "Texte (note)"},
        {"space before closing parenthesis stays", "texte (note )", "Texte (note )"},
        {"leading full stops", ". . début", "Début"},
        {"doubled commas", "a,, b", "A, b"},
        {"comma then full stop", "fin ,.", "Fin."},
        {"full stop then comma", "fin., suite", "Fin. Suite"},
        {"spaced full stops", "fin . . suite", "Fin. Suite"},
        {"runs of spaces", "un   deux", "Un deux"},
        {"no capital without a space", "le taux.normal", "Le taux.normal"},
        {"capitals after . ! ?", "fin. suite! encore? oui", "Fin. Suite! Encore? Oui"},
        {"surrounding whitespace", "  espaces autour \t", "Espaces autour"},
        {"digits stay", "3 patients. 2 sorties", "3 patients. 2 sorties"},
        {"whole upper-casing", "ßa", "SSa"},
        {"replacement text is literal", "$1 , \\1", "$1, \\1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // cleanLine is called directly, so no spoken command is replaced and the result shows the
        // clean-up alone.
        EXPECT_EQ(str(stage.cleanLine(u8(c.spoken), french)), c.written);
    }
}

// The clean-up skips a pattern on a line that lacks what it needs: on every short line made
// of the characters the patterns look at, a skipped pattern would have left the line as it is.
TEST(SpokenCommandStage, SkipsOnlyCleanupPatternsThatCannotChangeTheLine)
{
    SpokenCommandStage stage;
    // Seven characters and lengths 0 to 6 give 1 + 7 + 49 + 343 + 2401 + 16807 + 117649 = 137257
    // lines. A clean-up pattern that looks at another character needs that character added here,
    // or its skip condition is not really exercised. Each added character makes the list grow
    // steeply.
    const QString alphabet = QStringLiteral(". ,(\ta\n");
    QList<QString> lines{QString()};
    for (int length = 1; length <= 6; ++length) {
        // The size is taken before the pass starts appending, so the pass reads just the lines
        // built by earlier passes.
        const qsizetype shorter = lines.size();
        for (qsizetype i = 0; i < shorter; ++i) {
            // The list holds all shorter lines too, and extending those again would add
            // duplicates: at length 3, "a" would once more produce the two-character lines made at
            // length 2.
            if (lines[i].size() != length - 1) continue;
            for (QChar c : alphabet) lines.append(lines[i] + c);
        }
    }
    int skipped = 0;
    // The const view keeps the range loop from calling the non-const begin, which in a Qt
    // container may detach and copy the data.
    for (const QString& line : std::as_const(lines)) {
        for (qsizetype e = 0; e < stage.cleanupTable().size(); ++e) {
            const auto& entry = stage.cleanupTable()[e];
            // The condition may be too cautious but not too bold. Answering true for a line the
            // pattern leaves alone costs a needless replacement and is accepted; answering false
            // must mean that the replacement changes nothing, and that is what is checked below.
            if (entry.mayChange(line)) continue;
            ++skipped;
            // An assertion rather than an expectation, so the first mismatch ends the test instead
            // of flooding the output over thousands of lines. The pattern number in the message
            // counts from one, while the table index counts from zero.
            ASSERT_EQ(str(replaceLiterally(line, entry.pattern, entry.replacement)), str(line))
                << "clean-up pattern " << e + 1 << " was skipped";
        }
    }
    // Without this the test could pass while checking nothing, for instance if mayChange returned
    // true for every line.
    EXPECT_GT(skipped, 0);
}

TEST(SpokenCommandStage, AddsSpanishOpeningMarksOnce)
{
    SpokenCommandStage stage;
    const SpokenCommandProfile& spanish = spokenCommandProfileFor(u"es-ES");
    // The opening mark belongs to the sentence that ends in ? or !, not to the line: in "hola.
    // cómo estás?" it goes after the first full stop. The capital must then land on the letter
    // behind the mark, so "¿qué" becomes "¿Qué". A mark that opens in the middle of a sentence
    // starts no new one, which is why "pues ¿qué tal?" raises the p but not the q.
    const Case cases[] = {
        {"question", "qué tal?", "¿Qué tal?"},
        {"second sentence", "hola. cómo estás?", "Hola. ¿Cómo estás?"},
        {"exclamation", "qué bien! vamos", "¡Qué bien! Vamos"},
        {"two questions", "sí? no?", "¿Sí? ¿No?"},
        {"no mark without ? or !", "hola", "Hola"},
        // Already opened: no second mark, and the capital goes past the mark.
        {"opened question", "¿qué tal?", "¿Qué tal?"},
        {"opened exclamation", "¡hola!", "¡Hola!"},
        {"opened second sentence", "hola. ¿cómo estás?", "Hola. ¿Cómo estás?"},
        {"opened inside a sentence keeps its case", "pues ¿qué tal?", "Pues ¿qué tal?"},
        {"mixed", "¿qué tal? bien!", "¿Qué tal? ¡Bien!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(str(stage.cleanLine(u8(c.spoken), spanish)), c.written);
    }
    // Other languages get no marks.
    EXPECT_EQ(str(stage.cleanLine(u8("qué tal?"), spokenCommandProfileFor(u"it"))), "Qué tal?");
}

TEST(SpokenCommandStage, JoinsLinesWithAtMostOneEmptyLine)
{
    // The input lines are already split. Joined as they are, "a", three empty lines and "b" would
    // put four line breaks between the letters; two are expected, which is one empty line. Empty
    // lines at either end vanish, so a list of nothing but empty lines gives an empty string.
    const struct {
        const char* why;
        QStringList lines;
        const char* joined;
    } cases[] = {
        {"plain lines", {"a", "b"}, "a\nb"},
        {"one empty line kept", {"a", "", "b"}, "a\n\nb"},
        {"empty lines collapse", {"a", "", "", "", "b"}, "a\n\nb"},
        {"no empty line at the start or end", {"", "", "a", "", ""}, "a"},
        {"only empty lines", {"", ""}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(str(SpokenCommandStage::joinLines(c.lines)), c.joined);
    }
}

TEST(TranscriptPostProcessor, ReturnsTheTextUnchangedWithBothSwitchesOff)
{
    // This text holds something for each step to act on: outer spaces, a spoken line break, the
    // subtitle credit and a dose. With both switches off even the filter and the clean-up must
    // stay out, so the outer spaces and the lower-case start survive.
    const char* text = "  bonjour point à la ligne sous-titrage société radio-canada deux milligrammes ";
    expectChain("fr", kNeither, {{"everything off", text, text}});
}

TEST(TranscriptPostProcessor, French)
{
    // Longer commands must win over the shorter ones they contain: if "point" were replaced first
    // in "point à la ligne", the words "à la ligne" would be stranded in the text. The same words
    // must also stay when they are ordinary speech, as in "points de suture" or "à la ligne
    // axillaire". "virgule" becomes a comma between words but stays between two spoken numbers,
    // even though measurements are off here.
    expectChain("fr", kCommandsOnly,
                {
                    {"new line runs before full stop", "bonjour point à la ligne merci", "Bonjour.\nMerci"},
                    {"paragraph between sentences", "première phrase nouveau paragraphe deuxième phrase",
                     "Première phrase\n\nDeuxième phrase"},
                    {"three paragraphs in a row", "un nouveau paragraphe nouveau paragraphe nouveau paragraphe deux",
                     "Un\n\nDeux"},
                    {"paragraph at the start and end", "nouveau paragraphe texte nouveau paragraphe", "Texte"},
                    {"subtitle credit removed", "Merci. Sous-titrage Société Radio-Canada", "Merci."},
                    {"subtitle credit in capitals", "SOUS-TITRAGE SOCIÉTÉ RADIO-CANADA merci", "Merci"},
                    {"parentheses", "texte ouvrir la parenthèse note fermez la parenthèse suite", "Texte (note) suite"},
                    {"quotes", "il dit guillemets ouvrants bonjour guillemets fermants", "Il dit « bonjour »"},
                    {"comma and full stop", "oui virgule non point", "Oui, non."},
                    {"question", "ça va point d'interrogation", "Ça va?"},
                    {"point de suture", "trois points de suture point", "Trois points de suture."},
                    {"word corrections", "allux valgus virgule flébite", "Hallux valgus, phlébite"},
                    {"aspect pointé", "aspect pointé", "Aspect pointé"},
                    {"entre parenthèses", "entre parenthèses", "Entre parenthèses"},
                    {"à la ligne axillaire", "douleur à la ligne axillaire", "Douleur à la ligne axillaire"},
                    {"decimal word between numbers", "température trente-huit virgule cinq",
                     "Température trente-huit virgule cinq"},
                    {"literal text", "prix $1 virgule \\1 point", "Prix $1, \\1."},
                });
}

TEST(TranscriptPostProcessor, English)
{
    // "colon" and "period" are read from their neighbours: "findings colon normal" gives a
    // punctuation mark, while "the sigmoid colon" and "her last period" keep the noun. A new rule
    // for either word has to hold for both kinds of sentence.
    expectChain("en-US", kCommandsOnly,
                {
                    {"colon as punctuation", "findings colon normal", "Findings: normal"},
                    {"colon as an organ", "the sigmoid colon was normal", "The sigmoid colon was normal"},
                    {"period as a sentence end", "that is all period next", "That is all. Next"},
                    {"menstrual period", "her last period was late", "Her last period was late"},
                    {"quotes", "he said open quote yes close quote", "He said \"yes\""},
                    {"new line", "first new line second", "First\nSecond"},
                    {"paragraph and question", "how are you question mark new paragraph fine", "How are you?\n\nFine"},
                });
}

TEST(TranscriptPostProcessor, German)
{
    // In "einen Punkt wert Punkt" the first "Punkt" is a noun after its article and the second a
    // command, so one line checks both readings. The quote and bracket commands also remove the
    // spaces on their inner side.
    expectChain("de", kCommandsOnly,
                {
                    {"quotes", "Zitat Anfang Hallo Zitat Ende", "„Hallo“"},
                    {"einen Punkt", "das ist einen Punkt wert Punkt", "Das ist einen Punkt wert."},
                    {"öffnende Klammer", "Wert öffnende Klammer Notiz schließende Klammer", "Wert (Notiz)"},
                    {"new line", "eins neue Zeile zwei", "Eins\nZwei"},
                    {"decimal word between numbers", "achtunddreißig Komma fünf", "Achtunddreißig Komma fünf"},
                });
}

TEST(TranscriptPostProcessor, Italian)
{
    // "a capo" breaks the line as part of "punto e a capo" but must stay in "a capo del reparto",
    // where it means being in charge.
    expectChain("it", kCommandsOnly,
                {
                    {"punto e a capo", "prima punto e a capo seconda", "Prima.\nSeconda"},
                    {"a capo della", "il medico a capo del reparto", "Il medico a capo del reparto"},
                    {"quotes", "dice aprire virgolette sì chiudere virgolette", "Dice «sì»"},
                    {"decimal word between numbers", "trentotto virgola cinque", "Trentotto virgola cinque"},
                });
}

TEST(TranscriptPostProcessor, Spanish)
{
    // "punto y aparte" ends the paragraph and leaves an empty line, unlike the French "point à la
    // ligne", which breaks the line once. The spoken question mark becomes ? before the clean-up
    // looks for sentences to open, so dictated and typed question marks get the same ¿.
    expectChain("es", kCommandsOnly,
                {
                    {"question", "qué tal signo de interrogación", "¿Qué tal?"},
                    {"question after a sentence", "hola punto y seguido cómo estás signo de interrogación",
                     "Hola. ¿Cómo estás?"},
                    {"already opened", "¿qué tal?", "¿Qué tal?"},
                    {"punto y aparte", "primero punto y aparte segundo", "Primero.\n\nSegundo"},
                    {"punto final", "fin punto final", "Fin."},
                    {"coma as a state", "paciente en estado de coma profundo", "Paciente en estado de coma profundo"},
                    {"coma as punctuation", "sí coma no", "Sí, no"},
                    {"decimal word between numbers", "dos coma cinco", "Dos coma cinco"},
                });
}

TEST(TranscriptPostProcessor, FormatsMeasurementsBeforeSpokenCommands)
{
    // Number and unit words have to be joined while they are still words. In "deux virgule cinq
    // milligrammes virgule ensuite" the first "virgule" becomes part of the figure 2,5 and the
    // second is left for the commands, which make it a comma. Without a unit a decimal stays in
    // words. In "virgule cinq milligrammes" the integer part is absent, so writing 5 mg could
    // misstate the dose, and the words are kept.
    expectChain("fr", kBoth,
                {
                    {"unit before a full stop", "deux milligrammes point", "2 mg."},
                    {"dose, frequency, new line", "cinq milligrammes trois fois par jour point à la ligne suite",
                     "5 mg, 3 fois par jour.\nSuite"},
                    {"decimal with a unit", "deux virgule cinq milligrammes virgule ensuite", "2,5 mg, ensuite"},
                    {"decimal without a unit stays in words", "trente-huit virgule cinq degrés",
                     "Trente-huit virgule cinq degrés"},
                    {"a decimal word with no integer is no dose", "il reçoit virgule cinq milligrammes",
                     "Il reçoit, cinq milligrammes"},
                });
    // The next two lines run the same words with one switch each, to show that neither step
    // depends on the other: the first changes just the full stop, the second just the dose.
    expectChain("fr", kCommandsOnly, {{"measurements off", "deux milligrammes point", "Deux milligrammes."}});
    expectChain("fr", kMeasurementsOnly, {{"commands off", "deux milligrammes point", "2 mg point"}});
    // The percent sign is attached to the figure, while letter units such as mg take a space.
    expectChain("en", kBoth, {{"percent", "ten percent full stop", "10%."}});
    // The number is a single German word, read as 2 × 100 + 50 = 250, and the frequency "dreimal"
    // is also one word, written as 3-mal.
    expectChain("de", kBoth,
                {{"glued frequency", "zweihundertfünfzig Milligramm dreimal täglich Punkt", "250 mg, 3-mal täglich."}});
    expectChain("it", kBoth, {{"composed tens", "ventitré milligrammi punto", "23 mg."}});
    expectChain("es", kBoth, {{"decimal coma", "dos coma cinco miligramos", "2,5 mg"}});
}

// A scale word after the decimal digits scales the whole decimal: the figure is written
// whole, never with the scale's zeros behind the separator ("1,2000000" reads as 1,2).
// Where the words do not read as one number they are kept.
TEST(TranscriptPostProcessor, ScalesAWholeSpokenDecimal)
{
    // The digits after the point are scaled together with the integer: "one point two three four
    // five thousand" is 1.2345 × 1000 = 1234.5, and "zero point zero five million" is 0.05 ×
    // 1000000 = 50000. More number words after the scale, or a "hundred" in front of it, leave
    // several readings, so the whole phrase stays in words. A unit or a frequency must follow for
    // a figure to be written.
    expectChain(
        "en", kBoth,
        {
            {"million", "one point two million international units", "1200000 IU"},
            {"thousand", "two point five thousand milligrams", "2500 mg"},
            {"more digits than the scale's zeros", "one point two three four five thousand milligrams", "1234.5 mg"},
            {"zero digits", "zero point zero five million international units", "50000 IU"},
            {"two-word fraction", "two point twenty five thousand milligrams", "2250 mg"},
            {"before a frequency", "one point five thousand times", "1500 times"},
            {"no unit keeps the words", "one point two million", "One point two million"},
            {"a number after the scale", "one point five thousand three hundred milligrams",
             "One point five thousand three hundred milligrams"},
            {"a scale before the point", "two million point five million milligrams",
             "Two million point five million milligrams"},
            {"a hundred before the scale", "one point five hundred thousand milligrams",
             "One point five hundred thousand milligrams"},
            {"unscaled decimal unchanged", "one point five milligrams", "1.5 mg"},
        });
    // A compound such as "vingt-cinq" supplies two fraction digits at once, so "deux virgule
    // vingt-cinq mille" is 2,25 × 1000 = 2250. Unscaled, the same words keep the decimal comma and
    // give 2,25.
    expectChain("fr", kBoth,
                {
                    {"mille", "un virgule cinq mille unités internationales", "1500 UI"},
                    {"millions", "deux virgule cinq millions unités internationales", "2500000 UI"},
                    {"compound fraction", "deux virgule vingt-cinq mille milligrammes", "2250 mg"},
                    {"mille without a unit", "un virgule cinq mille", "Un virgule cinq mille"},
                    {"unscaled compound fraction unchanged", "deux virgule vingt-cinq grammes", "2,25 g"},
                });
    // A separate "tausend" is a scale, so 1,5 × 1000 = 1500. Glued as "fünftausend" after the
    // comma, it could be a scale or a run of fraction digits, and the words are kept.
    // "zweihundertfünfzig" has no such doubt and supplies the digits 250, whose final zero is
    // written.
    expectChain(
        "de", kBoth,
        {
            {"millionen", "eins komma zwei millionen internationale einheiten", "1200000 IE"},
            {"grams", "neunzig komma vier millionen gramm", "90400000 g"},
            {"tausend apart", "eins komma fünf tausend Milligramm", "1500 mg"},
            {"tausend glued to the fraction", "zwei komma fünftausend Milligramm", "Zwei komma fünftausend Milligramm"},
            {"no unit keeps the words", "eins komma zwei Millionen", "Eins komma zwei Millionen"},
            {"glued fraction below a thousand unchanged", "zwei komma zweihundertfünfzig Milligramm", "2,250 mg"},
        });
    // "millones" directly before a unit gives 2,5 × 1000000 = 2500000, while "millones de
    // unidades" stays in words.
    expectChain("es", kBoth,
                {
                    {"mil", "uno coma cinco mil unidades internacionales", "1500 UI"},
                    {"millones", "dos coma cinco millones de unidades", "Dos coma cinco millones de unidades"},
                    {"millones with a unit", "dos coma cinco millones miligramos", "2500000 mg"},
                });
    // As in German, "mila" standing apart scales the decimal, 2,5 × 1000 = 2500, and "cinquemila"
    // as one word keeps the phrase as spoken.
    expectChain("it", kBoth,
                {
                    {"milioni", "uno virgola cinque milioni unità internazionali", "1500000 UI"},
                    {"mila", "due virgola cinque mila milligrammi", "2500 mg"},
                    {"mila glued to the fraction", "uno virgola cinquemila unità internazionali",
                     "Uno virgola cinquemila unità internazionali"},
                });
}

// A word that continues a unit ("kilo calories", "mètres cubes") makes another unit: the
// shorter one is not written, the words stay as spoken.
TEST(TranscriptPostProcessor, KeepsAUnitThatTheNextWordContinues)
{
    // Stopping at the shorter unit would turn "two kilo calories" into "2 kg calories", a
    // different quantity. The check also covers the unit after "per": in "two milligrams per kilo
    // calorie" the dose is still written, but "per kilo" must not become /kg.
    expectChain("en", kBoth,
                {
                    {"kilo calories", "two thousand kilo calories per day", "Two thousand kilo calories per day"},
                    {"kilo watt hours", "two kilo watt hours", "Two kilo watt hours"},
                    {"kilo liters", "minus two thousand twelve kilo liters", "Minus two thousand twelve kilo liters"},
                    {"kilo grams", "two kilo grams", "Two kilo grams"},
                    {"squared", "five centimeters squared", "Five centimeters squared"},
                    {"per kilo calorie", "two milligrams per kilo calorie", "2 mg per kilo calorie"},
                    {"per kilo", "five milligrams per kilo", "5 mg/kg"},
                    {"an ordinary word after", "two kilos of rice", "2 kg of rice"},
                });
    // A continued unit after "par" does not hold back the dose in front of it, so "cent
    // milligrammes" becomes 100 mg while "par mètre carré" stays in words.
    expectChain("fr", kBoth,
                {
                    {"mètres cubes", "deux mètres cubes", "Deux mètres cubes"},
                    {"centimètres cubes", "deux centimètres cubes", "Deux centimètres cubes"},
                    {"centimètres carrés", "dix centimètres carrés", "Dix centimètres carrés"},
                    {"kilo calories", "deux cents kilo calories", "Deux cents kilo calories"},
                    {"per square metre", "cent milligrammes par mètre carré", "100 mg par mètre carré"},
                    {"per kilo", "deux milligrammes par kilo", "2 mg/kg"},
                    {"an ordinary word after", "deux kilos de pommes", "2 kg de pommes"},
                });
    // German capitalises ordinary nouns as well, so a capital cannot tell "Kalorien", which
    // continues the unit, from "Äpfel", which does not.
    expectChain("de", kBoth,
                {
                    {"Kilo Kalorien", "zwei Kilo Kalorien", "Zwei Kilo Kalorien"},
                    {"Kilo Watt", "zwei Kilo Watt", "Zwei Kilo Watt"},
                    {"Quadrat", "zehn Zentimeter Quadrat", "Zehn Zentimeter Quadrat"},
                    {"pro Kilo", "fünf Milligramm pro Kilo", "5 mg/kg"},
                    {"an ordinary word after", "zwei Kilo Äpfel", "2 kg Äpfel"},
                });
    expectChain("es", kBoth,
                {
                    {"cuadrados", "diez centímetros cuadrados", "Diez centímetros cuadrados"},
                    {"cúbicos", "cinco milímetros cúbicos", "Cinco milímetros cúbicos"},
                    {"kilo calorías", "dos kilo calorías", "Dos kilo calorías"},
                    {"por kilo", "cinco miligramos por kilo", "5 mg/kg"},
                    {"an ordinary word after", "dos kilos de arroz", "2 kg de arroz"},
                });
    // "ora" could be taken for a rate per hour, so the dose is written and the word after it is
    // left untouched.
    expectChain("it", kBoth,
                {
                    {"quadrati", "dieci centimetri quadrati", "Dieci centimetri quadrati"},
                    {"chilo calorie", "due chilo calorie", "Due chilo calorie"},
                    {"per chilo", "cinque milligrammi per chilo", "5 mg/kg"},
                    {"ora is also now", "cinque milligrammi ora", "5 mg ora"},
                });
}

TEST(TranscriptPostProcessor, UnknownLanguageOnlyFiltersAndCleans)
{
    // With no rules for the language, command words such as "point" and "nouveau paragraphe" stay
    // in the text. The subtitle filter and the line clean-up still run, so the space left by the
    // deleted credit is trimmed and the first letter raised.
    expectChain("auto", kCommandsOnly,
                {
                    {"no rules", "bonjour point. sous-titrage société radio-canada", "Bonjour point."},
                    {"clean-up still runs", "mot , autre nouveau paragraphe", "Mot, autre nouveau paragraphe"},
                });
    // Both switches are on, yet the dose stays in words because Portuguese has no measurement
    // rules; the capital comes from the clean-up.
    expectChain("pt-BR", kBoth, {{"no measurements", "dois miligramas", "Dois miligramas"}});
}

TEST(TranscriptPostProcessor, RunsTheAsynchronousEntryPoints)
{
    using parlavox::testing::await;
    // All four calls share this processor, and each is awaited before the next begins.
    TranscriptPostProcessor processor;
    const QString spoken = QStringLiteral("oui virgule non");
    const QString french = QStringLiteral("fr");
    EXPECT_EQ(str(await(processor.process(spoken, french, kCommandsOnly))), "Oui, non");
    // The job step: the take's flag decides the spoken commands.
    EXPECT_EQ(str(await(postProcessTranscript(processor, spoken, french, false, false))), "oui virgule non");
    // The two trailing flags follow the order of the options, commands and then measurements, so
    // this must match the direct call with kCommandsOnly.
    EXPECT_EQ(str(await(postProcessTranscript(processor, spoken, french, true, false))), "Oui, non");
    EXPECT_EQ(str(await(postProcessTranscript(processor, u8("deux milligrammes"), french, false, true))), "2 mg");
}
