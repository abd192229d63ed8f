#pragma once

#include "app/speech/shared_library.h"
#include "app/speech/transcription_engine.h"

#include <QByteArray>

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
    explicit WhisperEngine(QString libraryFolder = nativeLibraryFolder(), QObject* parent = nullptr);

    // A GPU-capable build when one is shipped, then the processor.
    std::vector<NativeLibrary> candidates() const;

    QCoro::Task<> load(QString path, ModelFileExpectation expectation = {}) override;
    QCoro::Task<TranscriptionResult> transcribe(TranscriptionRequest request) override;

private:
    QString libraryFolder_;
};

// Compute devices ggml reports through the candidate's library; empty when the probe fails.
std::vector<GgmlDevice> probeGgmlDevices(const NativeLibrary& candidate);

// A loaded whisper.cpp context and one idle decoding state kept for the next decode
// (creating a state allocates its compute buffers: about 0.1 s at base size). A decode
// always has a state of its own; a second concurrent decode creates another.
class WhisperModel : public LoadedModel {
public:
    WhisperModel(NativeLibrary library, quintptr context, QString path);
    ~WhisperModel() override;

    quintptr takeIdleState();             // 0 when none is idle
    bool keepIdleState(quintptr state);   // false when one is already kept: the caller frees it

private:
    std::mutex mutex_;
    quintptr idleState_ = 0;
};

// Worker steps, usable on any thread.
quintptr createWhisperContext(const NativeLibrary& candidate, const QString& modelPath);
// `model`, when given, lends and takes back the decoding state.
TranscriptionResult decodeWithWhisper(const NativeLibrary& library, quintptr context,
                                      const TranscriptionRequest& request, int threads,
                                      WhisperModel* model = nullptr);
void freeWhisperContext(const NativeLibrary& library, quintptr context);

// The language handed to whisper.cpp: "auto" for empty or "auto".
QString whisperLanguage(const QString& requested);
// Sets the request's fields on the library's defaults; `language` must outlive the decode.
void applyWhisperRequest(whisper_full_params& params, const TranscriptionRequest& request, int threads,
                         const QByteArray& language);

} // namespace parlavox::speech
