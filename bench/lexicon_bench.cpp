// Lexicon correction on the real word lists.
//  - Index build per language; reference in the same run: reading and cleaning its two lists.
//  - Correcting a French transcript of 1,000 to 8,000 words (one word in five uncertain);
//    reference in the same run: only scoring its words from the tokens (BM_CorrectAgainstScoring
//    prints both per 1,000 words and their ratio).
//  - Common-list size: with the first N everyday words of assets/lexicons/<lang>.common.txt,
//    how many true corrections of tools/lexicons/measure/<lang>.txt are made ("kept", of
//    "cases") and how many ordinary sentences stay unchanged ("avoided", of "ordinary"); set
//    PARLAVOX_ORDINARY_DIR to the output of tools/ordinary_sentences.py for thousands more.
#include "app/text/lexicon_cache.h"
#include "app/text/lexicon_corrector.h"
#include "app/text/lexicon_stemmer.h"
#include "app/text/phonetic_encoder.h"
#include "app/text/text_folding.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

using namespace parlavox::text;

namespace {

// The benchmarks select a language by its position here. Their ranges 0 to 4 must grow with this
// list, and reordering it changes what each argument means.
const char* const kLanguages[] = {"fr", "en", "de", "it", "es"};

QString language(int index)
{
    return QString::fromLatin1(kLanguages[index]);
}

// A missing file ends the whole run. A final newline yields an empty last entry, which the callers
// have to skip.
QStringList fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

// Words marked with a trailing "*" get probability 0.3, the others 0.95.
TranscriptSegment segmentOf(const QString& marked, bool allUncertain)
{
    TranscriptSegment segment;
    // Each word is a copy, so removing its star leaves the input alone. With allUncertain false,
    // "la dispnée*" gives the tokens " la" at 0.95 and " dispnée" at 0.3, and the segment text "
    // la dispnée". Tokens and text carry the same leading spaces, so the tokens joined together
    // equal the text.
    for (QString word : marked.split(u' ', Qt::SkipEmptyParts)) {
        const bool uncertain = allUncertain || word.endsWith(u'*');
        if (word.endsWith(u'*')) word.chop(1);
        segment.tokens.append({u' ' + word, uncertain ? 0.3 : 0.95});
        segment.text += u' ' + word;
    }
    return segment;
}

TranscriptionResult resultOf(const TranscriptSegment& segment)
{
    TranscriptionResult result;
    result.segments = {segment};
    // Drops the space that segmentOf() puts before the first word.
    result.text = segment.text.trimmed();
    return result;
}

// The two halves test opposite things: corrections that should happen, and sentences that should
// come through unchanged.
struct Measure {
    QList<std::pair<QString, QString>> corrections; // marked input, expected text
    QStringList ordinary;
};

Measure measureSet(const QString& lang)
{
    Measure measure;
    for (const QString& line :
         fileLines(QStringLiteral(PARLAVOX_SOURCE_DIR "/tools/lexicons/measure/") + lang + u".txt"_qs)) {
        const QStringList fields = line.split(u'\t');
        // Lines are tab-separated: "C", marked input, expected text; or "O" and a sentence. A line
        // with another tag or field count is ignored, which also covers blank lines.
        if (fields.size() == 3 && fields[0] == u"C") measure.corrections.append({fields[1], fields[2]});
        if (fields.size() == 2 && fields[0] == u"O") measure.ordinary.append(fields[1]);
    }
    // More everyday sentences written by tools/ordinary_sentences.py, when given.
    const QString extra = qEnvironmentVariable("PARLAVOX_ORDINARY_DIR");
    // Once the variable is set, the directory needs a file for each language that is run, since
    // fileLines() ends the process on a missing one. These files have no tags: each non-blank line
    // is a sentence.
    if (!extra.isEmpty()) {
        for (const QString& line : fileLines(extra + u'/' + lang + u".txt"_qs)) {
            if (!line.trimmed().isEmpty()) measure.ordinary.append(line.trimmed());
        }
    }
    return measure;
}

void BM_ReadLexiconLists(benchmark::State& state)
{
    const QString lang = language(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(LexiconAssetSource().load(lang));
    state.SetLabel(lang.toStdString());
}
BENCHMARK(BM_ReadLexiconLists)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_LexiconIndexBuild(benchmark::State& state)
{
    const QString lang = language(int(state.range(0)));
    // Reading the lists is included, so the cost of building alone is roughly this time minus that
    // of BM_ReadLexiconLists for the same language.
    for (auto _ : state) benchmark::DoNotOptimize(buildLexiconIndexFor(lang, {std::make_shared<LexiconAssetSource>()}));
    // Loaded once more after timing, only to report the number of medical terms.
    const Lexicon lexicon = LexiconAssetSource().load(lang);
    state.counters["terms"] = double(lexicon.medical.size());
    state.SetLabel(lang.toStdString() + " (reading included)");
}
BENCHMARK(BM_LexiconIndexBuild)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// `count` words in segments of 20: French dictation with one word in five uncertain.
TranscriptionResult frenchDictation(int count)
{
    // The list has 39 words. As 39 and 5 share no factor, the uncertain positions shift with each
    // repetition, and every word is uncertain once in 195 words. The misspelled "dispnée", at
    // index 7, has its first uncertain turn at k = 85, in the third pass.
    const QStringList words =
        QStringLiteral(
            "le patient présente une bradicardie sinusale avec dispnée d'effort depuis trois semaines "
            "sous amlodipinne et lévotyroxine sans fièvre ni frissons la marche reste possible avec une canne "
            "examen clinique abdomen souple dépressible indolore pas d'œdème des membres inférieurs auscultation")
            .split(u' ');
    TranscriptionResult result;
    int k = 0;
    while (k < count) {
        TranscriptSegment segment;
        // k runs on across segments while w restarts, so the last segment may be shorter: 50 words
        // give segments of 20, 20 and 10. A count of 0 gives none.
        for (int w = 0; w < 20 && k < count; ++w, ++k) {
            const QString word = words.at(k % words.size());
            segment.tokens.append({u' ' + word, k % 5 == 0 ? 0.3 : 0.95});
            segment.text += u' ' + word;
        }
        result.segments.append(segment);
    }
    result.text = joinSegmentTexts(result.segments);
    return result;
}

TranscriptionResult thousandWords()
{
    return frenchDictation(1000);
}

// Shared by BM_ScoreWords1000 and BM_CorrectAgainstScoring, so both time the same reference work.
void scoreAll(const TranscriptionResult& input)
{
    for (const auto& segment : input.segments) benchmark::DoNotOptimize(scoredWords(segment));
}

void BM_ScoreWords1000(benchmark::State& state)
{
    const TranscriptionResult input = thousandWords();
    for (auto _ : state) scoreAll(input);
}
BENCHMARK(BM_ScoreWords1000)->Unit(benchmark::kMillisecond);

void BM_Correct1000Words(benchmark::State& state)
{
    // Index, input, encoder and stemmer are prepared before the loop, so only the correction
    // itself is timed.
    const LexiconIndexPtr index = buildLexiconIndexFor(u"fr"_qs, {std::make_shared<LexiconAssetSource>()});
    const TranscriptionResult input = thousandWords();
    const PhoneticEncoder& encoder = *phoneticEncoderFor(u"fr");
    const Stemmer& stemmer = stemmerFor(u"fr");
    qsizetype matches = 0;
    for (auto _ : state) {
        const auto corrected = correctWithIndex(input, *index, encoder, stemmer);
        benchmark::DoNotOptimize(corrected);
        // Taken from the last iteration, which stands for all of them because the input and index
        // do not change.
        matches = corrected.corrections.size();
    }
    state.counters["applied"] = double(matches);
}
BENCHMARK(BM_Correct1000Words)->Unit(benchmark::kMillisecond);

// The product's correction and its reference, the scoring pass over the same words, timed
// alternately in one run: "product_ms" and "reference_ms" per 1,000 words, and their ratio.
// The sizes show whether the time grows linearly with the transcript.
void BM_CorrectAgainstScoring(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const LexiconIndexPtr index = buildLexiconIndexFor(u"fr"_qs, {std::make_shared<LexiconAssetSource>()});
    const int count = int(state.range(0));
    const TranscriptionResult input = frenchDictation(count);
    const PhoneticEncoder& encoder = *phoneticEncoderFor(u"fr");
    const Stemmer& stemmer = stemmerFor(u"fr");
    Clock::duration product{};
    Clock::duration reference{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(correctWithIndex(input, *index, encoder, stemmer));
        // The middle reading ends one measurement and starts the other. Alternating the two in
        // each iteration spreads changes in machine speed over both. The benchmark's own time
        // column covers their sum, so the counters are the figures to read.
        const auto t1 = Clock::now();
        scoreAll(input);
        const auto t2 = Clock::now();
        product += t1 - t0;
        reference += t2 - t1;
    }
    // Turns a total over all iterations into time per 1,000 words. With 2,000 words and 10
    // iterations the factor is 0.05, so a total of 400 ms becomes 20 ms.
    const double perThousand = 1000.0 / count / double(state.iterations());
    const auto ms = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() * perThousand;
    };
    state.counters["product_ms"] = ms(product);
    state.counters["reference_ms"] = ms(reference);
    // Avoids dividing by zero if the clock registered no time for the reference.
    state.counters["ratio"] = ms(reference) > 0 ? ms(product) / ms(reference) : 0;
    state.SetLabel(std::to_string(count) + " words, times per 1000 words");
}
BENCHMARK(BM_CorrectAgainstScoring)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_CommonListSize(benchmark::State& state)
{
    const QString lang = language(int(state.range(0)));
    const Lexicon lexicon = LexiconAssetSource().load(lang);
    const QStringList seeds = lexicon.common; // most frequent first
    // Caps the request at the list's length, so the argument 100000 means the whole list and 0
    // means no common words at all.
    const qsizetype size = std::min<qsizetype>(state.range(1), seeds.size());
    // The medical terms are the same in every run, so differences between sizes come from the
    // common words alone.
    const LexiconIndex index = buildLexiconIndex(*phoneticEncoderFor(lang), seeds.mid(0, size), lexicon.medical);
    const Measure measure = measureSet(lang);
    const bool printChanges = qEnvironmentVariableIsSet("PARLAVOX_PRINT_CHANGES");
    int kept = 0;
    int wrong = 0;
    int avoided = 0;
    for (auto _ : state) {
        // Restarting the counts keeps them per pass, so they would stay comparable with "cases"
        // and "ordinary" even with more iterations.
        kept = wrong = avoided = 0;
        for (const auto& [marked, expected] : measure.corrections) {
            const QString out = correctWithIndex(resultOf(segmentOf(marked, false)), index, *phoneticEncoderFor(lang),
                                                 stemmerFor(lang))
                                    .result.text;
            // There are three outcomes. For the input "la dispnée*" and the expected "la dyspnée",
            // the output "la dyspnée" counts as kept, an unchanged "la dispnée" counts as neither,
            // and anything else counts as wrong. Misses are therefore cases minus kept minus
            // wrongFix.
            if (out == expected)
                ++kept;
            else if (out != QString(marked).remove(u'*'))
                ++wrong;
            // Printing only for the full list avoids repeating the same misses for each smaller
            // size.
            if (printChanges && size == seeds.size() && out != expected)
                fprintf(stderr, "%s: missed \"%s\", got \"%s\"\n", qPrintable(lang), qPrintable(expected),
                        qPrintable(out));
        }
        for (const QString& sentence : measure.ordinary) {
            // Passing true marks every word as uncertain, which gives the corrector the most
            // chances to change a sentence that should stay as it is.
            const auto out = correctWithIndex(resultOf(segmentOf(sentence, true)), index, *phoneticEncoderFor(lang),
                                              stemmerFor(lang));
            if (out.result.text == sentence) ++avoided;
            // Lists the wrong corrections, to grow the common list from them.
            if (printChanges && size == seeds.size()) {
                for (const auto& correction : out.corrections)
                    fprintf(stderr, "%s: %s\n", qPrintable(lang), qPrintable(correction.toString()));
            }
        }
    }
    state.counters["common"] = double(size);
    state.counters["kept"] = kept;
    state.counters["cases"] = double(measure.corrections.size());
    state.counters["wrongFix"] = wrong;
    state.counters["avoided"] = avoided;
    state.counters["ordinary"] = double(measure.ordinary.size());
    state.SetLabel(lang.toStdString());
}
// Five languages times six sizes give 30 runs. One iteration is enough because the counts are the
// result here, and they do not depend on timing.
BENCHMARK(BM_CommonListSize)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 100, 250, 500, 750, 100000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
