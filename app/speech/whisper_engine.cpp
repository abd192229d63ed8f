/*
 * Runs whisper.cpp: finds a backend that can load the model, decodes on worker threads and keeps
 * one decoding state for reuse. load() takes its turn, checks the file, drops the old model and
 * tries the candidates in order through loadOn(), which registers the ggml back-ends, probes the
 * devices and has a worker create the context. transcribe() gives a worker a shared hold on the
 * model, so unloading during a decode frees the context only when that decode ends. A finished
 * decode parks its state in the WhisperModel, and a timer frees a large one left idle.
 */
#include "app/speech/whisper_engine.h"

#include "app/core/app_logger.h"
#include "app/core/async.h"
#include "app/core/native_backend.h"
#include "app/core/error.h"
#include "app/speech/decoder_threads.h"
#include "app/speech/pcm_audio_loader.h"
#include "app/speech/transcription_error.h"
#include "app/speech/whisper_bindings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>
#include <QThreadPool>

namespace parlavox::speech {

namespace {

const QString kWhisperLibrary = QStringLiteral("libwhisper.so");
const QString kCudaBackendLibrary = QStringLiteral("libggml-cuda.so");

core::AppLogger& logger()
{
    return core::AppLogger::instance();
}

whisper_context* asContext(quintptr address)
{
    return reinterpret_cast<whisper_context*>(address);
}

// Reads every segment of a finished decode, tokens with their probabilities.
TranscriptionResult readWhisperResult(const WhisperBindings& b, whisper_context* context, whisper_state* state)
{
    TranscriptionResult result;
    const int segments = b.whisper_full_n_segments_from_state(state);
    const whisper_token eot = b.whisper_token_eot(context);
    for (int i = 0; i < segments; ++i) {
        TranscriptSegment segment;
        const char* text = b.whisper_full_get_segment_text_from_state(state, i);
        segment.text = text ? QString::fromUtf8(text) : QString();
        if (!segment.text.isEmpty()) result.text += segment.text;
        // whisper.cpp counts time in steps of 10 ms: 150 becomes 1500 ms.
        segment.start = std::chrono::milliseconds(b.whisper_full_get_segment_t0_from_state(state, i) * 10);
        segment.end = std::chrono::milliseconds(b.whisper_full_get_segment_t1_from_state(state, i) * 10);
        // A character may be split across tokens: the decoder keeps the partial bytes for
        // the next token instead of failing or inventing characters.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const int tokens = b.whisper_full_n_tokens_from_state(state, i);
        for (int j = 0; j < tokens; ++j) {
            // Ids from the end-of-text token upward are special tokens and timestamps, not spoken
            // text.
            if (b.whisper_full_get_token_id_from_state(state, i, j) >= eot) continue;
            const char* tokenText = b.whisper_full_get_token_text_from_state(context, state, i, j);
            const float probability = b.whisper_full_get_token_p_from_state(state, i, j);
            // With "é" split as C3 and A9 over two tokens, the first decodes to an empty text and
            // the second to "é".
            segment.tokens.append(
                TranscriptToken{decoder.decode(QByteArrayView(tokenText ? tokenText : "")), double(probability)});
        }
        result.segments.append(std::move(segment));
    }
    return result;
}

} // namespace

QString whisperLanguage(const QString& requested)
{
    return requested.isEmpty() || requested == QLatin1String("auto") ? QStringLiteral("auto") : requested;
}

// Overwrites the library's defaults for one decode. p.language points into the caller's byte
// array, which must stay alive and unchanged until the decode has returned.
void applyWhisperRequest(whisper_full_params& p, const TranscriptionRequest& request, int threads,
                         const QByteArray& language)
{
    p.n_threads = threads;
    p.language = language.constData();
    p.detect_language = language == "auto";
    p.no_timestamps = false;
    p.entropy_thold = float(request.entropyThreshold);
    // Limits the earlier text fed back to the decoder as prompt to 64 tokens, far below the
    // default of 16384.
    p.n_max_text_ctx = 64;
    p.print_progress = false;
    p.print_realtime = false;
    p.print_timestamps = false;
    p.print_special = false;
    if (request.beamSize > 1) p.beam_search.beam_size = request.beamSize;
    p.vad = false;
}

void loadGgmlBackends(const NativeLibrary& candidate)
{
    static std::mutex mutex;
    // Remembers library paths for the life of the process. The CUDA and CPU candidates share one
    // path, so the second finds its back-ends registered and returns at once; the lock keeps two
    // threads from registering them twice.
    static QSet<QString> loaded;
    const std::lock_guard lock(mutex);
    if (loaded.contains(candidate.path)) return;
    const WhisperBindings b(openSharedLibrary(candidate.path));
    // An explicit folder: neither the working directory nor another folder is searched.
    const QByteArray folder = QFile::encodeName(QFileInfo(candidate.path).absolutePath());
    b.ggml_backend_load_all_from_path(folder.constData());
    // Recorded only after the calls above: if opening the library throws, a later call tries
    // again.
    loaded.insert(candidate.path);
}

// An empty list means that nothing is known about the devices: a failure ends there too, and
// loadOn() does not take it for a missing GPU.
std::vector<GgmlDevice> probeGgmlDevices(const NativeLibrary& candidate)
{
    try {
        loadGgmlBackends(candidate);
        const WhisperBindings b(openSharedLibrary(candidate.path));
        std::vector<GgmlDevice> devices;
        const size_t count = b.ggml_backend_dev_count();
        for (size_t i = 0; i < count; ++i) {
            ggml_backend_dev_t device = b.ggml_backend_dev_get(i);
            if (!device) continue;
            const char* name = b.ggml_backend_dev_name(device);
            const char* description = b.ggml_backend_dev_description(device);
            devices.push_back(GgmlDevice{QString::fromUtf8(name ? name : ""),
                                         QString::fromUtf8(description ? description : ""),
                                         ggmlDeviceTypeFromInt(int(b.ggml_backend_dev_type(device)))});
        }
        return devices;
    } catch (const std::exception&) {
        return {};
    }
}

// Returns the context's address, or 0 when whisper.cpp could not create it; a missing CPU back-end
// or a changed layout throws instead. Registration comes first because the CPU lookup below
// searches what it registered.
quintptr createWhisperContext(const NativeLibrary& candidate, const QString& modelPath)
{
    loadGgmlBackends(candidate);
    const WhisperBindings b = WhisperBindings::open(candidate.path);
    // whisper.cpp needs ggml's CPU back-end even beside a GPU; it would crash without one.
    if (!b.ggml_backend_dev_by_type(GGML_BACKEND_DEVICE_TYPE_CPU)) {
        throw NativeInterfaceError(QStringLiteral("no build of ggml's CPU back-end for this processor next to ")
                                   + candidate.path);
    }
    whisper_context_params* params = b.whisper_context_default_params_by_ref();
    if (!params) throw NativeInterfaceError("whisper_context_default_params_by_ref returned null");
    // Both candidates open the same library, so this flag is what separates a CPU load from a GPU
    // load.
    params->use_gpu = candidate.backend != NativeBackend::cpu;
    const QByteArray path = QFile::encodeName(modelPath);
    whisper_context* context = nullptr;
    try {
        // No default state: each decode makes (or reuses) its own, so a loaded model that
        // never decodes holds only its weights.
        context = b.whisper_init_from_file_with_params_no_state(path.constData(), *params);
    } catch (...) {
        b.whisper_free_context_params(params);
        throw;
    }
    b.whisper_free_context_params(params);
    return reinterpret_cast<quintptr>(context);
}

void freeWhisperContext(const NativeLibrary& library, quintptr context)
{
    try {
        const WhisperBindings b = WhisperBindings::open(library.path);
        b.whisper_free(asContext(context));
    } catch (const std::exception& error) {
        logger().warning(QStringLiteral("Failed to release the whisper context: ") + core::failureText(error));
    }
}

// Estimates a decoding state from its caches alone: a key and a value of two bytes each, with
// positions rounded up to multiples of 256. For text and audio width 1280, 32 text layers, 448
// text and 1500 audio positions, the text caches count 1280 * 32 * (512 + 1536) = 83886080 and the
// pad cache 1280 * 1536 = 1966080; times four, that is 343408640 bytes, about 343 MB.
qint64 estimateWhisperStateBytes(const NativeLibrary& library, quintptr context)
{
    const WhisperBindings b = WhisperBindings::open(library.path);
    whisper_context* c = asContext(context);
    const auto padded = [](qint64 n) { return (n + 255) / 256 * 256; };
    constexpr qint64 keyAndValue = 2, halfFloat = 2;
    const qint64 textCaches = qint64(b.whisper_model_n_text_state(c)) * b.whisper_model_n_text_layer(c)
        * (padded(b.whisper_model_n_text_ctx(c)) + padded(b.whisper_model_n_audio_ctx(c)));
    const qint64 padCache = qint64(b.whisper_model_n_audio_state(c)) * padded(b.whisper_model_n_audio_ctx(c));
    return keyAndValue * halfFloat * (textCaches + padCache);
}

WhisperModel::WhisperModel(NativeLibrary library, quintptr context, QString path, qint64 stateBytes)
    : LoadedModel(std::move(library), context, std::move(path), &freeWhisperContext), stateBytes_(stateBytes)
{}

// Runs before the base class destructor, so the state goes while the library record and the
// context still exist.
WhisperModel::~WhisperModel()
{
    freeIdleState();
}

bool WhisperModel::holdsIdleState()
{
    const std::lock_guard lock(mutex_);
    return idleState_ != 0;
}

// Takes the state out of the slot before freeing it, so a decode cannot pick it up meanwhile and
// two callers cannot both free it. The catch matters in the destructor, where an escaping
// exception would end the process.
void WhisperModel::freeIdleState()
{
    const quintptr state = takeIdleState();
    if (state == 0) return;
    try {
        const WhisperBindings b = WhisperBindings::open(library().path);
        b.whisper_free_state(reinterpret_cast<whisper_state*>(state));
    } catch (const std::exception& error) {
        logger().warning(QStringLiteral("Failed to release the whisper decoding state: ") + core::failureText(error));
    }
}

// Ownership moves to the caller and the slot becomes 0, so a second decode at the same time gets 0
// and creates its own state.
quintptr WhisperModel::takeIdleState()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(idleState_, 0);
}

// Ownership moves here only on true; on false the slot is taken and the caller must free its
// state.
bool WhisperModel::keepIdleState(quintptr state)
{
    const std::lock_guard lock(mutex_);
    if (idleState_ != 0) return false;
    idleState_ = state;
    return true;
}

// Does the whole decode on the calling thread. model may be null: the state is then created and
// freed within this call. Empty audio returns an empty result before the library is opened; a stop
// or a failure throws.
TranscriptionResult decodeWithWhisper(const NativeLibrary& library, quintptr context,
                                      const TranscriptionRequest& request, int threads, WhisperModel* model)
{
    const PcmAudio audio = loadPcmAudio(request.audio);
    if (audio.isEmpty()) return TranscriptionResult::empty();
    const auto stopped = [&request] { return request.stop && request.stop->load(); };
    if (stopped()) throw TranscriptionError(QStringLiteral("The transcription was stopped."));

    const WhisperBindings b = WhisperBindings::open(library.path);
    const auto strategy = request.beamSize > 1 ? WHISPER_SAMPLING_BEAM_SEARCH : WHISPER_SAMPLING_GREEDY;
    whisper_full_params* params = b.whisper_full_default_params_by_ref(strategy);
    if (!params) throw NativeInterfaceError("whisper_full_default_params_by_ref returned null");
    const QByteArray language = whisperLanguage(request.language).toUtf8();
    whisper_state* state = nullptr;
    bool decoded = false;
    const auto freeAll = [&] {
        // A state that went through a full decode serves the next one; others are freed.
        if (state && !(decoded && model && model->keepIdleState(reinterpret_cast<quintptr>(state)))) {
            // Overlapping decodes can end with two states for the one slot: keepIdleState()
            // refuses the second, which is freed here.
            b.whisper_free_state(state);
        }
        b.whisper_free_params(params);
    };
    try {
        applyWhisperRequest(*params, request, threads, language);
        if (request.progress) {
            // A C function pointer cannot carry captures, so the callback gets the address of
            // request.progress, which outlives the call; 37 percent arrives as 0.37.
            params->progress_callback = [](whisper_context*, whisper_state*, int percent, void* told) {
                (*static_cast<const std::function<void(double)>*>(told))(percent / 100.0);
            };
            params->progress_callback_user_data = const_cast<std::function<void(double)>*>(&request.progress);
        }
        if (request.stop) {
            params->abort_callback = [](void* stop) { return static_cast<const std::atomic<bool>*>(stop)->load(); };
            params->abort_callback_user_data = const_cast<std::atomic<bool>*>(request.stop.get());
        }
        if (model) state = reinterpret_cast<whisper_state*>(model->takeIdleState());
        if (!state) state = b.whisper_init_state(asContext(context));
        if (!state) throw TranscriptionError(QStringLiteral("whisper_init_state returned null."));
        const int status = b.whisper_full_with_state(asContext(context), state, *params, audio.samples.data(),
                                                     int(audio.samples.size()));
        // Looked at before the status: an aborted decode also returns a nonzero status and would
        // be reported as a failure of whisper_full. A stop that arrives at the very end discards
        // the finished result too.
        if (stopped()) throw TranscriptionError(QStringLiteral("The transcription was stopped."));
        if (status != 0) {
            throw TranscriptionError(QStringLiteral("whisper_full failed with status %1.").arg(status));
        }
        TranscriptionResult result = readWhisperResult(b, asContext(context), state);
        // Set only once the result has been copied out: after freeAll() another decode may already
        // be using this state.
        decoded = true;
        freeAll();
        return result;
    } catch (...) {
        freeAll();
        throw;
    }
}

namespace {

// The loaded model, or none when whisper_init returned null.
QCoro::Task<std::shared_ptr<LoadedModel>> startWhisperContext(const NativeLibrary& candidate, const QString& path)
{
    return core::runOnWorker(QThreadPool::globalInstance(), [candidate, path]() -> std::shared_ptr<LoadedModel> {
        const quintptr context = createWhisperContext(candidate, path);
        if (context == 0) return nullptr;
        qint64 stateBytes = 0;
        try {
            stateBytes = estimateWhisperStateBytes(candidate, context);
        } catch (const std::exception& error) {
            logger().warning(QStringLiteral("whisper.cpp: no estimate of the decoding state: ")
                             + core::failureText(error));
        }
        return std::make_shared<WhisperModel>(candidate, context, path, stateBytes);
    });
}

} // namespace

WhisperEngine::WhisperEngine(QString libraryFolder, QObject* parent)
    : TranscriptionEngine(parent), libraryFolder_(std::move(libraryFolder))
{
    idleStateTimer_.setSingleShot(true);
    connect(&idleStateTimer_, &QTimer::timeout, this, &WhisperEngine::releaseIdleState);
}

bool WhisperEngine::holdsIdleState() const
{
    auto* whisper = dynamic_cast<WhisperModel*>(model().get());
    return whisper && whisper->holdsIdleState();
}

// Starting a running timer begins the period anew, so it counts from the latest decode. States
// below the size limit are left parked until the model itself goes.
void WhisperEngine::scheduleIdleStateRelease()
{
    auto* whisper = dynamic_cast<WhisperModel*>(model().get());
    if (!whisper || whisper->stateBytes() < idleStatePolicy_.largeStateBytes) return;
    idleStateTimer_.start(idleStatePolicy_.idlePeriod);
}

void WhisperEngine::releaseIdleState()
{
    // A decode still running keeps its state and schedules this again when it ends.
    if (runningDecodes() > 0) return;
    if (auto* whisper = dynamic_cast<WhisperModel*>(model().get())) {
        if (!whisper->holdsIdleState()) return;
        whisper->freeIdleState();
        logger().info(QStringLiteral("whisper.cpp: freed the idle decoding state (about %1 MB).")
                          .arg(whisper->stateBytes() / 1000000));
    }
}

// Lists the choices in order of preference without opening a library: CUDA first if its back-end
// file exists, then CPU. Without libwhisper.so the list is empty.
std::vector<NativeLibrary> WhisperEngine::candidates() const
{
    const QDir folder(libraryFolder_);
    const QString path = QDir::cleanPath(folder.filePath(kWhisperLibrary));
    if (!QFileInfo::exists(path)) return {};
    std::vector<NativeLibrary> list;
    if (QFileInfo::exists(folder.filePath(kCudaBackendLibrary))) list.push_back({NativeBackend::cuda, path});
    list.push_back({NativeBackend::cpu, path});
    return list;
}

// Loads the model on the first backend that works, or throws. A missing runtime or an unusable
// file is found before unload(), so the current model survives those errors; once the search has
// started, a failure leaves the engine without one.
QCoro::Task<> WhisperEngine::load(QString path, ModelFileExpectation expectation)
{
    auto turn = beginLoad();
    const quint64 ticket = co_await turn;
    // Declared after the wait, so endLoad() runs only for a turn that was obtained, and then on
    // return and exception alike.
    struct LoadScope {
        WhisperEngine* engine;
        ~LoadScope() { engine->endLoad(); }
    } scope{this};

    const auto candidates = this->candidates();
    if (candidates.empty()) {
        throw TranscriptionError(QStringLiteral(
            "No whisper runtime found next to the application. Run scripts/deps.sh and rebuild: the build "
            "copies libwhisper.so and its ggml libraries next to the executable."));
    }
    if (const auto problem = whisperModelFileProblem(path, expectation)) {
        throw TranscriptionError(QStringLiteral("The whisper model file %1 cannot be used: %2. Delete the model "
                                                "in Settings and download it again.")
                                     .arg(path, *problem));
    }

    // Dropped before the new model loads, so the two need not fit in memory together unless a
    // running decode still holds the old one.
    unload();
    QCoro::Task<core::BackendSearch> searching = core::tryEachBackend<NativeLibrary>(
        candidates, [this, path, ticket](NativeLibrary candidate) { return loadOn(candidate, path, ticket); },
        QStringLiteral("whisper.cpp"), endsBackendSearch);
    const core::BackendSearch search = co_await searching;
    if (search.started) co_return;
    throw TranscriptionError(QStringLiteral("Unable to load the whisper model on any backend.\n")
                             + search.failures.join(QLatin1Char('\n')));
}

// Tries one backend: nullopt means the model is loaded, a text is the reason to go on to the next
// one. Exceptions go to the search, where endsBackendSearch() sorts them.
QCoro::Task<std::optional<QString>> WhisperEngine::loadOn(NativeLibrary candidate, QString path, quint64 ticket)
{
    const QString backend = nativeBackendName(candidate.backend);
    // Loading the back-ends opens a library per build of the CPU back-end: off the UI thread.
    QCoro::Task<> registering = core::runOnWorker(QThreadPool::globalInstance(), [candidate] {
        try {
            loadGgmlBackends(candidate);
        } catch (const std::exception&) {
            // The probe finds no device and the context creation reports the failure.
        }
    });
    co_await registering;
    const auto devices = probeGgmlDevices(candidate);
    const bool hasGpu = std::any_of(devices.begin(), devices.end(), [](const GgmlDevice& d) {
        return d.type == GgmlDeviceType::gpu || d.type == GgmlDeviceType::igpu;
    });
    // An empty list does not rule the GPU out, as the probe may have failed; only a list that
    // names devices but no GPU skips the backend.
    if (candidate.backend != NativeBackend::cpu && !devices.empty() && !hasGpu) {
        logger().info(QStringLiteral("whisper.cpp: %1 has no usable GPU device, trying the next backend").arg(backend));
        co_return QStringLiteral("no GPU device reported");
    }
    QCoro::Task<std::shared_ptr<LoadedModel>> starting = startWhisperContext(candidate, path);
    std::shared_ptr<LoadedModel> loaded = co_await starting;
    if (superseded(ticket)) throwSuperseded(); // the new context is freed right here
    if (!loaded) co_return QStringLiteral("whisper_init returned null");
    QStringList deviceTexts;
    for (const auto& device : devices) deviceTexts << device.toString();
    setModel(loaded);
    // The coroutine frame may live on after this; a hold left in it would keep the model in memory
    // after unload().
    loaded.reset();
    logger().info(
        QStringLiteral("whisper.cpp ready on %1: %2")
            .arg(backend,
                 deviceTexts.isEmpty() ? QStringLiteral("devices unknown") : deviceTexts.join(QStringLiteral(", "))));
    co_return std::nullopt;
}

namespace {

// Outside the coroutine on purpose: the worker gets the only other hold on the model, and
// lets it go as soon as its decode returns.
QCoro::Task<TranscriptionResult> startWhisperDecode(std::shared_ptr<LoadedModel> model,
                                                    const TranscriptionRequest& request, int threads,
                                                    std::shared_ptr<std::atomic<int>> counter)
{
    return core::runOnWorker(QThreadPool::globalInstance(),
                             [model = std::move(model), request, threads, counter = std::move(counter)]() mutable {
                                 // Declared before held and so destroyed after it: the decode
                                 // still counts as running while the model is being freed.
                                 DecodeScope running(counter);
                                 // The last decode of an unloaded model frees it here, whatever the decode ends with.
                                 const std::shared_ptr<LoadedModel> held = std::move(model);
                                 return decodeWithWhisper(held->library(), held->handle(), request, threads,
                                                          dynamic_cast<WhisperModel*>(held.get()));
                             });
}

} // namespace

// Throws without a model; otherwise it awaits the worker's decode without blocking this thread.
// model() is passed on directly and not kept in a local, which would hold the model in the
// coroutine frame.
QCoro::Task<TranscriptionResult> WhisperEngine::transcribe(TranscriptionRequest request)
{
    if (!isLoaded()) throw TranscriptionError(QStringLiteral("No transcription model is loaded."));
    // The engine may be deleted during the wait; the check before scheduling keeps a dead one from
    // being touched.
    const QPointer<WhisperEngine> alive(this);
    QCoro::Task<TranscriptionResult> decoding = startWhisperDecode(model(), withStop(std::move(request)),
                                                                   decoderThreadCount(), decodeCounter());
    std::optional<TranscriptionResult> result;
    // The failure is kept and rethrown later, so that the idle release is scheduled after a failed
    // decode as well.
    std::exception_ptr failure;
    try {
        result = co_await decoding;
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive) scheduleIdleStateRelease();
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*result);
}

} // namespace parlavox::speech
