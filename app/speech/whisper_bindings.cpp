/*
 * Opens the whisper library and checks its parameter layout before handing out bindings. open()
 * fetches the library's own beam-search defaults and compares selected fields with the expected
 * values, since a shifted struct would put other bytes under these names. The first difference
 * throws with the field name, the value found and the one expected.
 */
#include "app/speech/whisper_bindings.h"

#include "app/speech/transcription_error.h"

#include <cmath>
#include <memory>

namespace parlavox::speech {

WhisperBindings WhisperBindings::open(const QString& path)
{
    WhisperBindings bindings(openSharedLibrary(path));
    checkWhisperAbi(bindings);
    return bindings;
}

QString decimalText(double value)
{
    QString text = QString::number(value, 'g', 15);
    // 15 digits print 100 as "100", which becomes "100.0"; "1e+20" stays as it is, and the 'n'
    // test spares "nan" and "inf".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

namespace {

[[noreturn]] void drifted(const char* field, const QString& found, const QString& expected)
{
    throw WhisperAbiMismatchError(QStringLiteral("default %1 is %2, expected %3 (struct layout drifted)")
                                      .arg(QLatin1String(field), found, expected));
}

void expectInt(const char* field, long long found, long long expected)
{
    if (found != expected) drifted(field, QString::number(found), QString::number(expected));
}

void expectFloat(const char* field, double found, double expected)
{
    // The library stores floats: 0.2f widens to about 0.200000003 and would not equal 0.2, but
    // rounded to four decimals it does. NaN still fails the comparison.
    const double rounded = std::round(found * 10000.0) / 10000.0;
    if (!(rounded == expected)) drifted(field, decimalText(rounded), decimalText(expected));
}

} // namespace

void checkWhisperDefaults(const whisper_full_params& p)
{
    expectInt("strategy", p.strategy, 1);
    expectInt("n_max_text_ctx", p.n_max_text_ctx, 16384);
    expectFloat("thold_pt", p.thold_pt, 0.01);
    // A null pointer is reported as the word null, which tells it apart from an empty language.
    const QString language = p.language ? QString::fromUtf8(p.language) : QStringLiteral("null");
    if (language != QLatin1String("en")) drifted("language", language, QStringLiteral("en"));
    expectFloat("max_initial_ts", p.max_initial_ts, 1.0);
    expectFloat("length_penalty", p.length_penalty, -1.0);
    expectFloat("temperature_inc", p.temperature_inc, 0.2);
    expectFloat("entropy_thold", p.entropy_thold, 2.4);
    expectFloat("logprob_thold", p.logprob_thold, -1.0);
    expectFloat("no_speech_thold", p.no_speech_thold, 0.6);
    expectFloat("grammar_penalty", p.grammar_penalty, 100.0);
    expectFloat("vad_params.threshold", p.vad_params.threshold, 0.5);
    expectInt("vad_params.min_silence_duration_ms", p.vad_params.min_silence_duration_ms, 100);
    expectInt("vad_params.speech_pad_ms", p.vad_params.speech_pad_ms, 30);
}

void checkWhisperAbi(const WhisperBindings& bindings)
{
    whisper_full_params* defaults = bindings.whisper_full_default_params_by_ref(WHISPER_SAMPLING_BEAM_SEARCH);
    if (!defaults) throw WhisperAbiMismatchError(QStringLiteral("whisper_full_default_params_by_ref returned null"));
    // The library allocated the record, so it goes back through whisper_free_params, on success
    // and on a mismatch alike.
    const auto freeDefaults = [&] { bindings.whisper_free_params(defaults); };
    try {
        checkWhisperDefaults(*defaults);
    } catch (...) {
        freeDefaults();
        throw;
    }
    freeDefaults();
}

} // namespace parlavox::speech
