#pragma once

#include "app/speech/shared_library.h"
#include "app/speech/speech_chunk_plan.h"
#include "app/speech/transcription_engine.h"

#include <QStringList>

namespace parlavox::speech {

// The four files of an extracted Parakeet model, in the order they are checked.
struct ParakeetModelFiles {
    QString encoder;
    QString decoder;
    QString joiner;
    QString tokens;

    static ParakeetModelFiles in(const QString& folder);
    static QStringList fileNames();
};

// The sherpa-onnx engine: the C API library opened at run time from the App's folder, one
// offline recognizer per loaded model, one stream per decoded chunk.
class SherpaOnnxEngine : public TranscriptionEngine {
    Q_OBJECT

public:
    explicit SherpaOnnxEngine(QString libraryFolder = nativeLibraryFolder(), QObject* parent = nullptr);

    std::vector<NativeLibrary> candidates() const;

    QCoro::Task<> load(QString folder, ModelFileExpectation expectation = {}) override;
    QCoro::Task<TranscriptionResult> transcribe(TranscriptionRequest request) override;

private:
    // Loads the model with one library; no reason when it did, or why it did not.
    QCoro::Task<std::optional<QString>> loadOn(NativeLibrary candidate, ParakeetModelFiles files, QString folder,
                                               quint64 ticket);

    QString libraryFolder_;
};

// The version text of the library (throws SherpaOnnxAbiMismatchError when it is not the pinned one).
QString checkSherpaOnnxLibrary(const QString& libraryPath);

// Worker steps, usable on any thread.
quintptr createSherpaRecognizer(const NativeLibrary& candidate, const ParakeetModelFiles& files,
                                const QString& provider, int threads);
// `progress`, when given, is told the share of the audio decoded before each chunk; `stop`,
// once true, fails the decode before its next chunk.
TranscriptionResult decodeWithSherpa(const NativeLibrary& library, quintptr recognizer, const AudioSource& audio,
                                     const std::function<void(double)>& progress = {},
                                     const std::atomic<bool>* stop = nullptr);
void freeSherpaRecognizer(const NativeLibrary& library, quintptr recognizer);

} // namespace parlavox::speech
