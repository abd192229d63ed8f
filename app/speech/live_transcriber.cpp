/*
 * Runs the preview as a small state machine around one decode at a time. PCM chunks and timer
 * ticks both end in step, which asks findLiveCut for a window and hands it to runDecode; the text
 * comes back through commitWindow or previewWindow and is published as a new LiveTranscript.
 * active_ decides whether a result may still be published, decoding_ keeps a second decode out,
 * and decodeSettled tells a waiting stop that it may clear the buffer.
 */
#include "live_transcriber.h"

#include "app/core/async.h"
#include "app/core/app_logger.h"
#include "app/speech/live_cut.h"

#include <QCoroSignal>
#include <QElapsedTimer>

namespace parlavox::speech {

namespace {

using core::AppLogger;
using std::chrono::microseconds;

microseconds monotonicNow()
{
    // The clock starts at the first call, so its values mean something only as differences.
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return microseconds(clock.nsecsElapsed() / 1000);
}

} // namespace

LiveTranscriber::LiveTranscriber(audio::RecorderSession& recorder, LiveTranscriberInputs inputs, Clock clock,
                                 std::chrono::milliseconds tickInterval, QObject* parent)
    : QObject(parent), recorder_(recorder), inputs_(std::move(inputs)),
      clock_(clock ? std::move(clock) : Clock(&monotonicNow))
{
    ticker_.setInterval(tickInterval);
    connect(&ticker_, &QTimer::timeout, this, [this] { step(true); });
    observe(recorder_.bindableState(), [this] { onRecorderState(recorder_.state()); });
}

LiveTranscriber::~LiveTranscriber()
{
    QObject::disconnect(pcmConnection_);
}

bool LiveTranscriber::isAvailable() const
{
    return inputs_.isAvailable && inputs_.isAvailable();
}

void LiveTranscriber::start(QString language)
{
    if (active_ || !isAvailable()) return;
    active_ = true;
    slowCount_ = 0;
    language_ = std::move(language);
    buffer_.reset();
    lastTentativeLength_ = 0;
    // The fresh transcript also puts the pace back to keepingUp; step would return at once if the
    // last take had ended behind.
    publish(LiveTranscript{});
    pcmConnection_ = connect(&recorder_, &audio::RecorderSession::pcmChunk, this, &LiveTranscriber::onPcm);
    startTicker();
}

void LiveTranscriber::startTicker()
{
    ticker_.stop();
    ticker_.start();
}

void LiveTranscriber::onRecorderState(audio::RecorderState state)
{
    switch (state) {
    case audio::RecorderState::idle: {
        core::startDetached(stop(), QStringLiteral("Stopping the live transcript"));
        break;
    }
    // A pause halts only the ticks: the buffer, the PCM connection and a running decode stay as
    // they are.
    case audio::RecorderState::paused: ticker_.stop(); break;
    case audio::RecorderState::recording:
        if (active_) startTicker();
        break;
    }
}

void LiveTranscriber::onPcm(const QByteArray& chunk)
{
    buffer_.appendPcm16(chunk);
    // While a decode runs this returns at once and the chunk just waits in the buffer; runDecode
    // calls step again at its end. Passing false leaves tentative decodes to the ticker.
    step(false);
}

void LiveTranscriber::step(bool allowTentative)
{
    for (;;) {
        if (!active_ || decoding_ || transcript().pace == LivePace::behind) return;
        // A job of the operation queue has the engine: the buffer waits and is worked off later.
        if (inputs_.isQueueBusy && inputs_.isQueueBusy()) return;
        const std::optional<LiveCut> cut = findLiveCut(buffer_.samples());
        if (cut && cut->hasSpeech) {
            trackDecode(true, takeWindow(cut->position));
            return;
        }
        if (cut) {
            takeWindow(cut->position); // silence: dropped undecoded
            // The loop ends because silence is cut whole: the next pass sees an empty buffer and
            // gets no cut.
            continue;
        }
        // An unchanged length means that the last tentative decode already covered this audio.
        if (allowTentative && transcript().pace == LivePace::keepingUp && buffer_.duration() >= kTentativeMinimum
            && buffer_.length() != lastTentativeLength_) {
            lastTentativeLength_ = buffer_.length();
            const auto samples = buffer_.samples();
            trackDecode(false, std::vector<float>(samples.begin(), samples.end()));
        }
        return;
    }
}

std::vector<float> LiveTranscriber::takeWindow(std::size_t position)
{
    const auto samples = buffer_.samples().first(std::min(position, buffer_.length()));
    std::vector<float> window(samples.begin(), samples.end());
    buffer_.removeFirst(std::ptrdiff_t(window.size()));
    // Lengths now count from a new start, so an equal length would no longer mean the same audio.
    lastTentativeLength_ = 0;
    return window;
}

void LiveTranscriber::trackDecode(bool commit, std::vector<float> window)
{
    // Set before the coroutine starts, because it runs at once up to its first suspension and may
    // clear the flag before startDetached returns.
    decoding_ = true;
    core::startDetached(runDecode(commit, std::move(window)), QStringLiteral("A live decode"));
}

QCoro::Task<> LiveTranscriber::runDecode(bool commit, std::vector<float> window)
{
    QPointer<LiveTranscriber> self(this);
    try {
        if (commit) {
            auto committing = commitWindow(std::move(window));
            co_await committing;
        } else {
            auto previewing = previewWindow(std::move(window));
            co_await previewing;
        }
    } catch (const std::exception& error) {
        AppLogger::instance().warning(QStringLiteral("Live window failed: ") + QString::fromUtf8(error.what()));
    }
    if (!self) co_return;
    // The flag falls before the signal, so that a stop resumed by it finds no decode running. The
    // step afterwards picks up audio that arrived during the decode.
    decoding_ = false;
    emit decodeSettled();
    if (active_) step(false);
}

QCoro::Task<QString> LiveTranscriber::decodeWindow(std::vector<float> window)
{
    // The engine callback is called unchecked and must be set, whereas the other inputs may be
    // empty. An unloaded engine and a failed decode both give an empty string, which commitWindow
    // discards.
    TranscriptionEngine& engine = inputs_.engine();
    if (!engine.isLoaded()) co_return QString();
    try {
        auto transcribing = engine.transcribe(
            buildLiveTranscriptionRequest(audio::PcmAudio{std::move(window), 16000}, language_));
        const TranscriptionResult result = co_await transcribing;
        co_return result.text.trimmed();
    } catch (const std::exception& error) {
        AppLogger::instance().warning(QStringLiteral("Live window failed to decode: ")
                                      + QString::fromUtf8(error.what()));
    }
    co_return QString();
}

QCoro::Task<> LiveTranscriber::commitWindow(std::vector<float> window)
{
    QPointer<LiveTranscriber> self(this);
    const microseconds speech = samplesDuration(window.size());
    const microseconds started = clock_();
    auto decoding = decodeWindow(std::move(window));
    const QString text = co_await decoding;
    if (!self) co_return;
    // Measured before post-processing, so only decoding counts, even for a window without text.
    // This call may stop the preview, hence the check of active_ after it.
    updatePace(speech, clock_() - started);
    if (!active_ || text.isEmpty()) co_return;
    QString processed = text;
    if (inputs_.postProcess) {
        auto processing = inputs_.postProcess(text, language_);
        processed = co_await processing;
    }
    if (self && active_) publish(transcript().withCommitted(processed.trimmed()));
}

QCoro::Task<> LiveTranscriber::previewWindow(std::vector<float> window)
{
    QPointer<LiveTranscriber> self(this);
    auto decoding = decodeWindow(std::move(window));
    const QString text = co_await decoding;
    if (self && active_ && transcript().pace == LivePace::keepingUp) publish(transcript().withTentative(text));
}

void LiveTranscriber::updatePace(microseconds speech, microseconds decodeTime)
{
    if (speech.count() <= 0) return;
    const double ratio = double(decodeTime.count()) / double(speech.count());
    // 4 s of speech decoded in 3 s gives 0.75 and drops the tail; 2 s decoded in 2.5 s gives 1.25
    // and counts as slow. Only two slow windows in a row stop the preview, since one at 1.0 or
    // below resets the count.
    if (ratio > 1.0) {
        if (++slowCount_ >= 2) {
            AppLogger::instance().warning(QStringLiteral("Live transcription is behind: %1ms to decode %2ms of speech. "
                                                         "Stopping the preview; the take is unaffected.")
                                              .arg(decodeTime.count() / 1000)
                                              .arg(speech.count() / 1000));
            publish(transcript().withPace(LivePace::behind));
            // Detached, not awaited: stop waits for decodeSettled, which the decode that called
            // this method emits only after it has returned.
            core::startDetached(stop(), QStringLiteral("Stopping the live transcript"));
        }
        return;
    }
    slowCount_ = 0;
    if (ratio > 0.7 && transcript().pace == LivePace::keepingUp) {
        AppLogger::instance().info(
            QStringLiteral("Live transcription dropping the tentative tail at %1x realtime.").arg(ratio, 0, 'f', 2));
        publish(transcript().withPace(LivePace::committedOnly));
    }
}

QCoro::Task<> LiveTranscriber::stop()
{
    QPointer<LiveTranscriber> self(this);
    // Cleared first, so that a decode still running finds it false and drops its text.
    active_ = false;
    QObject::disconnect(pcmConnection_);
    ticker_.stop();
    if (decoding_) co_await qCoro(this, &LiveTranscriber::decodeSettled);
    if (!self) co_return;
    buffer_.reset();
    lastTentativeLength_ = 0;
}

QCoro::Task<> LiveTranscriber::reset()
{
    auto stopping = stop();
    co_await stopping;
    publish(LiveTranscript{});
}

void LiveTranscriber::dispose()
{
    ReactiveController::dispose();
    core::startDetached(stop(), QStringLiteral("Stopping the live transcript"));
}

} // namespace parlavox::speech
