#pragma once

#include "app/audio/recorder_session.h"
#include "app/core/reactive_controller.h"
#include "app/speech/live_transcript.h"
#include "app/speech/pcm_sample_buffer.h"
#include "app/speech/transcription_engine.h"

#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <vector>

namespace parlavox::speech {

// What the preview reads of the application: whether it may run, whether the operation queue
// is busy, which engine decodes (that of the selected model, else the default model), and the
// post-processing chain of finished takes with the current options (text, language).
struct LiveTranscriberInputs {
    std::function<bool()> isAvailable;
    std::function<bool()> isQueueBusy;
    std::function<TranscriptionEngine&()> engine;
    std::function<QCoro::Task<QString>(QString text, QString language)> postProcess;
};

// The live preview of a take: listens to the recorder's PCM, cuts the buffered audio at
// pauses into windows, decodes each with the active engine (greedy) and post-processes it
// like a finished take; between cuts, a tentative decode of the whole buffer every tick. It
// drops the tentative tail when decoding takes more than 0.7 of real time and stops itself
// after two windows slower than real time. The take itself is never affected. UI thread only;
// one decode at a time.
class LiveTranscriber : public QObject, public core::ReactiveController {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY transcriptChanged)
    Q_PROPERTY(QString tentative READ tentative NOTIFY transcriptChanged)

public:
    using Clock = std::function<std::chrono::microseconds()>;
    static constexpr std::chrono::milliseconds kTickInterval{1500};
    static constexpr std::chrono::microseconds kTentativeMinimum{900000};

    LiveTranscriber(audio::RecorderSession& recorder, LiveTranscriberInputs inputs, Clock clock = {},
                    std::chrono::milliseconds tickInterval = kTickInterval, QObject* parent = nullptr);
    ~LiveTranscriber() override;

    bool isAvailable() const;
    bool isActive() const { return active_; }
    // Starts the preview of a take in this language; nothing when running or unavailable.
    void start(QString language);
    // Ends the preview once the running decode is over; the transcript stays.
    QCoro::Task<> stop();
    // stop, then the empty transcript.
    QCoro::Task<> reset();
    void dispose();

    LiveTranscript transcript() const { return transcript_.value(); }
    QBindable<LiveTranscript> bindableTranscript() { return &transcript_; }
    QString text() const { return transcript().text(); }
    QString tentative() const { return transcript().tentative; }
    const QString& language() const { return language_; }

Q_SIGNALS:
    void transcriptChanged();
    void decodeSettled();

private:
    void onRecorderState(audio::RecorderState state);
    void onPcm(const QByteArray& chunk);
    void startTicker();
    void step(bool allowTentative);
    std::vector<float> takeWindow(std::size_t position);
    void trackDecode(bool commit, std::vector<float> window);
    QCoro::Task<> runDecode(bool commit, std::vector<float> window);
    QCoro::Task<QString> decodeWindow(std::vector<float> window);
    QCoro::Task<> commitWindow(std::vector<float> window);
    QCoro::Task<> previewWindow(std::vector<float> window);
    void updatePace(std::chrono::microseconds speech, std::chrono::microseconds decodeTime);
    void publish(const LiveTranscript& next) { transcript_.setValue(next); }

    audio::RecorderSession& recorder_;
    LiveTranscriberInputs inputs_;
    Clock clock_;
    QTimer ticker_;
    PcmSampleBuffer buffer_;
    QMetaObject::Connection pcmConnection_;
    bool active_ = false;
    bool decoding_ = false;
    int slowCount_ = 0;
    QString language_ = QStringLiteral("auto");
    std::size_t lastTentativeLength_ = 0;

    Q_OBJECT_BINDABLE_PROPERTY(LiveTranscriber, LiveTranscript, transcript_, &LiveTranscriber::transcriptChanged)
};

} // namespace parlavox::speech
