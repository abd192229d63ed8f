/*
 * Speech-to-text through the sherpa-onnx C library, which is opened by path at run time and called
 * through resolved function pointers. A load takes its turn from the base class, checks the model
 * files, then creates the recognizer on a pool thread and hands it to the engine as a shared
 * LoadedModel. A transcription passes that model to a worker, which cuts the audio into chunks,
 * decodes them one after another and joins texts and times into one result. The recognizer travels
 * as an integer handle, where 0 means none, and each worker step opens its own bindings from the
 * library path.
 */
#include "app/speech/sherpa_onnx_engine.h"

#include "app/core/app_logger.h"
#include "app/core/async.h"
#include "app/core/native_backend.h"
#include "app/core/error.h"
#include "app/speech/decoder_threads.h"
#include "app/speech/pcm_audio_loader.h"
#include "app/speech/sherpa_onnx_api.h"
#include "app/speech/sherpa_result_json.h"
#include "app/speech/transcription_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <cmath>

namespace parlavox::speech {

namespace {

const QString kSherpaLibrary = QStringLiteral("libsherpa-onnx-c-api.so");

core::AppLogger& logger()
{
    return core::AppLogger::instance();
}

// The functions the engine calls, resolved on first use; open() has checked the version.
class SherpaBindings {
public:
    // The version is compared before any other function is resolved. The engine passes its own
    // declarations of the library's structs by pointer, so a library built with another layout
    // would read the wrong fields.
    static SherpaBindings open(const QString& path)
    {
        SherpaBindings bindings(openSharedLibrary(path));
        sherpa::GetVersionStrFn version = nullptr;
        try {
            version = resolveFunction<sherpa::GetVersionStrFn>(bindings.library_, "SherpaOnnxGetVersionStr");
        } catch (const std::exception& error) {
            // A missing version function is reported as the same mismatch error as a wrong
            // version, so callers have one error type for an unsuitable library.
            throw SherpaOnnxAbiMismatchError(QStringLiteral("the library does not export SherpaOnnxGetVersionStr (%1)")
                                                 .arg(QString::fromUtf8(error.what())));
        }
        const char* text = version();
        // QString::fromUtf8 would turn a null pointer into an empty text; the word "null" keeps
        // the case readable in the error below.
        const QString found = text ? QString::fromUtf8(text) : QStringLiteral("null");
        if (found != QLatin1String(sherpa::kPinnedVersion)) {
            throw SherpaOnnxAbiMismatchError(QStringLiteral("the library reports version %1, expected %2")
                                                 .arg(found, QLatin1String(sherpa::kPinnedVersion)));
        }
        bindings.version_ = found;
        return bindings;
    }

    // Looks the symbol up on the first call and returns the stored pointer afterwards. A function
    // that cannot be resolved therefore shows up where it is first used, not in open(). The slots
    // have no lock, so one bindings object belongs to one thread at a time.
    template<typename Function>
    Function get(Function& slot, const char* name) const
    {
        if (!slot) slot = resolveFunction<Function>(library_, name);
        return slot;
    }

    const QString& version() const { return version_; }

    auto createRecognizer() const { return get(createRecognizer_, "SherpaOnnxCreateOfflineRecognizer"); }
    auto destroyRecognizer() const { return get(destroyRecognizer_, "SherpaOnnxDestroyOfflineRecognizer"); }
    auto createStream() const { return get(createStream_, "SherpaOnnxCreateOfflineStream"); }
    auto destroyStream() const { return get(destroyStream_, "SherpaOnnxDestroyOfflineStream"); }
    auto acceptWaveform() const { return get(acceptWaveform_, "SherpaOnnxAcceptWaveformOffline"); }
    auto decodeStream() const { return get(decodeStream_, "SherpaOnnxDecodeOfflineStream"); }
    auto resultAsJson() const { return get(resultAsJson_, "SherpaOnnxGetOfflineStreamResultAsJson"); }
    auto destroyResultJson() const { return get(destroyResultJson_, "SherpaOnnxDestroyOfflineStreamResultJson"); }

private:
    explicit SherpaBindings(void* library) : library_(library) {}

    // There is no destructor that closes this handle, so bindings can be copied and dropped freely
    // while a recognizer made through them lives on.
    void* library_;
    QString version_;
    // The slots are mutable because the const accessors fill them in on first use.
    mutable sherpa::CreateOfflineRecognizerFn createRecognizer_ = nullptr;
    mutable sherpa::DestroyOfflineRecognizerFn destroyRecognizer_ = nullptr;
    mutable sherpa::CreateOfflineStreamFn createStream_ = nullptr;
    mutable sherpa::DestroyOfflineStreamFn destroyStream_ = nullptr;
    mutable sherpa::AcceptWaveformOfflineFn acceptWaveform_ = nullptr;
    mutable sherpa::DecodeOfflineStreamFn decodeStream_ = nullptr;
    mutable sherpa::GetOfflineStreamResultAsJsonFn resultAsJson_ = nullptr;
    mutable sherpa::DestroyOfflineStreamResultJsonFn destroyResultJson_ = nullptr;
};

const sherpa::OfflineRecognizer* asRecognizer(quintptr address)
{
    return reinterpret_cast<const sherpa::OfflineRecognizer*>(address);
}

// Decodes one chunk on a stream of its own, so no stream state passes from chunk to chunk. The
// stream is destroyed on success and on failure alike, and a null result text gives a default
// TranscriptionResult instead of an error.
TranscriptionResult decodeSherpaChunk(const SherpaBindings& b, quintptr recognizer, std::span<const float> chunk)
{
    const sherpa::OfflineStream* stream = b.createStream()(asRecognizer(recognizer));
    if (!stream) throw TranscriptionError(QStringLiteral("sherpa-onnx refused to create a decoding stream."));
    const auto destroyStream = [&] { b.destroyStream()(stream); };
    try {
        // The order is fixed: the samples must be in the stream before it is decoded, and the
        // result can be read only after that.
        b.acceptWaveform()(stream, kDecoderSampleRate, chunk.data(), int32_t(chunk.size()));
        b.decodeStream()(asRecognizer(recognizer), stream);
        const char* json = b.resultAsJson()(stream);
        TranscriptionResult result;
        if (json) {
            try {
                // The parser throws on invalid JSON. The text belongs to the library, so it is
                // handed back on that path too before the error travels on to the outer handler,
                // which destroys the stream.
                result = parseSherpaResultJson(QByteArray(json));
            } catch (...) {
                b.destroyResultJson()(json);
                throw;
            }
            b.destroyResultJson()(json);
        }
        destroyStream();
        return result;
    } catch (...) {
        destroyStream();
        throw;
    }
}

} // namespace

ParakeetModelFiles ParakeetModelFiles::in(const QString& folder)
{
    const QDir dir(folder);
    // The values fill the struct in the order its fields are declared, so reordering the fields
    // would silently swap the paths.
    return {dir.filePath(QStringLiteral("encoder.int8.onnx")), dir.filePath(QStringLiteral("decoder.int8.onnx")),
            dir.filePath(QStringLiteral("joiner.int8.onnx")), dir.filePath(QStringLiteral("tokens.txt"))};
}

QStringList ParakeetModelFiles::fileNames()
{
    // load() pairs these names with its list of paths by index, so both must keep the order
    // encoder, decoder, joiner, tokens.
    return {QStringLiteral("encoder.int8.onnx"), QStringLiteral("decoder.int8.onnx"),
            QStringLiteral("joiner.int8.onnx"), QStringLiteral("tokens.txt")};
}

QString checkSherpaOnnxLibrary(const QString& libraryPath)
{
    return SherpaBindings::open(libraryPath).version();
}

// Blocks while the library creates the recognizer, so it is run on a worker. The caller owns the
// returned handle and must give it back through freeSherpaRecognizer; 0 means the library returned
// null.
quintptr createSherpaRecognizer(const NativeLibrary& candidate, const ParakeetModelFiles& files,
                                const QString& provider, int threads)
{
    const SherpaBindings b = SherpaBindings::open(candidate.path);
    // The texts live until the call returns; the library copies them.
    const QByteArray tokens = QFile::encodeName(files.tokens);
    const QByteArray providerText = provider.toUtf8();
    const QByteArray modelType("nemo_transducer");
    const QByteArray encoder = QFile::encodeName(files.encoder);
    const QByteArray decoder = QFile::encodeName(files.decoder);
    const QByteArray joiner = QFile::encodeName(files.joiner);
    const QByteArray decodingMethod("greedy_search");

    // The braces set every field to zero or null, so options that are not assigned below reach the
    // library as unset and not as random memory.
    sherpa::OfflineRecognizerConfig config{};
    // This is the same rate that decodeSherpaChunk states for the samples it feeds in; change them
    // together.
    config.feat_config.sample_rate = kDecoderSampleRate;
    config.feat_config.feature_dim = 128;
    config.model_config.tokens = tokens.constData();
    config.model_config.num_threads = threads;
    config.model_config.debug = 0;
    config.model_config.provider = providerText.constData();
    config.model_config.model_type = modelType.constData();
    config.model_config.transducer.encoder = encoder.constData();
    config.model_config.transducer.decoder = decoder.constData();
    config.model_config.transducer.joiner = joiner.constData();
    config.decoding_method = decodingMethod.constData();
    return reinterpret_cast<quintptr>(b.createRecognizer()(&config));
}

// Called from the LoadedModel destructor, where an escaping exception would end the process. A
// failure to open the library or find the function is therefore logged, and the recognizer stays
// allocated.
void freeSherpaRecognizer(const NativeLibrary& library, quintptr recognizer)
{
    try {
        const SherpaBindings b = SherpaBindings::open(library.path);
        b.destroyRecognizer()(asRecognizer(recognizer));
    } catch (const std::exception& error) {
        logger().warning(QStringLiteral("Failed to release the sherpa-onnx recognizer: ") + core::failureText(error));
    }
}

// Runs the whole decode on the calling thread. Empty audio returns before the library is opened.
// Chunks are decoded in time order, and a failure or stop in one of them discards the text
// gathered so far.
TranscriptionResult decodeWithSherpa(const NativeLibrary& library, quintptr recognizer, const AudioSource& audio,
                                     const std::function<void(double)>& progress, const std::atomic<bool>* stop)
{
    const PcmAudio pcm = loadPcmAudio(audio);
    if (pcm.isEmpty()) return TranscriptionResult::empty();
    const auto checkStop = [stop] {
        // A null flag means the decode cannot be stopped. A chunk already handed to the library
        // runs to its end, so a stop takes effect after at most one more chunk.
        if (stop && stop->load()) throw TranscriptionError(QStringLiteral("The transcription was stopped."));
    };
    const SherpaBindings b = SherpaBindings::open(library.path);
    const std::span<const float> samples(pcm.samples);

    QStringList texts;
    TranscriptionResult result;
    for (const SpeechSegment& chunk : planSpeechChunks(samples)) {
        // The share is measured at the start of the chunk: with 320,000 samples, a chunk starting
        // at 128,000 reports 0.4. The first report is 0, and 1 is never reported.
        if (progress) progress(double(chunk.start) / double(samples.size()));
        checkStop();
        const TranscriptionResult part = decodeSherpaChunk(
            b, recognizer, samples.subspan(std::size_t(chunk.start), std::size_t(chunk.end - chunk.start)));
        // A chunk without speech is left out of the list, since an empty entry would put a double
        // space into the joined text.
        if (part.text.isEmpty()) continue;
        texts << part.text;
        // Segment times count from the start of their chunk, so the chunk's own position is added.
        // At 16 kHz a chunk starting at sample 128,000 has an offset of 8,000,000 µs, and a
        // segment starting at 1.5 s inside it lands at 9.5 s.
        const Microseconds offset(std::llround(double(chunk.start) * 1'000'000.0 / kDecoderSampleRate));
        for (const auto& segment : part.segments) {
            result.segments.append(TranscriptSegment{segment.start + offset, segment.end + offset, segment.text, {}});
        }
    }
    result.text = texts.join(QLatin1Char(' '));
    return result;
}

namespace {

// The loaded recognizer, or none when sherpa-onnx returned null.
QCoro::Task<std::shared_ptr<LoadedModel>> startSherpaRecognizer(const NativeLibrary& candidate,
                                                                const ParakeetModelFiles& files,
                                                                const QString& provider, int threads,
                                                                const QString& folder)
{
    // The lambda copies every argument. The parameters are references, and the worker may still
    // run after the objects they refer to are gone.
    return core::runOnWorker(
        QThreadPool::globalInstance(), [candidate, files, provider, threads, folder]() -> std::shared_ptr<LoadedModel> {
            const quintptr recognizer = createSherpaRecognizer(candidate, files, provider, threads);
            // No LoadedModel is made for a null recognizer, so the caller can tell this failure by
            // the null pointer.
            if (recognizer == 0) return nullptr;
            // From here the LoadedModel owns the handle and frees it with the same library that
            // created it.
            return std::make_shared<LoadedModel>(candidate, recognizer, folder, &freeSherpaRecognizer);
        });
}

} // namespace

SherpaOnnxEngine::SherpaOnnxEngine(QString libraryFolder, QObject* parent)
    : TranscriptionEngine(parent), libraryFolder_(std::move(libraryFolder))
{}

// Gives one entry or none. An empty list is not an error here; load() turns it into a message for
// the user.
std::vector<NativeLibrary> SherpaOnnxEngine::candidates() const
{
    const QString path = QDir::cleanPath(QDir(libraryFolder_).filePath(kSherpaLibrary));
    if (!QFileInfo::exists(path)) return {};
    // The Linux package runs on the processor only.
    return {NativeLibrary{NativeBackend::cpu, path}};
}

// Checks everything that can be checked on disk before it drops the current model, so a missing or
// damaged folder leaves the engine with the model it had. Once unload() has run, a failure leaves
// it with none.
QCoro::Task<> SherpaOnnxEngine::load(QString folder, ModelFileExpectation)
{
    auto turn = beginLoad();
    const quint64 ticket = co_await turn;
    // Ends the turn on every way out, including exceptions. It is created only after beginLoad()
    // has granted the turn; a load that is turned away there must not end the turn of the load
    // still running.
    struct LoadScope {
        SherpaOnnxEngine* engine;
        ~LoadScope() { engine->endLoad(); }
    } scope{this};

    const auto candidates = this->candidates();
    if (candidates.empty()) {
        throw TranscriptionError(QStringLiteral(
            "No sherpa-onnx runtime found next to the application. Run scripts/deps.sh and rebuild: the build "
            "copies libsherpa-onnx-c-api.so and libonnxruntime.so next to the executable."));
    }
    const ParakeetModelFiles files = ParakeetModelFiles::in(folder);
    const QStringList paths{files.encoder, files.decoder, files.joiner, files.tokens};
    const QStringList names = ParakeetModelFiles::fileNames();
    // All files are checked for presence before any content is looked at, so an incomplete folder
    // is reported as incomplete even when another file is damaged too.
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!QFileInfo::exists(paths[i])) {
            throw TranscriptionError(QStringLiteral("The Parakeet model directory is incomplete: %1 is missing from "
                                                    "%2. Delete the model in Settings and download it again.")
                                         .arg(names[i], folder));
        }
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        const std::optional<qint64> expected; // the catalogue sizes the archive, not its files
        const auto problem = names[i] == QLatin1String("tokens.txt") ? tokenFileProblem(paths[i], expected)
                                                                     : onnxModelFileProblem(paths[i], expected);
        if (problem) {
            throw TranscriptionError(QStringLiteral("The Parakeet model directory is damaged: %1 in %2 cannot be "
                                                    "used (%3). Delete the model in Settings and download it again.")
                                         .arg(names[i], folder, *problem));
        }
    }

    // The old model goes before the new one is created, so the engine itself does not hold two at
    // once. A decode still running keeps the old one alive until it returns.
    unload();
    QCoro::Task<core::BackendSearch> searching = core::tryEachBackend<NativeLibrary>(
        candidates,
        [this, files, folder, ticket](NativeLibrary candidate) { return loadOn(candidate, files, folder, ticket); },
        QStringLiteral("sherpa-onnx"), endsBackendSearch);
    const core::BackendSearch search = co_await searching;
    if (search.started) co_return;
    // Reached when no candidate started; the reasons collected from the attempts follow, one per
    // line.
    throw TranscriptionError(QStringLiteral("Unable to load the Parakeet model on any backend.\n")
                             + search.failures.join(QLatin1Char('\n')));
}

QCoro::Task<std::optional<QString>> SherpaOnnxEngine::loadOn(NativeLibrary candidate, ParakeetModelFiles files,
                                                             QString folder, quint64 ticket)
{
    const QString backend = nativeBackendName(candidate.backend);
    const int threads = decoderThreadCount();
    // Only the cuda backend gets the "cuda" provider, and every other backend runs as "cpu".
    // candidates() lists the cpu backend alone.
    const QString provider = candidate.backend == NativeBackend::cuda ? QStringLiteral("cuda") : QStringLiteral("cpu");
    QCoro::Task<std::shared_ptr<LoadedModel>> starting = startSherpaRecognizer(candidate, files, provider, threads,
                                                                               folder);
    std::shared_ptr<LoadedModel> loaded = co_await starting;
    // A newer request may have arrived while the worker was busy. This is tested before the null
    // check, so an overtaken load ends as replaced and not as a failed backend; the throw also
    // drops `loaded`, which frees the new recognizer.
    if (superseded(ticket)) throwSuperseded();
    // A returned text counts as the reason this candidate failed, while nullopt below means the
    // model is in place.
    if (!loaded) co_return QStringLiteral("SherpaOnnxCreateOfflineRecognizer returned null");
    setModel(loaded);
    // Lets go of the coroutine's own hold, so that a later unload() can free the model without
    // waiting for this frame to be destroyed.
    loaded.reset();
    logger().info(QStringLiteral("sherpa-onnx ready on %1 (provider: %2)").arg(backend, provider));
    co_return std::nullopt;
}

namespace {

// Outside the coroutine on purpose: the worker gets the only other hold on the model.
QCoro::Task<TranscriptionResult> startSherpaDecode(std::shared_ptr<LoadedModel> model, TranscriptionRequest request,
                                                   std::shared_ptr<std::atomic<int>> counter)
{
    return core::runOnWorker(
        QThreadPool::globalInstance(),
        [model = std::move(model), request = std::move(request), counter = std::move(counter)]() mutable {
            // The count goes up when the worker starts, not when the decode is queued. Declared
            // before `held`, it is destroyed after it, so the count falls only once this worker
            // has let go of the model.
            DecodeScope running(counter);
            // Let go of the model here, whatever the decode ends with.
            const std::shared_ptr<LoadedModel> held = std::move(model);
            return decodeWithSherpa(held->library(), held->handle(), request.audio, request.progress,
                                    request.stop.get());
        });
}

} // namespace

// The model and the stop flag are taken at the time of the call. A later unload() or load does not
// disturb this decode, because the worker shares ownership of the model it started with.
QCoro::Task<TranscriptionResult> SherpaOnnxEngine::transcribe(TranscriptionRequest request)
{
    if (!isLoaded()) throw TranscriptionError(QStringLiteral("No transcription model is loaded."));
    QCoro::Task<TranscriptionResult> decoding = startSherpaDecode(model(), withStop(std::move(request)),
                                                                  decodeCounter());
    co_return co_await decoding;
}

} // namespace parlavox::speech
