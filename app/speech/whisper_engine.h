#pragma once

#include "app/speech/shared_library.h"
#include "app/speech/transcription_engine.h"

#include <QByteArray>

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

// Worker steps, usable on any thread.
quintptr createWhisperContext(const NativeLibrary& candidate, const QString& modelPath);
TranscriptionResult decodeWithWhisper(const NativeLibrary& library, quintptr context,
                                      const TranscriptionRequest& request, int threads);
void freeWhisperContext(const NativeLibrary& library, quintptr context);

// The language handed to whisper.cpp: "auto" for empty or "auto".
QString whisperLanguage(const QString& requested);
// Sets the request's fields on the library's defaults; `language` must outlive the decode.
void applyWhisperRequest(whisper_full_params& params, const TranscriptionRequest& request, int threads,
                         const QByteArray& language);

} // namespace parlavox::speech
