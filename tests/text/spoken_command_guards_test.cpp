// Spoken commands stay out of ordinary medical prose and fire where the physician means them.
// Each table runs the whole chain with the spoken commands on, in every language where the
// form exists.
#include "app/text/transcript_post_processor.h"

#include "spoken_case.h"

#include <gtest/gtest.h>

#include <string>

using namespace parlavox::text;

namespace {

using Case = parlavox::text::testing::SpokenCase;

// Runs each row through the full chain and compares the final text. The expected texts therefore
// include what happens after the command rules: a capital at the start and after a full stop or
// line break, and no space before punctuation. SpokenCommandStage::applyRules on its own leaves
// those spaces and capitals alone.
void expectCommands(const char* language, std::initializer_list<Case> cases)
{
    // One processor serves all rows of a call, so a row also fails if the text before it leaves
    // something behind that changes the result.
    TranscriptPostProcessor processor;
    for (const Case& c : cases) {
        // Names the language and the reason for the row in a failure, since all rows share one
        // EXPECT_EQ.
        SCOPED_TRACE(std::string(language) + ": " + c.why);
        EXPECT_EQ(
            processor.processNow(QString::fromUtf8(c.spoken), QString::fromUtf8(language), {true, false}).toStdString(),
            c.written);
    }
}

} // namespace

// A line command right after a punctuation command is a command, even when the next sentence
// starts with a word that otherwise makes it prose.
TEST(SpokenCommandGuards, LineCommandAfterPunctuationCommand)
{
    // "à la ligne des" is normally prose, as in "douleur à la ligne des épineuses". After "point",
    // "virgule", "point d'interrogation" or "deux points" it becomes a line break. The command
    // must have been spoken: the full stop already written in "Cicatrice. À la ligne médiane" does
    // not count. It must also really be a command: in "au point à la ligne", "au" makes "point" a
    // noun, so the line words stay as well.
    expectCommands("fr",
                   {
                       {"full stop, then des", "bonjour point à la ligne des patients attendent",
                        "Bonjour.\nDes patients attendent"},
                       {"full stop, then du", "examen normal point à la ligne du côté droit rien",
                        "Examen normal.\nDu côté droit rien"},
                       {"comma, then de", "il dit virgule à la ligne de plus il tousse", "Il dit,\nDe plus il tousse"},
                       {"question already written, then des", "ça va point d'interrogation à la ligne des douleurs",
                        "Ça va?\nDes douleurs"},
                       {"colon, then des", "conclusion deux points à la ligne des lésions", "Conclusion:\nDes lésions"},
                       {"no punctuation command: the anatomical line", "douleur à la ligne des épineuses",
                        "Douleur à la ligne des épineuses"},
                       {"punctuation from the engine is not a command", "Cicatrice. À la ligne médiane rien",
                        "Cicatrice. À la ligne médiane rien"},
                       {"a noun point is no punctuation command", "au point à la ligne des épineuses",
                        "Au point à la ligne des épineuses"},
                   });
    // "new line of" is kept as prose in "a new line of treatment", but both "full stop" and
    // "period" before it turn it into a break, and "of" then opens the new line with a capital.
    expectCommands(
        "en",
        {
            {"full stop, then of", "that is all full stop new line of note the rest", "That is all.\nOf note the rest"},
            {"period, then of", "done period new line of note", "Done.\nOf note"},
            {"no punctuation command", "a new line of treatment", "A new line of treatment"},
        });
    // The line begins with a capital even after a comma: "links Komma neue Zeile von oben" gives
    // "Links,\nVon oben", although the sentence goes on.
    expectCommands("de",
                   {
                       {"Punkt, then der", "Befund unauffällig Punkt neue Zeile der Patient ist wach",
                        "Befund unauffällig.\nDer Patient ist wach"},
                       {"Komma, then von", "links Komma neue Zeile von oben", "Links,\nVon oben"},
                       {"no punctuation command", "die neue Zeile der Tabelle", "Die neue Zeile der Tabelle"},
                   });
    // "a capo del" also means being in charge of something, as in the last row, so only the
    // punctuation command before it tells the two readings apart.
    expectCommands(
        "it",
        {
            {"punto, then del", "esame normale punto a capo del resto nulla", "Esame normale.\nDel resto nulla"},
            {"virgola, then di", "stabile virgola a capo di notte tosse", "Stabile,\nDi notte tosse"},
            {"no punctuation command", "il medico a capo del reparto", "Il medico a capo del reparto"},
        });
    // The same pair of cases for "nueva línea de": a break after "punto" or "coma", prose after
    // the article "una".
    expectCommands(
        "es",
        {
            {"punto, then de", "sin cambios punto nueva línea de momento nada", "Sin cambios.\nDe momento nada"},
            {"coma, then del", "estable coma nueva línea del resto nada", "Estable,\nDel resto nada"},
            {"no punctuation command", "una nueva línea de tratamiento", "Una nueva línea de tratamiento"},
        });
}

// Before "de", "di", "del" the colon words are a count, as the full-stop word is a noun there.
TEST(SpokenCommandGuards, ColonWordsBeforeDeAreACount)
{
    // A following "de" or "d'" is enough for a count. "des", "du" and "de la" can also open the
    // text after a colon, so there the word before decides: "les", "par" or "aux" makes it a
    // count. In the last row the "de" follows the line command, not the colon words, so both
    // commands fire and give "Conclusion:\nDe plus".
    expectCommands(
        "fr",
        {
            {"points of compression", "deux points de compression", "Deux points de compression"},
            {"stitches", "mise en place de deux points de suture", "Mise en place de deux points de suture"},
            {"d'", "deux points d'entrée", "Deux points d'entrée"},
            {"des, after a determiner", "les deux points des cicatrices", "Les deux points des cicatrices"},
            {"du, after a preposition", "suture par deux points du côté droit", "Suture par deux points du côté droit"},
            {"de la, after a determiner", "aux deux points de la cicatrice", "Aux deux points de la cicatrice"},
            {"still the colon", "conclusion deux points normal", "Conclusion: normal"},
            {"colon before a line break", "conclusion deux points à la ligne de plus", "Conclusion:\nDe plus"},
        });
    // The last row has no "di" or "del" after the colon words, and guards against a rule that
    // would keep every "due punti" as a count.
    expectCommands("it",
                   {
                       {"stitches", "due punti di sutura", "Due punti di sutura"},
                       {"del", "i due punti del tracciato", "I due punti del tracciato"},
                       {"still the colon", "conclusione due punti normale", "Conclusione: normale"},
                   });
    // As in Italian, both "de" and the contracted "del" mark the count, and without them "dos
    // puntos" is the colon.
    expectCommands("es",
                   {
                       {"stitches", "dos puntos de sutura", "Dos puntos de sutura"},
                       {"del", "los dos puntos del trayecto", "Los dos puntos del trayecto"},
                       {"still the colon", "conclusión dos puntos normal", "Conclusión: normal"},
                   });
}

// Right after a preposition or a determiner the colon words are a count, whatever follows them.
TEST(SpokenCommandGuards, FrenchColonWordsAfterAPrepositionOrADeterminerAreACount)
{
    // The word directly before decides, not one further back: "de la peau deux points" still gives
    // a colon because "peau" stands between. A comma already written before the command is
    // replaced along with it, so "peau, deux points rien" becomes "peau: rien" and not "peau,:
    // rien".
    expectCommands(
        "fr",
        {
            {"de, then en", "un gain de deux points en six mois", "Un gain de deux points en six mois"},
            {"avec, then an adjective", "avec deux points rouges sur la peau", "Avec deux points rouges sur la peau"},
            {"de, at the end", "le score a baissé de deux points", "Le score a baissé de deux points"},
            {"sur, then a number", "sur deux points trois sont acquis", "Sur deux points trois sont acquis"},
            {"les, then a verb", "les deux points restent douloureux", "Les deux points restent douloureux"},
            {"a comma before: still the colon", "examen de la peau, deux points rien", "Examen de la peau: rien"},
            {"a noun before: still the colon", "examen de la peau deux points rien", "Examen de la peau: rien"},
        });
}

// An article after the colon words begins what is dictated after the colon.
TEST(SpokenCommandGuards, FrenchColonBeforeAnArticle)
{
    // The counterpart of the count rows with "des", "du" and "de la": here a plain noun comes
    // before the colon words, so the article belongs to the dictated text. "auscultation deux
    // points des râles" becomes a colon, while "les deux points des cicatrices" stays a count. The
    // text after the colon keeps its small letter, unlike text after a colon and a line break.
    expectCommands("fr",
                   {
                       {"des", "auscultation deux points des râles crépitants aux bases",
                        "Auscultation: des râles crépitants aux bases"},
                       {"du", "ponction deux points du liquide citrin", "Ponction: du liquide citrin"},
                       {"de la", "examen deux points de la fièvre depuis hier", "Examen: de la fièvre depuis hier"},
                       {"de l'", "traitement deux points de l'aspirine", "Traitement: de l'aspirine"},
                   });
}

// No sentence ends with a determiner or a preposition: the full-stop word after one is a noun.
TEST(SpokenCommandGuards, FullStopWordAfterADeterminerIsANoun)
{
    // The guard looks at the word before "point", whatever comes after: "le", "un", "au", "de" and
    // "ce" each keep the noun. In the last row "normal" comes before it, so it ends the sentence
    // and "suite" gets a capital. Each language's table closes with such a row, so a guard that
    // grows too wide fails too.
    expectCommands("fr",
                   {
                       {"faire le point", "on fera le point dans trois mois", "On fera le point dans trois mois"},
                       {"un point", "suture par un point séparé", "Suture par un point séparé"},
                       {"mise au point", "mise au point en cours", "Mise au point en cours"},
                       {"un point d'appui", "un point d'appui stable", "Un point d'appui stable"},
                       {"au point de ponction", "hématome au point de ponction", "Hématome au point de ponction"},
                       {"pas de point", "pas de point douloureux", "Pas de point douloureux"},
                       {"ce point", "ce point reste à revoir", "Ce point reste à revoir"},
                       {"still a full stop", "examen normal point suite", "Examen normal. Suite"},
                   });
    // "am" is a preposition and an article in one word, and must protect the noun just as "der"
    // does.
    expectCommands("de",
                   {
                       {"der Punkt", "der Punkt ist druckschmerzhaft", "Der Punkt ist druckschmerzhaft"},
                       {"am Punkt", "Schmerz am Punkt maximaler Spannung", "Schmerz am Punkt maximaler Spannung"},
                       {"still a full stop", "Befund normal Punkt weiter", "Befund normal. Weiter"},
                   });
    // "alle tre in punto" ends with the command word, the very place where a full stop is most
    // likely, yet "in" before it keeps it as a word.
    expectCommands("it",
                   {
                       {"a questo punto", "a questo punto si decide", "A questo punto si decide"},
                       {"il punto", "il punto più dolente", "Il punto più dolente"},
                       {"in punto", "alle tre in punto", "Alle tre in punto"},
                       {"still a full stop", "esame normale punto segue", "Esame normale. Segue"},
                   });
    // "cierto" is neither an article nor a preposition but protects the noun in the same way, so
    // the words that guard "punto" go beyond those two classes.
    expectCommands("es",
                   {
                       {"en punto", "a las tres en punto", "A las tres en punto"},
                       {"cierto punto", "hasta cierto punto mejor", "Hasta cierto punto mejor"},
                       {"el punto", "el punto doloroso", "El punto doloroso"},
                       {"still a full stop", "sin cambios punto sigue", "Sin cambios. Sigue"},
                   });
}

// The organ named by its side, its owner or what is found in it is not the colon command.
TEST(SpokenCommandGuards, EnglishColonAsAnOrgan)
{
    // Either neighbour can show that the organ is meant: the word before, as in "right colon" and
    // "her colon", or the word after, as in "colon polyps" and "colon and". In "findings colon
    // normal" neither does, so the word becomes the mark and loses the space before it.
    expectCommands(
        "en",
        {
            {"polyps", "colon polyps were removed", "Colon polyps were removed"},
            {"cancer", "colon cancer screening", "Colon cancer screening"},
            {"side", "right colon mass", "Right colon mass"},
            {"possessive", "biopsies of her colon mucosa", "Biopsies of her colon mucosa"},
            {"and", "colon and rectum unremarkable", "Colon and rectum unremarkable"},
            {"still the colon", "findings colon normal", "Findings: normal"},
            {"still the colon before a sentence", "impression colon no acute disease", "Impression: no acute disease"},
        });
}

// A command word that is one part of a hyphenated word is prose.
TEST(SpokenCommandGuards, CommandWordInAHyphenatedCompound)
{
    // A hyphen counts as a word boundary for a regular expression, so matching whole words is not
    // enough here. The rows cover a hyphen before the command word, as in "Erb-Punkt", and after
    // it, as in "Punkt-Skala". With a space instead, "Befund Punkt" is still a full stop.
    expectCommands("de",
                   {
                       {"Erb-Punkt", "Herzgeräusch über Erb-Punkt", "Herzgeräusch über Erb-Punkt"},
                       {"McBurney-Punkt", "Druckschmerz McBurney-Punkt positiv", "Druckschmerz McBurney-Punkt positiv"},
                       {"first part", "Punkt-Skala erhoben", "Punkt-Skala erhoben"},
                       {"still a full stop", "Befund Punkt", "Befund."},
                   });
    // Without the guard, "rond-point" would be cut in two and the following "mouillé" would start
    // a new sentence.
    expectCommands("fr",
                   {
                       {"rond-point", "chute à vélo rond-point mouillé", "Chute à vélo rond-point mouillé"},
                       {"still a full stop", "chute point", "Chute."},
                   });
    // "ileo-" is none of the side or owner words that protect the organ elsewhere, so here the
    // hyphen itself has to keep "colon" from becoming the mark.
    expectCommands("en",
                   {
                       {"ileo-colon", "ileo-colon anastomosis", "Ileo-colon anastomosis"},
                       {"still the colon", "plan colon rest", "Plan: rest"},
                   });
    // Here the hyphen follows the command word, so a check of the preceding character alone would
    // not be enough.
    expectCommands("it",
                   {
                       {"punto-croce", "sutura con punto-croce", "Sutura con punto-croce"},
                       {"still a full stop", "sutura punto", "Sutura."},
                   });
    // "post-coma" stands at the end of the text, with no following word that could give the noun
    // away.
    expectCommands("es",
                   {
                       {"post-coma", "vigilancia post-coma", "Vigilancia post-coma"},
                       {"still a comma", "sí coma no", "Sí, no"},
                   });
}
