/*
 * Checks the rule-based layout of French medical text stage by stage: cutting it into sentences,
 * spotting cue phrases and lists, turning raw decisions into valid ones, and rendering the result.
 * Decisions hold one entry per sentence, which continues the paragraph, breaks to a new one or
 * becomes a bullet list. Several tests are tables whose failing row is named through SCOPED_TRACE.
 * One test sends random mixes of sentences through the whole path to show that layout without
 * lists keeps every letter and digit.
 */
#include "app/layout/local_layout.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace parlavox::layout;

namespace parlavox::layout {
// GoogleTest finds this function by argument-dependent lookup, so it has to stand in the namespace
// of ParagraphDecision. Failed comparisons then print the names of the decisions.
void PrintTo(ParagraphDecision decision, std::ostream* os)
{
    *os << decisionName(decision).toStdString();
}
} // namespace parlavox::layout

namespace {

using D = ParagraphDecision;
// With these a row such as {B, C, C, B} reads as two paragraphs, the first of three sentences and
// the second of one.
constexpr auto C = D::continues;
constexpr auto B = D::breaks;
constexpr auto L = D::bullets;

QStringList sentenceTexts(const QString& text)
{
    QStringList out;
    for (const auto& s : segmentText(text)) out << s.text;
    return out;
}

LayoutDocument documentOf(const QString& text)
{
    auto segmented = segmentForLayout(text);
    // EXPECT only records that the variant holds another alternative; std::get then throws, so the
    // test cannot go on without a document.
    EXPECT_TRUE(std::holds_alternative<LayoutDocument>(segmented)) << text.toStdString();
    return std::get<LayoutDocument>(segmented);
}

// The sentences hold no cue phrase, so a break among them can only come from the length of the
// paragraph.
QString plainSentences(int count)
{
    QStringList s;
    for (int i = 0; i < count; ++i) s << QStringLiteral("Phrase numero %1 sans repere.").arg(i + 1);
    return s.join(u' ');
}

// Letters and digits only, lower-cased and without accents.
QString keyOf(const QString& text)
{
    QString key;
    for (QChar c : text.toLower()) {
        if (!c.isLetterOrNumber()) continue;
        // Canonical decomposition puts the base letter first and its accents after it, so d[0]
        // turns "é" into "e". Letters without a decomposition, such as "œ" or "ß", stay as they
        // are. "TA 12/8, été" gives "ta128ete".
        const QString d = QString(c).normalized(QString::NormalizationForm_D);
        key += d[0];
    }
    return key;
}

} // namespace

TEST(LocalLayoutTest, GuardOutcomes)
{
    // Whitespace alone counts as an empty report: the outcome is failed, with no text and no
    // paragraphs.
    const FormattingOutcome empty = layOutLocally(QStringLiteral("   \n\t "), true);
    EXPECT_EQ(empty, (FormattingOutcome{QString(), FormattingOutcomeKind::failed, 0, QStringLiteral("empty report")}));

    const QString two = QStringLiteral("Bonjour. Au revoir.");
    // Two sentences are too few to lay out, so the text comes back unchanged as one paragraph. The
    // 19 characters are the 8 of "Bonjour.", a space and the 10 of "Au revoir.".
    const FormattingOutcome few = layOutLocally(two, true);
    EXPECT_EQ(few,
              (FormattingOutcome{two, FormattingOutcomeKind::noBoundaries, 1,
                                 QStringLiteral("only 2 segment(s) in 19 characters")}));
    EXPECT_EQ(few.toString(), QStringLiteral("FormattingOutcome(FormattingOutcomeKind.noBoundaries, 1 paragraphs)"));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(few.isEmpty());
}

TEST(LocalLayoutTest, Segmentation)
{
    struct Case {
        const char* why;
        QString text;
        QStringList sentences;
    };
    // A full stop cuts only where the text around it allows: "70. 5" has digits on both sides and
    // "phrase. puis" goes on in lower case, so both stay whole, while "?!" makes one cut, not two.
    // The finer cuts keep the comma with the words before it, but a cue phrase opens the next
    // piece: "normal au total" is cut before "au".
    const Case cases[] = {
        {"no cut after an abbreviation or a single initial",
         u"Vu par le Dr. Martin. Adressé par J. Dupont. Suite simple."_qs,
         {u"Vu par le Dr. Martin."_qs, u"Adressé par J. Dupont."_qs, u"Suite simple."_qs}},
        {"decimal point, digits around a point, lower case after a point",
         u"Taille 1.75 m et poids 70. 5 kilos. Fin de phrase. puis la suite. Vraiment ?! Oui."_qs,
         {u"Taille 1.75 m et poids 70. 5 kilos."_qs, u"Fin de phrase. puis la suite."_qs, u"Vraiment ?!"_qs,
          u"Oui."_qs}},
        {"every line break cuts, blank lines make blocks",
         u"Ligne un\nLigne deux\n\n  \nLigne trois"_qs,
         {u"Ligne un"_qs, u"Ligne deux"_qs, u"Ligne trois"_qs}},
        {"few sentences: the finer boundaries cut at commas and cue phrases",
         u"Patient vu ce jour, examen clinique normal au total rien de grave"_qs,
         {u"Patient vu ce jour,"_qs, u"examen clinique normal"_qs, u"au total rien de grave"_qs}},
        {"a comma between digits does not cut",
         u"Dose 1,5 mg, puis 2 mg; enfin 3;4 repos"_qs,
         {u"Dose 1,5 mg,"_qs, u"puis 2 mg;"_qs, u"enfin 3;4 repos"_qs}},
        {"abbreviation list is folded",
         u"Voir fig. 3 du dossier. Tél. Vu. Fin."_qs,
         {u"Voir fig. 3 du dossier."_qs, u"Tél. Vu."_qs, u"Fin."_qs}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(sentenceTexts(c.text), c.sentences);
    }
}

TEST(LocalLayoutTest, SentenceOffsetsAndBlocks)
{
    const QString text = u"  Un. Deux.\n\nTrois. Quatre.  "_qs;
    const auto sentences = segmentText(text);
    ASSERT_EQ(sentences.size(), 4u);
    // The offsets index the original text, and end is exclusive: "Un." covers 2 to 5, after the
    // two leading spaces. Offsets into a trimmed copy would fail here.
    for (const auto& s : sentences) EXPECT_EQ(text.mid(s.start, s.end - s.start), s.text);
    EXPECT_EQ(sentences[0].start, 2);
    // The blank line raises the block number from 0 to 1. The first sentence of each block carries
    // startsBlock, the very first one included.
    EXPECT_EQ((std::vector<int>{sentences[0].block, sentences[1].block, sentences[2].block, sentences[3].block}),
              (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ((std::vector<bool>{sentences[0].startsBlock, sentences[1].startsBlock, sentences[2].startsBlock,
                                 sentences[3].startsBlock}),
              (std::vector<bool>{true, false, true, false}));
}

TEST(LocalLayoutTest, CuePhrases)
{
    struct Case {
        QString sentence;
        bool cue;
    };
    // A cue must open the sentence and end as a whole phrase: "Conclusion" alone counts,
    // "Conclusions" does not. Upper case makes no difference, but a tab after the word or a
    // typographic apostrophe inside the phrase keeps it from matching.
    const Case cases[] = {
        {u"Au total, rien de grave."_qs, true},
        {u"EN CONCLUSION : bilan normal."_qs, true},
        {u"À l'examen rien."_qs, true},
        {u"Antécédents: néant."_qs, true},
        {u"Conclusion"_qs, true},
        {u"Traitements prescrits."_qs, false},
        {u"A l’examen rien."_qs, false},
        {u"Traitement\tcontinu."_qs, false},
        {u"Conclusions multiples."_qs, false},
        {u"Le traitement est bon."_qs, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence.toStdString());
        EXPECT_EQ(startsWithCue(c.sentence), c.cue);
    }
}

TEST(LocalLayoutTest, BulletBlocks)
{
    const auto block = makeBulletBlock(u"Traitement : paracétamol 1 g, ibuprofène 400 mg, et repos au lit."_qs);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->intro, u"Traitement :"_qs);
    // The separating commas and the joiner "et" are dropped, while the final full stop stays with
    // the last item.
    EXPECT_EQ(block->items, (QStringList{u"paracétamol 1 g"_qs, u"ibuprofène 400 mg"_qs, u"repos au lit."_qs}));
    EXPECT_EQ(renderBulletBlock(*block), u"Traitement :\n- paracétamol 1 g\n- ibuprofène 400 mg\n- repos au lit."_qs);

    // Without a colon there is no intro; "puis" is dropped before the last item just as "et" is.
    const auto noIntro = makeBulletBlock(u"toux sèche, fièvre modérée, puis grande fatigue"_qs);
    ASSERT_TRUE(noIntro);
    EXPECT_FALSE(noIntro->intro);
    EXPECT_EQ(noIntro->items.last(), u"grande fatigue"_qs);

    // The comma in "1,5" is a decimal sign and separates nothing, which leaves the second text
    // with two items, too few for a list.
    const QString nonLists[] = {
        u"Fièvre, toux, asthénie."_qs,             // one-word items
        u"dose 1,5 mg, puis 2 mg"_qs,              // two items
        u"   "_qs,                                 // empty
        u"Bilan : sodium normal, et potassium"_qs, // "potassium" alone after the joiner
    };
    for (const auto& text : nonLists) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(makeBulletBlock(text));
    }
}

TEST(LocalLayoutTest, Normalisation)
{
    const LayoutDocument twoBlocks = documentOf(
        u"Un deux. Trois quatre. Cinq six.\n\nSept huit. Neuf dix. Onze douze."_qs);
    const LayoutDocument cues = documentOf(
        u"Motif de consultation douleur. Elle a mal. Au total simple. Je propose du repos. Il revient. Fin de visite."_qs);
    const LayoutDocument twelve = documentOf(plainSentences(12));
    struct Case {
        const char* why;
        const LayoutDocument* document;
        PartialDecisions given;
        Decisions expected;
    };
    // In the second row the list at 0 becomes a break because the first sentence has to open a
    // paragraph, and the one at 2 continues because "Au total simple." has no items. That leaves
    // one paragraph of six, which is split at 3. In the fourth row sentence 2 would stand alone
    // between two breaks, so the break at 3 is removed and the paragraphs hold two and four
    // sentences.
    const Case cases[] = {
        {"absent and missing entries continue, first breaks", &cues, {std::nullopt, B}, {B, B, C, C, C, C}},
        {"a list that is no list continues; six sentences split near a cue", &cues, {L, C, L}, {B, C, C, B, C, C}},
        {"a block start breaks whatever the decision", &twoBlocks, {B, C, C, C, C, C}, {B, C, C, B, C, C}},
        {"a lone sentence joins the paragraph after it", &cues, {B, C, B, B, C, C}, {B, C, B, C, C, C}},
        {"lone first and last paragraphs stay alone", &cues, {B, B, C, C, C, B}, {B, B, C, C, C, B}},
        {"twelve plain sentences: three paragraphs of four", &twelve, {}, {B, C, C, C, B, C, C, C, B, C, C, C}},
        {"extra decisions are ignored", &cues, {B, C, B, C, C, C, B, B}, {B, C, B, C, C, C}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The result has one entry per counted sentence, however many decisions were given.
        EXPECT_EQ(normaliseDecisions(c.given, static_cast<int>(c.document->sentences.size()), *c.document), c.expected);
    }
    // A count of zero gives an empty result even though a decision is passed.
    EXPECT_TRUE(normaliseDecisions({B}, 0, cues).empty());
}

TEST(LocalLayoutTest, LongParagraphBreakMovesToNearCue)
{
    // Sentence 5 (0-based) starts with a cue: the computed break at 4 moves there (4 − 0 has no
    // cue, 4 + 1 has one).
    QStringList s;
    for (int i = 0; i < 12; ++i) s << QStringLiteral("Phrase simple numero %1.").arg(i + 1);
    s[5] = QStringLiteral("Pour rappel la phrase six.");
    const LayoutDocument document = documentOf(s.join(u' '));
    // The seven sentences from 5 to 11 are too many for one paragraph and get a break at 9,
    // leaving four and three. The first five stay together.
    const Decisions decisions = decideLocally(document, false);
    // The cue at 5 breaks already; the paragraphs are [0,5) and [5,12): the second is split.
    EXPECT_EQ(decisions, (Decisions{B, C, C, C, C, B, C, C, C, B, C, C}));
}

TEST(LocalLayoutTest, LocalLayoutRendering)
{
    struct Case {
        const char* why;
        QString text;
        bool allowBullets;
        QString expected;
        int paragraphs;
    };
    const QString list = u"Traitement : paracétamol 1 g, ibuprofène 400 mg, et repos au lit."_qs;
    // A sentence that continues after a list goes on its last line, so list and follow-up count as
    // one paragraph: the second row gives 2, not 3. In the last row the single line break becomes
    // a space, while the blank line still separates paragraphs.
    const Case cases[] = {
        {"three sentences without a cue: one paragraph", u"Un deux. Trois quatre. Cinq six."_qs, true,
         u"Un deux. Trois quatre. Cinq six."_qs, 1},
        {"a list after the first sentence, then text on its last line",
         u"Patient vu ce jour. Il va bien. "_qs + list + u" Revoir dans un mois."_qs, true,
         u"Patient vu ce jour. Il va bien.\n\nTraitement :\n- paracétamol 1 g\n- ibuprofène 400 mg\n- repos au lit. Revoir dans un mois."_qs,
         2},
        {"lists not allowed: the cue only breaks",
         u"Patient vu ce jour. Il va bien. "_qs + list + u" Revoir dans un mois."_qs, false,
         u"Patient vu ce jour. Il va bien.\n\n"_qs + list + u" Revoir dans un mois."_qs, 2},
        {"the first sentence is never a list", list + u" Il va bien. Revoir dans un mois."_qs, true,
         list + u" Il va bien. Revoir dans un mois."_qs, 1},
        {"blank lines always open a paragraph", u"Un deux.\n\nTrois quatre.\nCinq six."_qs, true,
         u"Un deux.\n\nTrois quatre. Cinq six."_qs, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const FormattingOutcome outcome = layOutLocally(c.text, c.allowBullets);
        EXPECT_EQ(outcome.kind, FormattingOutcomeKind::local);
        EXPECT_EQ(outcome.text, c.expected);
        EXPECT_EQ(outcome.paragraphCount, c.paragraphs);
        // A reason would explain why no normal layout was made, so a local layout that succeeds
        // has none.
        EXPECT_FALSE(outcome.reason);
    }
}

TEST(LocalLayoutTest, LayoutWithoutBulletsKeepsTheTextKey)
{
    // The pieces mix what could upset the cuts or the comparison: abbreviations, decimals, a list,
    // cue phrases, accents, ligatures and both kinds of line break.
    const QStringList pool = {
        u"Motif de consultation : douleur thoracique."_qs,
        u"Antécédents, néant."_qs,
        u"À l'examen clinique, TA 12/8."_qs,
        u"Pouls 72, SpO2 98 %."_qs,
        u"Au total, bilan rassurant."_qs,
        u"Je propose un ECG de contrôle."_qs,
        u"Vu par le Dr. Martin!"_qs,
        u"Rendez-vous dans 1.5 mois ?"_qs,
        u"Traitement : aspirine 75 mg, statine 20 mg, et régime pauvre en sel."_qs,
        u"\n\n"_qs,
        u"\n"_qs,
        u"douleur œdème cœur, Straße ; fin"_qs,
    };
    // The fixed seed gives the same 200 texts on every run, so a failure can be repeated.
    QRandomGenerator random(20260829);
    for (int round = 0; round < 200; ++round) {
        QString text;
        // The upper bound is exclusive: a text has 1 to 39 pieces.
        const int n = random.bounded(1, 40);
        for (int i = 0; i < n; ++i) text += pool[random.bounded(pool.size())] + u' ';
        SCOPED_TRACE(text.toStdString());
        const FormattingOutcome outcome = layOutLocally(text, false);
        // This holds for every kind of outcome. A text made of line breaks alone fails with an
        // empty result, and both keys are then empty.
        EXPECT_EQ(keyOf(outcome.text), keyOf(text));
        if (outcome.kind == FormattingOutcomeKind::local) {
            EXPECT_TRUE(verifyLayoutKeepsText(text, outcome.text, false));
        }
        const FormattingOutcome withLists = layOutLocally(text, true);
        if (withLists.kind == FormattingOutcomeKind::local) {
            // Lists drop joiners such as "et", so the keys are not compared here. No piece of the
            // pool contains the list marker, so finding it in the result means that a list was
            // made.
            EXPECT_TRUE(verifyLayoutKeepsText(text, withLists.text, withLists.text.contains(u"\n- "_qs)));
        }
    }
}

TEST(LocalLayoutTest, Verification)
{
    const QString source = u"Patient vu ce jour, il va bien. Examen normal. Au total, rien. Je revois dans un mois."_qs;
    struct Case {
        const char* why;
        QString laidOut;
        bool hasBullets;
        bool passes;
    };
    // Without lists a single lost comma fails the check. With lists the punctuation between items
    // may go, as in "Au total, rien." split over two lines, but losing the last sentence still
    // fails.
    const Case cases[] = {
        {"regrouped into paragraphs",
         u"Patient vu ce jour, il va bien. Examen normal.\n\nAu total, rien. Je revois dans un mois."_qs, false, true},
        {"a comma lost", u"Patient vu ce jour il va bien. Examen normal.\n\nAu total, rien. Je revois dans un mois."_qs,
         false, false},
        {"empty", u"  \n"_qs, false, false},
        {"words rewritten",
         u"Le malade va bien. Examen correct.\n\nAu final, rien du tout. Je le revois dans quatre semaines."_qs, false,
         false},
        {"a list that kept the words",
         u"Patient vu ce jour, il va bien. Examen normal.\n- Au total\n- rien\n- Je revois dans un mois"_qs, true,
         true},
        {"a list that lost words", u"Patient vu ce jour.\n- Examen normal\n- rien"_qs, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(verifyLayoutKeepsText(source, c.laidOut, c.hasBullets), c.passes);
    }
    // The check only logs: the outcome is returned unchanged.
    const LayoutDocument document = documentOf(source);
    // The outcome built without the check serves as the reference for the one built with it.
    const FormattingOutcome outcome = buildVerifiedOutcome(document, {B, C, C, C}, FormattingOutcomeKind::model,
                                                           std::nullopt);
    EXPECT_EQ(outcome, buildOutcome(document, {B, C, C, C}, FormattingOutcomeKind::model, std::nullopt));
}
