// Seconds per 30 s take for each transcription model of the catalogue, the models generated at
// their real dimensions (random weights: the compute of a 30 s window is that of the real
// model), the App against the engines' own programs on the same machine, each measurement in
// a process of its own, the configurations of one repeat back to back in rotating order:
//  - large-v3 (1280 wide, 20 heads, 32 + 32 layers, 128 mels, f16) and large-v3-turbo-q8 (4 text
//    layers, q8_0): the App's WhisperEngine (a job's request: beam 5, French; ggml's CPU
//    back-end chosen at run time among the shipped builds) against whisper-cli built for this
//    processor (-march=native) with the same decoding settings and all the cores the App uses;
//    the App's engine over those native libraries isolates the cost of the shipped CPU builds;
//    the generated decoder writes a 100-token segment ending at 30 s, as dictated speech does;
//  - the same decode with flash attention off (raw calls), to show it is slower and gives the
//    same text;
//  - parakeet-tdt-0.6b-v3 (24 FastConformer layers, 1024 wide, int8): the App's
//    SherpaOnnxEngine (chunks of at most 8 s) against one sherpa-onnx stream over the whole take.
// Needs whisper.cpp's own programs: scripts/deps.sh --bench-tools. Two cores: run it under
// taskset -c 0,1 (the thread counts follow the CPUs the process may use).
//
// With --layers-divisor D (1, 2 or 4) every stack of layers has a D-th of its real depth and the
// seconds printed are the measured ones times D (a per-layer extrapolation: the layers are
// nearly all of the compute; the ratios are those measured).
//
//   transcription_speed_bench [--repeats N] [--models large-v3,large-v3-turbo-q8,parakeet-tdt-0.6b-v3]
//                             [--work DIR (generated models are kept there between runs)]
//                             [--layers-divisor D]

#include "app/speech/decoder_threads.h"
#include "app/speech/pcm_audio_loader.h"
#include "app/speech/sherpa_onnx_api.h"
#include "app/speech/sherpa_onnx_engine.h"
#include "app/speech/sherpa_result_json.h"
#include "app/speech/whisper_bindings.h"
#include "app/speech/whisper_engine.h"

#include "bench/bench_measure.h"
#include "bench/bench_media.h"

#include "tests/support/async.h"
#include "tests/support/run_program.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

using namespace parlavox::speech;
using parlavox::testing::await;
using parlavox::testing::runProgram;

namespace {

const QString kNativeTools = QStringLiteral(PARLAVOX_DEPS_DIR "/whisper-1.9.1-native-tools/bin");
const QString kLanguage = QStringLiteral("fr");

// One line a measuring process prints: seconds of the decode, then the text on one line.
void printResult(double seconds, QString text)
{
    text.replace(u'\n', u' ');
    std::printf("RESULT %.4f %s\n", seconds, qPrintable(text.trimmed()));
    std::fflush(stdout);
}

double since(std::chrono::steady_clock::time_point start)
{
    return parlavox::testing::secondsSince(start);
}

// One of the App's engines over the libraries of `folder`: load, then one job's decode (the
// sherpa-onnx engine in chunks of at most 8 s).
template<typename Engine>
int measureEngine(const QString& folder, const QString& model, const QString& wav)
{
    Engine engine(folder);
    await(engine.load(model), 600000);
    const auto start = std::chrono::steady_clock::now();
    const TranscriptionResult result = await(engine.transcribe(buildTranscriptionRequest(wav, kLanguage)), 1800000);
    printResult(since(start), result.text);
    return 0;
}

// The same decode through whisper.cpp's functions directly, with flash attention on or off.
int measureWhisperRaw(const QString& folder, const QString& model, const QString& wav, bool flashAttention)
{
    const NativeLibrary library{NativeBackend::cpu, folder + QStringLiteral("/libwhisper.so")};
    loadGgmlBackends(library);
    const WhisperBindings b = WhisperBindings::open(library.path);
    whisper_context_params* contextParams = b.whisper_context_default_params_by_ref();
    contextParams->use_gpu = false;
    contextParams->flash_attn = flashAttention;
    const QByteArray path = QFile::encodeName(model);
    whisper_context* context = b.whisper_init_from_file_with_params_no_state(path.constData(), *contextParams);
    b.whisper_free_context_params(contextParams);
    if (!context) qFatal("whisper.cpp could not load %s", qPrintable(model));
    const TranscriptionRequest request = buildTranscriptionRequest(wav, kLanguage);
    const PcmAudio audio = loadPcmAudio(request.audio);
    whisper_full_params* params = b.whisper_full_default_params_by_ref(WHISPER_SAMPLING_BEAM_SEARCH);
    const QByteArray language = whisperLanguage(request.language).toUtf8();
    applyWhisperRequest(*params, request, decoderThreadCount(), language);
    const auto start = std::chrono::steady_clock::now();
    whisper_state* state = b.whisper_init_state(context);
    if (b.whisper_full_with_state(context, state, *params, audio.samples.data(), int(audio.samples.size())) != 0) {
        qFatal("whisper_full failed");
    }
    QString text;
    for (int i = 0; i < b.whisper_full_n_segments_from_state(state); ++i) {
        text += QString::fromUtf8(b.whisper_full_get_segment_text_from_state(state, i));
    }
    const double seconds = since(start);
    b.whisper_free_state(state);
    b.whisper_free_params(params);
    b.whisper_free(context);
    printResult(seconds, text);
    return 0;
}

// sherpa-onnx on its own: one recognizer with as many threads, one stream over the whole take.
int measureSherpaWhole(const QString& folder, const QString& model, const QString& wav)
{
    const NativeLibrary library{NativeBackend::cpu, folder + QStringLiteral("/libsherpa-onnx-c-api.so")};
    const quintptr recognizer = createSherpaRecognizer(library, ParakeetModelFiles::in(model), QStringLiteral("cpu"),
                                                       decoderThreadCount());
    if (recognizer == 0) qFatal("sherpa-onnx could not load %s", qPrintable(model));
    void* lib = openSharedLibrary(library.path);
    const auto* r = reinterpret_cast<const sherpa::OfflineRecognizer*>(recognizer);
    const auto createStream = resolveFunction<sherpa::CreateOfflineStreamFn>(lib, "SherpaOnnxCreateOfflineStream");
    const auto accept = resolveFunction<sherpa::AcceptWaveformOfflineFn>(lib, "SherpaOnnxAcceptWaveformOffline");
    const auto decode = resolveFunction<sherpa::DecodeOfflineStreamFn>(lib, "SherpaOnnxDecodeOfflineStream");
    const auto json = resolveFunction<sherpa::GetOfflineStreamResultAsJsonFn>(lib,
                                                                              "SherpaOnnxGetOfflineStreamResultAsJson");
    const auto freeJson = resolveFunction<sherpa::DestroyOfflineStreamResultJsonFn>(
        lib, "SherpaOnnxDestroyOfflineStreamResultJson");
    const auto destroyStream = resolveFunction<sherpa::DestroyOfflineStreamFn>(lib, "SherpaOnnxDestroyOfflineStream");
    const PcmAudio audio = loadPcmAudio(WavFileAudioSource{wav});
    const auto start = std::chrono::steady_clock::now();
    const sherpa::OfflineStream* stream = createStream(r);
    accept(stream, 16000, audio.samples.data(), int32_t(audio.samples.size()));
    decode(r, stream);
    const char* text = json(stream);
    const TranscriptionResult result = parseSherpaResultJson(QByteArray(text));
    const double seconds = since(start);
    freeJson(text);
    destroyStream(stream);
    freeSherpaRecognizer(library, recognizer);
    printResult(seconds, result.text);
    return 0;
}

int runMeasurement(const QStringList& args)
{
    const QString& kind = args.at(0);
    if (kind == QLatin1String("whisper-engine"))
        return measureEngine<WhisperEngine>(args.at(1), args.at(2), args.at(3));
    if (kind == QLatin1String("whisper-raw"))
        return measureWhisperRaw(args.at(1), args.at(2), args.at(3), args.at(4) == QLatin1String("1"));
    if (kind == QLatin1String("sherpa-engine"))
        return measureEngine<SherpaOnnxEngine>(args.at(1), args.at(2), args.at(3));
    if (kind == QLatin1String("sherpa-whole")) return measureSherpaWhole(args.at(1), args.at(2), args.at(3));
    qFatal("unknown measurement %s", qPrintable(kind));
}

struct Sample {
    double seconds = 0;
    QString text;
};

// A measurement in a process of its own (this program, or whisper-cli).
struct Configuration {
    QString label;
    QString program;
    QStringList arguments;
    bool whisperCli = false;
};

Sample run(const Configuration& configuration)
{
    QProcess process;
    process.start(configuration.program, configuration.arguments);
    if (!process.waitForFinished(3600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qFatal("%s failed: %s", qPrintable(configuration.label), process.readAllStandardError().constData());
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    Sample sample;
    if (!configuration.whisperCli) {
        const auto match = QRegularExpression(QStringLiteral("^RESULT ([0-9.]+) ?(.*)$"),
                                              QRegularExpression::MultilineOption)
                               .match(out);
        if (!match.hasMatch()) qFatal("%s printed no result: %s", qPrintable(configuration.label), qPrintable(out));
        sample.seconds = match.captured(1).toDouble();
        sample.text = match.captured(2).trimmed();
        return sample;
    }
    // whisper-cli: the decode is its total time less the model's load; the text is on stdout.
    const QString err = QString::fromUtf8(process.readAllStandardError());
    const auto timing = [&](const char* name) {
        const auto match =
            QRegularExpression(QStringLiteral("%1 time =\\s*([0-9.]+) ms").arg(QLatin1String(name))).match(err);
        if (!match.hasMatch()) qFatal("whisper-cli printed no %s time: %s", name, qPrintable(err));
        return match.captured(1).toDouble() / 1000.0;
    };
    sample.seconds = timing("total") - timing("load");
    QStringList parts;
    for (const QString& line : out.split(u'\n')) {
        const auto segment = QRegularExpression(QStringLiteral("^\\[[^\\]]*\\]\\s?(.*)$")).match(line);
        if (segment.hasMatch()) parts << segment.captured(1);
    }
    sample.text = parts.join(QString()).trimmed();
    return sample;
}

QString formatRange(const std::vector<double>& values)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return QStringLiteral("%1 (%2-%3)")
        .arg(parlavox::testing::median(values), 0, 'f', 2)
        .arg(*low, 0, 'f', 2)
        .arg(*high, 0, 'f', 2);
}

struct Model {
    QString id;
    QString path; // file or folder
    bool whisper = true;
};

void generateModels(const QString& work, const QStringList& wanted, int divisor, std::vector<Model>& models)
{
    const auto layers = [divisor](int real) { return QString::number(std::max(1, real / divisor)); };
    const QString suffix = divisor == 1 ? QString() : QStringLiteral("-layers-div%1").arg(divisor);
    const QString tool = QStringLiteral(PARLAVOX_TOOLS_DIR "/make_whisper_model.py");
    const QStringList large{QStringLiteral("--width"),        QStringLiteral("1280"),
                            QStringLiteral("--heads"),        QStringLiteral("20"),
                            QStringLiteral("--audio-layers"), layers(32),
                            QStringLiteral("--mels"),         QStringLiteral("128"),
                            QStringLiteral("--words"),        QStringLiteral("100"),
                            QStringLiteral("--end-ms"),       QStringLiteral("30000")};
    if (wanted.contains(QStringLiteral("large-v3"))) {
        const QString path = work + QStringLiteral("/ggml-large-v3%1.bin").arg(suffix);
        if (!QFileInfo::exists(path)) {
            runProgram(QStringLiteral("/usr/bin/python3"),
                       QStringList{tool, path} + large + QStringList{QStringLiteral("--text-layers"), layers(32)});
        }
        models.push_back({QStringLiteral("large-v3"), path});
    }
    if (wanted.contains(QStringLiteral("large-v3-turbo-q8"))) {
        const QString path = work + QStringLiteral("/ggml-large-v3-turbo-q8_0%1.bin").arg(suffix);
        if (!QFileInfo::exists(path)) {
            const QString f16 = work + QStringLiteral("/ggml-large-v3-turbo%1.bin").arg(suffix);
            runProgram(QStringLiteral("/usr/bin/python3"),
                       QStringList{tool, f16} + large + QStringList{QStringLiteral("--text-layers"), layers(4)});
            runProgram(kNativeTools + QStringLiteral("/whisper-quantize"), {f16, path, QStringLiteral("q8_0")});
            QFile::remove(f16);
        }
        models.push_back({QStringLiteral("large-v3-turbo-q8"), path});
    }
    if (wanted.contains(QStringLiteral("parakeet-tdt-0.6b-v3"))) {
        const QString path = work + QStringLiteral("/parakeet-tdt-0.6b-v3-int8%1").arg(suffix);
        if (!QFileInfo::exists(path + QStringLiteral("/tokens.txt"))) {
            runProgram(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(PARLAVOX_TOOLS_DIR "/make_parakeet_model.py"), path,
                        QStringLiteral("--conformer-layers"), layers(24), QStringLiteral("--width"),
                        QStringLiteral("1024"), QStringLiteral("--hidden"), QStringLiteral("640"),
                        QStringLiteral("--joint"), QStringLiteral("640"), QStringLiteral("--vocab"),
                        QStringLiteral("8192"), QStringLiteral("--layers"), QStringLiteral("2")});
        }
        models.push_back({QStringLiteral("parakeet-tdt-0.6b-v3"), path, false});
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (!args.isEmpty() && args.first() == QLatin1String("--measure")) return runMeasurement(args.mid(1));

    int repeats = 3;
    int divisor = 1;
    QStringList wanted{QStringLiteral("large-v3"), QStringLiteral("large-v3-turbo-q8"),
                       QStringLiteral("parakeet-tdt-0.6b-v3")};
    QString work = QDir::tempPath() + QStringLiteral("/parlavox-transcription-bench");
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--repeats"))
            repeats = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--models"))
            wanted = args[i + 1].split(u',');
        else if (args[i] == QLatin1String("--work"))
            work = args[i + 1];
        else if (args[i] == QLatin1String("--layers-divisor"))
            divisor = args[i + 1].toInt();
        else
            qFatal("unknown option %s", qPrintable(args[i]));
    }
    if (!QFileInfo::exists(kNativeTools + QStringLiteral("/whisper-cli"))) {
        qFatal("whisper.cpp's own programs are missing from %s: run scripts/deps.sh --bench-tools",
               qPrintable(kNativeTools));
    }
    QDir().mkpath(work);
    const QString take = work + QStringLiteral("/take30.wav");
    if (!QFileInfo::exists(take)) {
        QTemporaryDir scratch;
        const QString spoken = scratch.filePath(QStringLiteral("spoken.wav"));
        parlavox::testing::speakSentence(spoken);
        parlavox::testing::writeTakeAudio(spoken, take, 6, 30);
    }
    std::vector<Model> models;
    if (divisor != 1 && divisor != 2 && divisor != 4) qFatal("--layers-divisor is 1, 2 or 4");
    generateModels(work, wanted, divisor, models);

    const QString self = QCoreApplication::applicationFilePath();
    const QString bin = QCoreApplication::applicationDirPath();
    const QString threads = QString::number(decoderThreadCount());
    std::printf("%d decoder threads (physical cores this process may use); %d repeats; seconds per 30 s take, "
                "median (range)%s\n\n",
                decoderThreadCount(), repeats,
                divisor == 1
                    ? ""
                    : qPrintable(QStringLiteral(", layers divided by %1 and seconds multiplied by it").arg(divisor)));
    for (const Model& model : models) {
        std::vector<Configuration> configurations;
        const auto measure = [&](const QString& label, const QStringList& what) {
            configurations.push_back({label, self, QStringList{QStringLiteral("--measure")} + what});
        };
        if (model.whisper) {
            measure(QStringLiteral("App"), {QStringLiteral("whisper-engine"), bin, model.path, take});
            configurations.push_back(
                {QStringLiteral("whisper-cli, -march=native"),
                 kNativeTools + QStringLiteral("/whisper-cli"),
                 {QStringLiteral("-m"), model.path, QStringLiteral("-f"), take, QStringLiteral("-t"), threads,
                  QStringLiteral("-l"), kLanguage, QStringLiteral("-bs"), QStringLiteral("5"), QStringLiteral("-et"),
                  QStringLiteral("2.6"), QStringLiteral("-mc"), QStringLiteral("64"), QStringLiteral("-fa")},
                 true});
            measure(QStringLiteral("App over the -march=native libraries"),
                    {QStringLiteral("whisper-engine"), kNativeTools, model.path, take});
            measure(QStringLiteral("flash attention on (raw calls)"),
                    {QStringLiteral("whisper-raw"), bin, model.path, take, QStringLiteral("1")});
            measure(QStringLiteral("flash attention off (raw calls)"),
                    {QStringLiteral("whisper-raw"), bin, model.path, take, QStringLiteral("0")});
        } else {
            measure(QStringLiteral("App (chunks of at most 8 s)"),
                    {QStringLiteral("sherpa-engine"), bin, model.path, take});
            measure(QStringLiteral("sherpa-onnx, one stream over the take"),
                    {QStringLiteral("sherpa-whole"), bin, model.path, take});
        }
        std::map<int, std::vector<Sample>> samples;
        for (int repeat = 0; repeat < repeats; ++repeat) {
            for (std::size_t k = 0; k < configurations.size(); ++k) {
                const std::size_t index = (k + std::size_t(repeat)) % configurations.size();
                samples[int(index)].push_back(run(configurations[index]));
                // Each sample as it comes, for runs cut short.
                std::fprintf(stderr, "%s, repeat %d: %s %.2f s\n", qPrintable(model.id), repeat + 1,
                             qPrintable(configurations[index].label), samples[int(index)].back().seconds * divisor);
            }
        }
        std::printf("%s\n", qPrintable(model.id));
        for (std::size_t c = 0; c < configurations.size(); ++c) {
            std::vector<double> seconds, ratios;
            bool sameText = true;
            for (int repeat = 0; repeat < repeats; ++repeat) {
                seconds.push_back(samples[int(c)][repeat].seconds * divisor);
                ratios.push_back(samples[int(c)][repeat].seconds / samples[1][repeat].seconds);
                sameText = sameText && samples[int(c)][repeat].text == samples[0][0].text;
            }
            std::printf("  %-40s %-22s x%s vs the second line%s\n", qPrintable(configurations[c].label),
                        qPrintable(formatRange(seconds)), qPrintable(formatRange(ratios)),
                        sameText ? "" : "  (text differs from the App's)");
        }
        std::printf("  text: %s\n\n", qPrintable(samples[0][0].text.left(120)));
        std::fflush(stdout);
    }
    return 0;
}
