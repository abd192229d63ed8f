/*
 * Checks how doubtful dictated words are replaced by lexicon terms, from single rules up to the
 * real word lists of five languages. Compact "word:probability" strings become segments and
 * transcripts whose tokens spell their text, and these go through the correction together with an
 * index, an encoder and a stemmer. The rule tests use a tiny index with a consonant key, so their
 * outcomes can be worked out by hand. Other tests run the asynchronous corrector, which gets its
 * index from a cache by language. Between them the checks cover the rewritten text, the list of
 * corrections and the log line.
 */
#include "app/text/lexicon_corrector.h"
#include "app/text/lexicon_stemmer.h"
#include "app/text/phonetic_encoder.h"
#include "app/core/text_folding.h"
#include "app/text/vocabulary_correction.h"

#include "support/log_capture.h"
#include "support/async.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace parlavox::text;
using parlavox::core::foldLower;
using parlavox::core::LexiconCorrection;

namespace {

// A segment from "word:probability" items separated by spaces (0.9 when no probability is
// given); every token is the word with a leading space, as the engine writes them.
TranscriptSegment segment(const QString& dictation)
{
    TranscriptSegment result;
    for (const QString& item : dictation.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype colon = item.lastIndexOf(u':');
        // A colon separates a probability only when something stands before it and a digit
        // follows; otherwise the whole item is the word and gets 0.9, which is above the
        // correction threshold.
        const bool scored = colon > 0 && item.mid(colon + 1).front().isDigit();
        const QString word = scored ? item.left(colon) : item;
        result.tokens.append({u' ' + word, scored ? item.mid(colon + 1).toDouble() : 0.9});
        // The text grows from the same pieces as the tokens, because scoredWords() gives nothing
        // for a segment whose tokens do not spell its text.
        result.text += u' ' + word;
    }
    return result;
}

// Each string becomes one segment, and an empty string gives a segment with no text and no tokens.
// The full text comes from joinSegmentTexts(), so a transcript rebuilt after a correction can be
// compared with plain expected strings.
TranscriptionResult transcript(std::initializer_list<QString> dictations)
{
    TranscriptionResult result;
    for (const QString& dictation : dictations) result.segments.append(segment(dictation));
    result.text = joinSegmentTexts(result.segments);
    return result;
}

// Consonants only, without h and one final s: easy to reason about in the rule table.
QString consonantKey(const QString& word)
{
    // "allux" and "hallux" both give "llx", and "Hallux valgus" gives "llxvlg" because the space
    // is no letter and the last s is dropped. Words with equal keys are the candidates for each
    // other; edit distance then decides between them.
    QString key;
    for (const QChar c : foldLower(word)) {
        if (c.isLetter() && !QStringLiteral("aeiouyh").contains(c)) key += c;
    }
    // Dropping the s gives a plural the key of its singular: "dimons" and "dimon" both become
    // "dmn". The stem rule can then be tested on a pair that the key alone would match.
    if (key.endsWith(u's')) key.chop(1);
    return key;
}

const PhoneticEncoder& fixtureEncoder()
{
    // Built once and shared, so the index and every lookup use the same key function. Keys from
    // two different encoders could not be compared.
    static const PhoneticEncoder encoder(QStringLiteral("xx"), &consonantKey);
    return encoder;
}

const LexiconIndex& fixtureIndex()
{
    // The first list holds the common words, the second the medical terms. The order of the terms
    // matters to the tie cases: kimen, kamen and kimon share the key "kmn", and kimon must come
    // after the other two so that a closer candidate is met once a tie already exists. "Bimin" is
    // capitalised to show that common words match without regard to case.
    static const LexiconIndex index = buildLexiconIndex(fixtureEncoder(), QStringList{u"avec"_qs, u"Bimin"_qs},
                                                        QStringList{u"hallux"_qs, u"Hallux valgus"_qs, u"bamen"_qs,
                                                                    u"bomen"_qs, u"kimen"_qs, u"kamen"_qs, u"kimon"_qs,
                                                                    u"dimen"_qs, u"dimon"_qs, u"ferrum"_qs});
    return index;
}

LexiconCorrectionResult correctFixture(const TranscriptionResult& input)
{
    // The French stemmer goes with the made-up encoder because the stem cases need a plural s to
    // be removed.
    return correctWithIndex(input, fixtureIndex(), fixtureEncoder(), stemmerFor(u"fr"));
}

} // namespace

TEST(LexiconCorrectorTest, KeepCase)
{
    // The first argument is the spoken word, the second the term. A word all in capitals raises
    // the whole term, and a capital only at the start raises just the first letter. A small first
    // letter leaves the term as the lexicon writes it, so "Hallux valgus" keeps its own capital.
    EXPECT_EQ(keepCase(u"ALLUX", u"hallux"_qs), u"HALLUX");
    EXPECT_EQ(keepCase(u"Allux", u"hallux"_qs), u"Hallux");
    EXPECT_EQ(keepCase(u"allux", u"Hallux valgus"_qs), u"Hallux valgus");
    EXPECT_EQ(keepCase(u"É", u"ecg"_qs), u"Ecg"); // one capital: first letter only
    EXPECT_EQ(keepCase(u"éCG", u"ecg"_qs), u"ecg");
}

TEST(LexiconCorrectorTest, FixtureRules)
{
    struct Case {
        const char* why;
        QString input;  // one segment
        QString output; // the segment's text afterwards, trimmed
    };
    // The limits are tested on both sides: 0.59 is corrected and 0.6 is not, "allux" with five
    // letters is long enough and "alux" with four is not. In a run, one doubtful word is enough,
    // as "valgus" at 0.9 shows. "bimon" is two edits from both bamen and bomen, hence a tie.
    // "kumon" is two edits from kimen and kamen but one from kimon, which wins. "fourroum" shares
    // the key "frrm" with ferrum, yet is three edits away. The no-break space survives the split
    // in segment(), so both words arrive in one token.
    const Case cases[] = {
        {"low confidence word replaced", u"le allux:0.4 droit"_qs, u"le hallux droit"_qs},
        {"just below the threshold", u"le allux:0.59 droit"_qs, u"le hallux droit"_qs},
        {"threshold itself is confident", u"le allux:0.6 droit"_qs, u"le allux droit"_qs},
        {"four letters are too short", u"le alux:0.1 droit"_qs, u"le alux droit"_qs},
        {"a digit protects the span", u"le allux2:0.1 droit"_qs, u"le allux2 droit"_qs},
        {"a known term is left", u"le Hallux:0.1 droit"_qs, u"le Hallux droit"_qs},
        {"capital after the start is a name", u"le Allux:0.1 droit"_qs, u"le Allux droit"_qs},
        {"the leading space protects the first word too", u"Allux:0.1 droit"_qs, u"Allux droit"_qs},
        {"a common word is never replaced", u"le bimin:0.1"_qs, u"le bimin"_qs},
        {"longest run first", u"un allux:0.3 valgus:0.9 opéré"_qs, u"un Hallux valgus opéré"_qs},
        {"a comma breaks the run", u"un allux:0.3 ,valgus:0.3 opéré"_qs, u"un hallux ,valgus opéré"_qs},
        {"a common word anywhere blocks the run", u"allux:0.3 avec:0.3"_qs, u"hallux avec"_qs},
        {"a tie gives nothing", u"le bimon:0.2"_qs, u"le bimon"_qs},
        {"a closer later candidate clears the tie", u"le kumon:0.2"_qs, u"le kimon"_qs},
        {"same stems stop the window", u"les dimons:0.2"_qs, u"les dimons"_qs},
        {"stems split at any whitespace", u"un hallux\u00a0valgus:0.3"_qs, u"un hallux\u00a0valgus"_qs},
        {"beyond the distance bound", u"le fourroum:0.2"_qs, u"le fourroum"_qs},
        {"several corrections in one segment", u"allux:0.2 et kumon:0.3"_qs, u"hallux et kimon"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const LexiconCorrectionResult result = correctFixture(transcript({c.input}));
        // This has to be an ASSERT, since first() below must not run on an empty list.
        ASSERT_EQ(result.result.segments.size(), 1);
        EXPECT_EQ(result.result.segments.first().text.trimmed(), c.output);
        // With a single segment the transcript text equals the trimmed segment text, so one
        // expected string serves both checks.
        EXPECT_EQ(result.result.text, c.output);
        QString spoken = c.input;
        // Without the probabilities the input is the text as spoken. Corrections must be reported
        // exactly when the output differs from it, so a silent change fails as well as a reported
        // change that did nothing. This needs single spaces between the words of each input.
        spoken.remove(QRegularExpression(u":[0-9.]+"_qs));
        EXPECT_EQ(result.corrections.isEmpty(), spoken == c.output);
    }
}

TEST(LexiconCorrectorTest, CaseAtTheStartOfTheSegmentText)
{
    struct Case {
        QString text;
        QString output;
    };
    const Case cases[] = {
        {u"Allux est"_qs, u"Hallux est"_qs}, {u"ALLUX est"_qs, u"HALLUX est"_qs}, {u"allux est"_qs, u"hallux est"_qs}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TranscriptionResult input;
        // Built by hand because segment() puts a space before every word, and then no word starts
        // at offset 0. Here the first token is the five letters of the word and the second is the
        // rest, so the word begins the text and its capital no longer marks it as a name.
        input.segments.append(TranscriptSegment{{}, {}, c.text, {{c.text.left(5), 0.3}, {c.text.mid(5), 0.9}}});
        const LexiconCorrectionResult result = correctFixture(input);
        EXPECT_EQ(result.result.text, c.output);
        ASSERT_EQ(result.corrections.size(), 1);
        // The record holds the replacement after its case was adapted, "HALLUX" for "ALLUX", not
        // the form in the lexicon. The six characters taken from the output are the length of
        // "hallux".
        EXPECT_EQ(result.corrections.first(), (LexiconCorrection{c.text.left(5), c.output.left(6), 0.3}));
    }
}

TEST(LexiconCorrectorTest, RealFrenchEncoderExamples)
{
    // The common word list is empty, so an unchanged word here is not explained by that rule. The
    // French encoder drops the h and the final x: "hallux" and "allux" both have the key "alu".
    const LexiconIndex index = buildLexiconIndex(*phoneticEncoderFor(u"fr"), {},
                                                 QStringList{u"hallux"_qs, u"artère"_qs});
    auto run = [&](const QString& dictation) {
        return correctWithIndex(transcript({dictation}), index, *phoneticEncoderFor(u"fr"), stemmerFor(u"fr"))
            .result.text;
    };
    EXPECT_EQ(run(u"un allux:0.4 douloureux"_qs), u"un hallux douloureux");
    // Both "artères" and "artère" have the stem "arter", so a correct plural is not turned into
    // the singular of the lexicon.
    EXPECT_EQ(run(u"les artères:0.2 coronaires"_qs), u"les artères coronaires"); // same stems
}

TEST(LexiconCorrectorTest, CapLeavesTheWholeTranscriptAlone)
{
    auto words = [](int total, int wrong) {
        QStringList items;
        // The wrong words come first and the rest are "mot" at the default 0.9, so the number of
        // possible corrections is exactly the second argument.
        for (int i = 0; i < total; ++i) items << (i < wrong ? u"allux:0.2"_qs : u"mot"_qs);
        return items.join(u' ');
    };
    struct Case {
        int total;
        int wrong;
        bool applied;
    };
    // The rows stand on both sides of the limit: with 20 words three corrections pass and four do
    // not, with 40 words four pass and five do not. That fits the larger of three and a tenth of
    // the words. The row with five words shows that a short transcript may still have three.
    for (const Case c :
         {Case{20, 3, true}, Case{20, 4, false}, Case{40, 4, true}, Case{40, 5, false}, Case{5, 3, true}}) {
        SCOPED_TRACE(std::to_string(c.total) + " words, " + std::to_string(c.wrong) + " wrong");
        // The words are spread over two segments, the cap counts them all.
        const QString all = words(c.total, c.wrong);
        // The cut falls on the first space from the middle on, and that space is left out of both
        // halves. With 5 words and 3 wrong the string has 37 characters, so the search starts at
        // 18 and finds the space at 19: two words go to the first segment, three to the second.
        const qsizetype middle = all.indexOf(u' ', all.size() / 2);
        const TranscriptionResult input = transcript({all.left(middle), all.mid(middle + 1)});
        const LexiconCorrectionResult result = correctFixture(input);
        EXPECT_EQ(result.corrections.size(), c.applied ? c.wrong : 0);
        // Past the cap it is all or nothing: the result must equal the input as a whole, not just
        // lack some of the corrections.
        EXPECT_EQ(result.result == input, !c.applied);
    }
}

TEST(LexiconCorrectorTest, TokensDecideConfidenceAndMustSpellTheText)
{
    // A word over two tokens takes the lower probability.
    TranscriptionResult split;
    // "allux" takes letters from both tokens. Its lower value, 0.3, is under the threshold, while
    // the 0.9 of the first token alone would leave the word as it is.
    split.segments.append(TranscriptSegment{{}, {}, u" le allux"_qs, {{u" le al"_qs, 0.9}, {u"lux"_qs, 0.3}}});
    EXPECT_EQ(correctFixture(split).result.text, u"le hallux");

    // Tokens that do not spell the segment text: nothing is scored.
    TranscriptionResult misaligned;
    // The tokens join to " le alux", one l short of the text, so no probability can be tied to a
    // position in it.
    misaligned.segments.append(TranscriptSegment{{}, {}, u" le allux"_qs, {{u" le"_qs, 0.9}, {u" alux"_qs, 0.1}}});
    EXPECT_TRUE(scoredWords(misaligned.segments.first()).isEmpty());
    EXPECT_TRUE(correctFixture(misaligned).corrections.isEmpty());

    // Surrounding whitespace may differ: offsets follow the segment text.
    const TranscriptSegment shifted{{}, {}, u"   le allux "_qs, {{u" le"_qs, 0.9}, {u" allux"_qs, 0.2}}};
    const QList<ScoredWord> words = scoredWords(shifted);
    ASSERT_EQ(words.size(), 2);
    // In the segment text three spaces, "le" and one space come before the word, so it runs from 6
    // up to but not including 11. Offsets counted in the joined tokens would be 4 and 9, and a
    // replacement there would cut into the wrong letters.
    EXPECT_EQ(words.at(1), (ScoredWord{u"allux"_qs, 6, 11, 0.2}));
    TranscriptionResult shiftedResult;
    shiftedResult.segments.append(shifted);
    // Only the word itself is exchanged; the outer spaces of the segment stay as they were.
    EXPECT_EQ(correctFixture(shiftedResult).result.segments.first().text, u"   le hallux ");

    // Hyphenated words are one word; punctuation is not a word.
    const QList<ScoredWord> hyphen = scoredWords(segment(u"gauche-droite:0.5 ,"_qs));
    ASSERT_EQ(hyphen.size(), 1);
    EXPECT_EQ(hyphen.first().text, u"gauche-droite");

    // A segment without tokens is never touched.
    TranscriptionResult bare;
    bare.segments.append(TranscriptSegment{{}, {}, u" allux"_qs, {}});
    EXPECT_TRUE(correctFixture(bare).corrections.isEmpty());
}

TEST(LexiconCorrectorTest, RebuildsSegmentsAndText)
{
    // The empty segment must stay in the list, so that segments keep their positions, but it must
    // not add a second space to the joined text.
    TranscriptionResult input = transcript({u"premier allux:0.2"_qs, u""_qs, u"rien ici"_qs, u"puis kumon:0.4"_qs});
    input.segments[0].start = std::chrono::microseconds(10);
    input.segments[0].end = std::chrono::microseconds(20);
    // This differs from the joined segments on purpose: it shows whether the transcript text was
    // rebuilt, as here, or kept, as in the last check of this test.
    input.text = u"engine text"_qs;
    const LexiconCorrectionResult result = correctFixture(input);
    EXPECT_EQ(result.result.text, u"premier hallux rien ici puis kimon");
    ASSERT_EQ(result.result.segments.size(), 4);
    EXPECT_EQ(result.result.segments[0].start, std::chrono::microseconds(10));
    // The tokens stay those of the engine even in a corrected segment. They still spell "allux"
    // while the text says "hallux", so they no longer match the text.
    EXPECT_EQ(result.result.segments[0].tokens, input.segments[0].tokens);
    EXPECT_EQ(result.result.segments[2], input.segments[2]);
    EXPECT_EQ(result.corrections,
              (QList<LexiconCorrection>{{u"allux"_qs, u"hallux"_qs, 0.2}, {u"kumon"_qs, u"kimon"_qs, 0.4}}));

    // Nothing applied: the engine's own text stays.
    const TranscriptionResult clean = transcript({u"rien ici"_qs});
    TranscriptionResult withText = clean;
    withText.text = u"engine text"_qs;
    EXPECT_EQ(correctFixture(withText).result, withText);
}

TEST(LexiconCorrectorTest, VocabularyStepLogsCountsNotWords)
{
    class Source final : public LexiconSource {
    public:
        // The first list holds the medical terms, the second the common words. The language is
        // ignored because the test asks for French only.
        Lexicon load(const QString&) const override { return {{u"bradycardie"_qs}, {u"une"_qs}}; }
    };
    LexiconCorrector corrector(std::make_shared<LexiconCache>(LexiconCache::Sources{std::make_shared<Source>()}));
    const TranscriptionResult input = transcript({u"une bradicardie:0.3 sinusale"_qs});

    {
        // The inner scope ends this capture before the next one starts, so the lines of the two
        // runs cannot mix. With the step switched off the transcript passes through and nothing is
        // logged.
        parlavox::testing::LogCapture log;
        const LexiconCorrectionResult off = parlavox::testing::await(
            correctVocabulary(corrector, input, u"fr"_qs, false));
        EXPECT_EQ(off.result, input);
        EXPECT_TRUE(off.corrections.isEmpty());
        EXPECT_TRUE(log.lines().isEmpty());
    }
    parlavox::testing::LogCapture log;
    const LexiconCorrectionResult on = parlavox::testing::await(correctVocabulary(corrector, input, u"fr"_qs, true));
    EXPECT_EQ(on.result.text, u"une bradycardie sinusale");
    ASSERT_EQ(on.corrections.size(), 1);
    EXPECT_TRUE(log.contains(u"Vocabulary: 1 correction applied (confidence 0.30)."_qs));
    // The log may carry counts and confidences but no dictated content. "bradi" would reveal the
    // spoken word and "brady" its replacement, so both are searched for, in any case.
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(u"bradi"_qs, Qt::CaseInsensitive)) << line.toStdString();
        EXPECT_FALSE(line.contains(u"brady"_qs, Qt::CaseInsensitive)) << line.toStdString();
    }
    // Confidences are written with two decimals, so 0.4149 becomes 0.41, and the noun turns plural
    // from two corrections on. Without corrections the line is empty.
    EXPECT_EQ(vocabularyLogLine({{u"a"_qs, u"b"_qs, 0.4149}, {u"c"_qs, u"d"_qs, 0.5}}),
              u"Vocabulary: 2 corrections applied (confidence 0.41, 0.50).");
    EXPECT_TRUE(vocabularyLogLine({}).isEmpty());
}

TEST(LexiconCorrectorTest, LanguagesWithoutLexiconAreLeftAlone)
{
    LexiconCorrector corrector(std::make_shared<LexiconCache>());
    const TranscriptionResult input = transcript({u"une bradicardie:0.3"_qs});
    // The same word is corrected when the language is French, so an unchanged result here comes
    // from the language. An empty language and "auto" must be handled like one that has no
    // lexicon, not fail.
    for (const QString& language : {u"pt"_qs, u""_qs, u"auto"_qs}) {
        const LexiconCorrectionResult result = parlavox::testing::await(corrector.correct(input, language));
        EXPECT_EQ(result.result, input);
        EXPECT_TRUE(result.corrections.isEmpty());
    }
}

TEST(LexiconCorrectorTest, RealListsOfEachLanguage)
{
    struct Case {
        const char* language;
        QString dictated; // "word:probability" as in the fixture table
        QString expected;
    };
    // Rows with one or two low values expect a term to be repaired. Rows where every word has 0.3
    // are ordinary sentences that must come through unchanged, which guards against too eager
    // matching once confidence no longer protects a word. Italian and Spanish mirror each other:
    // "amoxicilina" is wrong in the first and right in the second, so a mix-up of the lists would
    // show.
    const Case cases[] = {
        {"fr", u"une bradicardie:0.3 sinusale"_qs, u"une bradycardie sinusale"_qs},
        {"fr", u"opéré d'un allux:0.3 valgus:0.3 droit"_qs, u"opéré d'un Hallux valgus droit"_qs},
        {"fr", u"traitement par amoxiciline:0.3 pendant huit jours"_qs,
         u"traitement par amoxicilline pendant huit jours"_qs},
        {"fr", u"suspicion d'apendicite:0.3 aiguë"_qs, u"suspicion d'appendicite aiguë"_qs},
        {"fr", u"sous lévotyroxine:0.3 depuis deux ans"_qs, u"sous lévothyroxine depuis deux ans"_qs},
        {"fr", u"le:0.3 patient:0.3 se:0.3 plaint:0.3 de:0.3 douleurs:0.3 depuis:0.3 trois:0.3 jours:0.3"_qs,
         u"le patient se plaint de douleurs depuis trois jours"_qs},
        {"fr", u"elle:0.3 est:0.3 venue:0.3 accompagnée:0.3 de:0.3 sa:0.3 fille:0.3"_qs,
         u"elle est venue accompagnée de sa fille"_qs},
        {"fr", u"pas:0.3 de:0.3 fièvre:0.3 ni:0.3 de:0.3 frissons:0.3"_qs, u"pas de fièvre ni de frissons"_qs},
        {"en", u"sinus bradicardia:0.3 on the tracing"_qs, u"sinus bradycardia on the tracing"_qs},
        {"en", u"started on amoxicilin:0.3 yesterday"_qs, u"started on amoxicillin yesterday"_qs},
        {"en", u"history of dispnea:0.3 on exertion"_qs, u"history of dyspnea on exertion"_qs},
        {"en", u"she:0.3 came:0.3 with:0.3 her:0.3 daughter:0.3 for:0.3 the:0.3 appointment:0.3"_qs,
         u"she came with her daughter for the appointment"_qs},
        {"en", u"no:0.3 fever:0.3 or:0.3 chills:0.3 since:0.3 the:0.3 last:0.3 visit:0.3"_qs,
         u"no fever or chills since the last visit"_qs},
        // German nouns are capitalised: after the start of a segment they are left alone.
        {"de", u"Verdacht auf Apendizitis:0.3"_qs, u"Verdacht auf Apendizitis"_qs},
        {"de", u"Zustand nach Cholezistektomie:0.3"_qs, u"Zustand nach Cholezistektomie"_qs},
        {"de", u"der:0.3 Patient:0.3 klagt:0.3 seit:0.3 drei:0.3 Tagen:0.3 über:0.3 Schmerzen:0.3"_qs,
         u"der Patient klagt seit drei Tagen über Schmerzen"_qs},
        {"it", u"sospetta apendicite:0.3 acuta"_qs, u"sospetta appendicite acuta"_qs},
        {"it", u"terapia con amoxicilina:0.3 da ieri"_qs, u"terapia con amoxicillina da ieri"_qs},
        {"it", u"il:0.3 paziente:0.3 lamenta:0.3 dolore:0.3 da:0.3 tre:0.3 giorni:0.3"_qs,
         u"il paziente lamenta dolore da tre giorni"_qs},
        {"es", u"sospecha de apendicittis:0.3 aguda"_qs, u"sospecha de apendicitis aguda"_qs},
        {"es", u"tratamiento con amoxicillina:0.3 desde ayer"_qs, u"tratamiento con amoxicilina desde ayer"_qs},
        {"es", u"el:0.3 paciente:0.3 refiere:0.3 dolor:0.3 desde:0.3 hace:0.3 tres:0.3 días:0.3"_qs,
         u"el paciente refiere dolor desde hace tres días"_qs},
    };
    // One corrector serves all the rows, so its cache holds several languages side by side.
    LexiconCorrector corrector(std::make_shared<LexiconCache>());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + ": " + c.dictated.toStdString());
        const LexiconCorrectionResult result = parlavox::testing::await(
            corrector.correct(transcript({c.dictated}), QString::fromLatin1(c.language)));
        EXPECT_EQ(result.result.text, c.expected);
    }

    // At offset 0 of the segment text a German noun is corrected.
    TranscriptionResult german;
    // The token has no leading space, which puts the noun at offset 0, where a capital does not
    // protect it. The same word after "Verdacht auf" is left alone in the table above.
    german.segments.append(
        TranscriptSegment{{}, {}, u"Apendizitis bestätigt"_qs, {{u"Apendizitis"_qs, 0.3}, {u" bestätigt"_qs, 0.9}}});
    EXPECT_EQ(parlavox::testing::await(corrector.correct(german, u"de-DE"_qs)).result.text, u"Appendizitis bestätigt");
}
