/*
 * Measures how long MeasurementFormatter::format takes on a long dictation in five languages. Each
 * registered case pairs one language's number profile with a sample in that language.
 * formatDictation repeats the sample into a text of about 5000 words, then times only the
 * formatting of it. The samples state the same quantities (25, 38.5, 120, 2 to 3, 90), so the
 * cases differ in how a language spells its numbers and in word count, not in medical content.
 */
#include "app/text/measurement_formatter.h"
#include "app/text/number_profile.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

using namespace parlavox::text;

namespace {

// A dictation of about `words` words: ordinary sentences with doses, ranges, frequencies and
// decimals mixed in, roughly one quantity every ten words.
QString dictation(const char* sample, int words)
{
    // The sample must hold at least one word: with a count of zero, n would not advance and the
    // loop would not end. Whole copies are added until the target is reached, so the text can run
    // over by less than one copy: the English sample has 51 words, and 5000 asked gives 99 copies,
    // 5049 words. The trailing space keeps the last word of one copy apart from the first of the
    // next.
    const QString sentence = QString::fromUtf8(sample);
    const qsizetype perSentence = sentence.split(u' ', Qt::SkipEmptyParts).size();
    QString text;
    for (qsizetype n = 0; n < words; n += perSentence) text += sentence + u' ';
    return text;
}

const char* const kFrench = "le patient reçoit vingt-cinq milligrammes par kilo de paracétamol trois fois par jour "
                            "depuis deux semaines. la température est de trente-huit virgule cinq et la tension de "
                            "cent vingt millimètres de mercure. entre deux et trois milligrammes de plus si besoin, "
                            "sans dépasser quatre-vingt-dix milligrammes par jour. pas d'antécédent notable.";
const char* const kEnglish = "the patient takes twenty five milligrams per kilogram of paracetamol three times a day "
                             "for two weeks. temperature is thirty eight point five and blood pressure one hundred and "
                             "twenty millimeters of mercury. between two and three milligrams more if needed, never "
                             "more than ninety milligrams a day. no relevant history.";
const char* const kGerman = "der Patient erhält fünfundzwanzig Milligramm pro Kilo Paracetamol dreimal täglich seit "
                            "zwei Wochen. die Temperatur beträgt achtunddreißig komma fünf und der Blutdruck "
                            "hundertzwanzig Millimeter Quecksilbersäule. zwischen zwei und drei Milligramm mehr bei "
                            "Bedarf, höchstens neunzig Milligramm am Tag. keine relevante Vorgeschichte.";
const char* const kItalian = "il paziente riceve venticinque milligrammi per chilo di paracetamolo tre volte al giorno "
                             "da due settimane. la temperatura è di trentotto virgola cinque e la pressione di "
                             "centoventi millimetri di mercurio. tra due e tre milligrammi in più se necessario, senza "
                             "superare novanta milligrammi al giorno. nessun antecedente rilevante.";
const char* const kSpanish =
    "el paciente recibe veinticinco miligramos por kilo de paracetamol tres veces al día desde "
    "hace dos semanas. la temperatura es de treinta y ocho coma cinco y la tensión de ciento "
    "veinte milímetros de mercurio. entre dos y tres miligramos más si hace falta, sin pasar "
    "de noventa miligramos al día. sin antecedentes relevantes.";

// The formatter and the text are built before the loop, so their cost stays out of the timing.
// DoNotOptimize keeps the formatted result from being discarded as unused. The counter gives the
// length asked for, not an exact count.
void formatDictation(benchmark::State& state, const NumberProfile& profile, const char* sample)
{
    const MeasurementFormatter formatter(profile);
    const QString text = dictation(sample, 5000);
    for (auto _ : state) benchmark::DoNotOptimize(formatter.format(text));
    state.counters["words"] = 5000;
}

} // namespace

// The second argument becomes the suffix of the case name, as in formatDictation/fr, which a
// benchmark filter can select.
BENCHMARK_CAPTURE(formatDictation, fr, frenchNumberProfile(), kFrench)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(formatDictation, en, englishNumberProfile(), kEnglish)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(formatDictation, de, germanNumberProfile(), kGerman)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(formatDictation, it, italianNumberProfile(), kItalian)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(formatDictation, es, spanishNumberProfile(), kSpanish)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
