#pragma once

#include "app/speech/shared_library.h"
#include "app/speech/transcription_engine.h"

#include <QByteArray>
#include <QTimer>

#include <chrono>
#include <mutex>
#include <vector>

struct whisper_full_params;

namespace parlavox::speech {

class WhisperBindings;

// The whisper.cpp engine: libwhisper opened at run time from the App's folder, a context
// per loaded model, a fresh decoding state per request.
class WhisperEngine : public TranscriptionEngine {
    Q_OBJECT

public:
    // When the kept decoding state of an idle model is freed.
    struct IdleStatePolicy {
        std::chrono::milliseconds idlePeriod{60'000}; // after the last decode
        qint64 largeStateBytes = 64 << 20;            // states estimated below this stay
    };

    explicit WhisperEngine(QString libraryFolder = nativeLibraryFolder(), QObject* parent = nullptr);

    void setIdleStatePolicy(IdleStatePolicy policy) { idleStatePolicy_ = policy; }
    // Whether the loaded model keeps a decoding state for the next decode, and whether it is
    // to be freed once the idle period passes.
    bool holdsIdleState() const;
    bool isIdleStateReleaseScheduled() const { return idleStateTimer_.isActive(); }

    // A GPU-capable build when one is shipped, then the processor.
    std::vector<NativeLibrary> candidates() const;

    QCoro::Task<> load(QString path, ModelFileExpectation expectation = {}) override;
    QCoro::Task<TranscriptionResult> transcribe(TranscriptionRequest request) override;

private:
    // Loads the model with one library; no reason when it did, or why it did not.
    QCoro::Task<std::optional<QString>> loadOn(NativeLibrary candidate, QString path, quint64 ticket);
    void scheduleIdleStateRelease();
    void releaseIdleState();

    QString libraryFolder_;
    IdleStatePolicy idleStatePolicy_;
    QTimer idleStateTimer_;
};

// Registers the ggml compute back-ends shipped beside the candidate's library: for the
// processor, the build of the CPU back-end that suits this processor best among those shipped
// (one per instruction-set level). Only that folder is searched. Once per library; any thread.
void loadGgmlBackends(const NativeLibrary& candidate);

// Compute devices ggml reports through the candidate's library (its back-ends loaded first);
// empty when the probe fails.
std::vector<GgmlDevice> probeGgmlDevices(const NativeLibrary& candidate);

// A loaded whisper.cpp context and one idle decoding state kept for the next decode
// (creating a state allocates its compute buffers: about 0.1 s at base size). A decode
// always has a state of its own; a second concurrent decode creates another. The engine
// frees the kept state of a large model once it has been idle for a while.
class WhisperModel : public LoadedModel {
public:
    WhisperModel(NativeLibrary library, quintptr context, QString path, qint64 stateBytes = 0);
    ~WhisperModel() override;

    quintptr takeIdleState();           // 0 when none is idle
    bool keepIdleState(quintptr state); // false when one is already kept: the caller frees it
    bool holdsIdleState();
    void freeIdleState();
    // The estimated memory of one decoding state (its attention caches).
    qint64 stateBytes() const { return stateBytes_; }

private:
    std::mutex mutex_;
    quintptr idleState_ = 0;
    qint64 stateBytes_;
};

// The attention caches a decoding state of this context allocates, in bytes: a lower bound of
// its memory (the compute buffers come on top).
qint64 estimateWhisperStateBytes(const NativeLibrary& library, quintptr context);

// Worker steps, usable on any thread.
quintptr createWhisperContext(const NativeLibrary& candidate, const QString& modelPath);
// `model`, when given, lends and takes back the decoding state.
TranscriptionResult decodeWithWhisper(const NativeLibrary& library, quintptr context,
                                      const TranscriptionRequest& request, int threads, WhisperModel* model = nullptr);
void freeWhisperContext(const NativeLibrary& library, quintptr context);

// The language handed to whisper.cpp: "auto" for empty or "auto".
QString whisperLanguage(const QString& requested);
// Sets the request's fields on the library's defaults; `language` must outlive the decode.
void applyWhisperRequest(whisper_full_params& params, const TranscriptionRequest& request, int threads,
                         const QByteArray& language);

} // namespace parlavox::speech
