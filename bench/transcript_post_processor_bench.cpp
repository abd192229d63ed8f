// Post-processing of a dictation in each language, both switches on (phrase filter, word
// corrections, measurements, spoken commands and clean-up), at 1,000, 10,000 and 100,000 words.
// The chain runs on the UI thread after every take and on every live-preview update: the aim is
// under 1 ms per 1,000 words at 1k and 10k words, and a cost that grows with the text and no
// faster. Counters: ms_per_1000_words for each size; Linearity times the 1,000-word text (as
// many times as it takes to make 100,000 words) and the 100,000-word text in the same
// iterations and gives per_word_ratio_100k_to_1k (1.0 is linear; the aim is within 1.3).

#include "app/text/transcript_post_processor.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace parlavox::text;

namespace {

// One spoken paragraph per language: commands, guarded look-alikes, numbers and units.
const char* paragraphFor(const char* language)
{
    // An exact match picks the paragraph, so a code such as "en-US" or "EN" matches none of the
    // four tests and gets the last text, the Spanish one.
    const QString key = QString::fromLatin1(language);
    if (key == u"fr") {
        // The adjacent literals join into one string, so each piece but the last must end with a
        // space: without it two words would merge and the word count would change. "virgule"
        // appears both as punctuation and inside a number ("trente-huit virgule cinq"), and "ligne
        // axillaire", "aspect pointé" and "points de suture" use command-like words in their
        // ordinary sense.
        return "le patient de soixante et onze ans présente une douleur à la ligne axillaire "
               "virgule sans fièvre point à la ligne on prescrit cinq cents milligrammes de "
               "paracétamol trois fois par jour point la température est de trente-huit virgule "
               "cinq point nouveau paragraphe examen clinique deux points abdomen souple virgule "
               "aspect pointé ouvrir la parenthèse sans défense fermer la parenthèse point il dit "
               "guillemets ouvrants j'ai mal guillemets fermants point d'exclamation trois points "
               "de suture et une flébite point à la ligne";
    }
    if (key == u"en") {
        // "sigmoid colon" and "her last period was normal" hold command words that are plain text
        // here, next to real uses such as "examination colon" and "no fever period".
        return "the patient is a seventy one year old man with pain near the sigmoid colon comma "
               "no fever period new line we prescribe five hundred milligrams of paracetamol three "
               "times per day full stop temperature was thirty eight point five period new "
               "paragraph examination colon soft abdomen comma open parenthesis no guarding close "
               "parenthesis period he said open quote it hurts close quote exclamation mark her "
               "last period was normal question mark new line";
    }
    // "Komma" serves as punctuation and as the decimal separator in "achtunddreißig Komma fünf";
    // "einen Punkt wert" is the ordinary use of a command word.
    if (key == u"de") {
        return "der Patient ist einundsiebzig Jahre alt Komma kein Fieber Punkt neue Zeile wir "
               "verordnen fünfhundert Milligramm Paracetamol dreimal täglich Punkt die Temperatur "
               "beträgt achtunddreißig Komma fünf Punkt neuer Absatz Befund Doppelpunkt Abdomen "
               "weich Komma öffnende Klammer keine Abwehrspannung Klammer zu Punkt er sagt Zitat "
               "Anfang es tut weh Zitat Ende Ausrufezeichen das ist einen Punkt wert Fragezeichen "
               "neue Zeile";
    }
    if (key == u"it") {
        // "a capo del reparto" is ordinary speech, while the closing "a capo" is the command, so
        // both readings of the same two words occur in one paragraph.
        return "il paziente di settantuno anni presenta dolore virgola senza febbre punto e a capo "
               "si prescrivono cinquecento milligrammi di paracetamolo tre volte al giorno punto la "
               "temperatura è di trentotto virgola cinque punto nuovo paragrafo esame due punti "
               "addome trattabile virgola aprire parentesi nessuna difesa chiudere parentesi punto "
               "dice aprire virgolette mi fa male chiudere virgolette punto esclamativo il medico "
               "a capo del reparto punto interrogativo a capo";
    }
    // Spanish doubles as the fallback for any other code, so a new language needs its own branch
    // above. "coma" occurs here as punctuation, as the decimal separator and as the medical word
    // in "estado de coma profundo".
    return "el paciente de setenta y un años presenta dolor coma sin fiebre punto y aparte se "
           "prescriben quinientos miligramos de paracetamol tres veces al día punto la temperatura "
           "es de treinta y ocho coma cinco punto nuevo párrafo exploración dos puntos abdomen "
           "blando coma abrir paréntesis sin defensa cerrar paréntesis punto dice abrir comillas "
           "me duele cerrar comillas signo de exclamación qué tal signo de interrogación paciente "
           "en estado de coma profundo punto nueva línea";
}

// Repeats the paragraph until there are exactly wordCount words, cutting the last copy short. The
// English paragraph has 74 words, so 1,000 words are 13 full copies (962) plus the first 38 words,
// which end at "thirty eight", in the middle of the number.
QString dictation(const char* language, qsizetype wordCount)
{
    // The paragraphs hold accented letters, so they are decoded as UTF-8; Latin-1 is enough for
    // the two-letter language codes.
    const QStringList paragraph = QString::fromUtf8(paragraphFor(language)).split(u' ', Qt::SkipEmptyParts);
    QStringList words;
    // Each pass below asks for the words still lacking; mid() returns the whole paragraph when
    // that is more than it holds, so only the last pass is cut.
    words.reserve(wordCount);
    while (words.size() < wordCount) words.append(paragraph.mid(0, wordCount - words.size()));
    return words.join(u' ');
}

using Clock = std::chrono::steady_clock;

// The steady clock never goes backwards, so a change of the system time cannot distort a
// measurement. Fractions of a millisecond are kept.
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The word count is the benchmark's argument.
void postProcess(benchmark::State& state, const char* language, PostProcessingOptions options)
{
    // One processor serves the warm-up and all the iterations, so what the first call builds is
    // not counted again in the timings.
    TranscriptPostProcessor processor;
    const qsizetype words = state.range(0);
    const QString text = dictation(language, words);
    const QString lang = QString::fromLatin1(language);
    processor.processNow(text, lang, options); // builds the profile and the formatter
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(processor.processNow(text, lang, options));
        totalMs += msSince(start);
    }
    // The mean time of one iteration, divided by the thousands of words: 400 ms over 50 iterations
    // of 10,000 words is 8 ms each, or 0.8 ms per 1,000 words.
    const double perThousand = totalMs / static_cast<double>(state.iterations()) / (double(words) / 1000.0);
    state.counters["ms_per_1000_words"] = perThousand;
    // The aim is 1 ms, so this equals the counter above; a value over 1 misses the aim.
    state.counters["ratio_to_1ms_aim"] = perThousand / 1.0;
}

// The cost of a word in a 100,000-word text against one in a 1,000-word text, both timed in
// each iteration; the fastest of each gives the ratio.
void linearity(benchmark::State& state, const char* language)
{
    TranscriptPostProcessor processor;
    const QString shortText = dictation(language, 1000);
    const QString longText = dictation(language, 100000);
    const QString lang = QString::fromLatin1(language);
    const PostProcessingOptions options{true, true};
    processor.processNow(shortText, lang, options);
    // Zero stands for "nothing measured yet": the first iteration replaces it, and later ones keep
    // the smaller time.
    double shortBest = 0, longBest = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        // 100 passes over 1,000 words handle as many words as the single pass over the long text
        // below, so the two times compare directly.
        for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(processor.processNow(shortText, lang, options));
        const double shortMs = msSince(start);
        start = Clock::now();
        benchmark::DoNotOptimize(processor.processNow(longText, lang, options));
        const double longMs = msSince(start);
        shortBest = shortBest == 0 ? shortMs : std::min(shortBest, shortMs);
        longBest = longBest == 0 ? longMs : std::min(longBest, longMs);
    }
    // Both times cover 100,000 words, hence the same divisor of 100; for the same reason the ratio
    // needs no scaling. With bests of 60 ms and 66 ms the counters are 0.6, 0.66 and 1.1. The two
    // bests may come from different iterations.
    state.counters["ms_per_1000_words_1k"] = shortBest / 100.0;
    state.counters["ms_per_1000_words_100k"] = longBest / 100.0;
    state.counters["per_word_ratio_100k_to_1k"] = longBest / shortBest;
}

// Other builds share this machine: the fastest repetition is the closest to the chain's own cost.
double minimum(const std::vector<double>& values)
{
    // Dereferencing the result needs at least one value. The library calls this with one value per
    // repetition, so the "min" row appears only when the benchmarks are run with several
    // repetitions.
    return *std::min_element(values.begin(), values.end());
}

} // namespace

static void BM_PostProcess(benchmark::State& state, const char* language)
{
    // The braces fill PostProcessingOptions by position: reordering its members would silently
    // swap what the two single-switch benchmarks below measure.
    postProcess(state, language, {true, true});
}

static void BM_PostProcessCommandsOnly(benchmark::State& state, const char* language)
{
    postProcess(state, language, {true, false});
}

static void BM_PostProcessMeasurementsOnly(benchmark::State& state, const char* language)
{
    postProcess(state, language, {false, true});
}

static void BM_Linearity(benchmark::State& state, const char* language)
{
    linearity(state, language);
}

// The second argument becomes part of the name and the third is passed as the language, so this
// registers BM_PostProcess/fr/1000, /10000 and /100000.
BENCHMARK_CAPTURE(BM_PostProcess, fr, "fr")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcess, en, "en")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcess, de, "de")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcess, it, "it")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcess, es, "es")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
// The single-switch runs use 10,000 words only; compare them with the /10000 run of BM_PostProcess
// in the same language.
BENCHMARK_CAPTURE(BM_PostProcessCommandsOnly, fr, "fr")
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcessCommandsOnly, en, "en")
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcessCommandsOnly, de, "de")
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcessCommandsOnly, it, "it")
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcessCommandsOnly, es, "es")
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcessMeasurementsOnly, fr, "fr")
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcessMeasurementsOnly, en, "en")
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcessMeasurementsOnly, de, "de")
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcessMeasurementsOnly, it, "it")
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcessMeasurementsOnly, es, "es")
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
// No Arg here, since linearity fixes both sizes itself, and no "min" statistic, since it keeps its
// own fastest times. Each iteration processes 200,000 words, so the count is set to five.
BENCHMARK_CAPTURE(BM_Linearity, fr, "fr")->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Linearity, en, "en")->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Linearity, de, "de")->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Linearity, it, "it")->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Linearity, es, "es")->Iterations(5)->Unit(benchmark::kMillisecond);

// The generated main creates no Qt application object, so the chain runs here without an event
// loop.
BENCHMARK_MAIN();
