// Post-processing of a 5,000-word dictation in each language, both switches on (phrase filter,
// word corrections, measurements, spoken commands and clean-up). The chain runs on the UI
// thread after every take and on every live-preview update: the target is under 5 ms for
// 1,000 words. The counter "ms_per_1000_words" gives the figure to compare with it.

#include "app/text/transcript_post_processor.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace parlavox::text;

namespace {

constexpr int kWords = 5000;

// One spoken paragraph per language: commands, guarded look-alikes, numbers and units.
const char* paragraphFor(const char* language)
{
    const QString key = QString::fromLatin1(language);
    if (key == u"fr") {
        return "le patient de soixante et onze ans présente une douleur à la ligne axillaire "
               "virgule sans fièvre point à la ligne on prescrit cinq cents milligrammes de "
               "paracétamol trois fois par jour point la température est de trente-huit virgule "
               "cinq point nouveau paragraphe examen clinique deux points abdomen souple virgule "
               "aspect pointé ouvrir la parenthèse sans défense fermer la parenthèse point il dit "
               "guillemets ouvrants j'ai mal guillemets fermants point d'exclamation trois points "
               "de suture et une flébite point à la ligne";
    }
    if (key == u"en") {
        return "the patient is a seventy one year old man with pain near the sigmoid colon comma "
               "no fever period new line we prescribe five hundred milligrams of paracetamol three "
               "times per day full stop temperature was thirty eight point five period new "
               "paragraph examination colon soft abdomen comma open parenthesis no guarding close "
               "parenthesis period he said open quote it hurts close quote exclamation mark her "
               "last period was normal question mark new line";
    }
    if (key == u"de") {
        return "der Patient ist einundsiebzig Jahre alt Komma kein Fieber Punkt neue Zeile wir "
               "verordnen fünfhundert Milligramm Paracetamol dreimal täglich Punkt die Temperatur "
               "beträgt achtunddreißig Komma fünf Punkt neuer Absatz Befund Doppelpunkt Abdomen "
               "weich Komma öffnende Klammer keine Abwehrspannung Klammer zu Punkt er sagt Zitat "
               "Anfang es tut weh Zitat Ende Ausrufezeichen das ist einen Punkt wert Fragezeichen "
               "neue Zeile";
    }
    if (key == u"it") {
        return "il paziente di settantuno anni presenta dolore virgola senza febbre punto e a capo "
               "si prescrivono cinquecento milligrammi di paracetamolo tre volte al giorno punto la "
               "temperatura è di trentotto virgola cinque punto nuovo paragrafo esame due punti "
               "addome trattabile virgola aprire parentesi nessuna difesa chiudere parentesi punto "
               "dice aprire virgolette mi fa male chiudere virgolette punto esclamativo il medico "
               "a capo del reparto punto interrogativo a capo";
    }
    return "el paciente de setenta y un años presenta dolor coma sin fiebre punto y aparte se "
           "prescriben quinientos miligramos de paracetamol tres veces al día punto la temperatura "
           "es de treinta y ocho coma cinco punto nuevo párrafo exploración dos puntos abdomen "
           "blando coma abrir paréntesis sin defensa cerrar paréntesis punto dice abrir comillas "
           "me duele cerrar comillas signo de exclamación qué tal signo de interrogación paciente "
           "en estado de coma profundo punto nueva línea";
}

QString dictation(const char* language)
{
    const QStringList paragraph = QString::fromUtf8(paragraphFor(language)).split(u' ', Qt::SkipEmptyParts);
    QStringList words;
    words.reserve(kWords);
    while (words.size() < kWords) words.append(paragraph.mid(0, kWords - words.size()));
    return words.join(u' ');
}

void postProcess(benchmark::State& state, const char* language, PostProcessingOptions options)
{
    TranscriptPostProcessor processor;
    const QString text = dictation(language);
    const QString lang = QString::fromLatin1(language);
    processor.processNow(text, lang, options); // builds the profile and the formatter
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(processor.processNow(text, lang, options));
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const double perThousand = totalMs / static_cast<double>(state.iterations()) / (kWords / 1000.0);
    state.counters["ms_per_1000_words"] = perThousand;
    state.counters["ratio_to_5ms_target"] = perThousand / 5.0;
}

// Other builds share this machine: the fastest repetition is the closest to the chain's own cost.
double minimum(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

} // namespace

static void BM_PostProcess(benchmark::State& state, const char* language)
{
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

BENCHMARK_CAPTURE(BM_PostProcess, fr, "fr")->Unit(benchmark::kMillisecond)->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcess, en, "en")->Unit(benchmark::kMillisecond)->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcess, de, "de")->Unit(benchmark::kMillisecond)->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcess, it, "it")->Unit(benchmark::kMillisecond)->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcess, es, "es")->Unit(benchmark::kMillisecond)->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcessCommandsOnly, fr, "fr")
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcessCommandsOnly, en, "en")
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcessCommandsOnly, de, "de")
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcessCommandsOnly, it, "it")
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcessCommandsOnly, es, "es")
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcessMeasurementsOnly, fr, "fr")
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcessMeasurementsOnly, en, "en")
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcessMeasurementsOnly, de, "de")
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcessMeasurementsOnly, it, "it")
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(BM_PostProcessMeasurementsOnly, es, "es")
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);

BENCHMARK_MAIN();
