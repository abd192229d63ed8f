/*
 * Answers decode calls from the App by checking the arguments, running the decoder on a single
 * worker thread and replying once the result is back on the handler's own thread. Progress travels
 * the other way, from the worker through the application's event loop to the App's end of the
 * channel. The worker shares the decoder and the stop flag with the handler, whose destructor sets
 * the flag and waits for the queue.
 */
#include "audio_decode_handler.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <variant>

namespace parlavox::runner {

namespace {

const QString kIncomplete = QStringLiteral("Incomplete decode request");
const QString kCouldNotDecode = QStringLiteral("Could not decode the file");

// Integer types only: a double such as 16000.0 or the text "16000" counts as missing, and the
// request is refused.
std::optional<qint64> integerArgument(const QVariantMap& arguments, const QString& key)
{
    const QVariant value = arguments.value(key);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return value.toLongLong();
    default: return std::nullopt;
    }
}

std::optional<QString> textArgument(const QVariantMap& arguments, const QString& key)
{
    const QVariant value = arguments.value(key);
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

std::optional<AudioDecodeRequest> readRequest(const QVariant& arguments)
{
    if (arguments.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap map = arguments.toMap();
    const auto source = textArgument(map, QStringLiteral("source"));
    const auto destination = textArgument(map, QStringLiteral("destination"));
    const auto sampleRate = integerArgument(map, QStringLiteral("sampleRate"));
    const auto channels = integerArgument(map, QStringLiteral("channels"));
    const auto bitsPerSample = integerArgument(map, QStringLiteral("bitsPerSample"));
    const auto headerBytes = integerArgument(map, QStringLiteral("headerBytes"));
    if (!source || !destination || !sampleRate || !channels || !bitsPerSample || !headerBytes) return std::nullopt;
    // The upper bound on channels keeps the later cast to quint32 exact: 4294967295 passes, while
    // 4294967296 would wrap to 0. The bit depth is checked here but not carried into the request.
    if (*bitsPerSample != 16 || *sampleRate < 1 || *channels < 1 || *channels > 0xFFFFFFFFll || *headerBytes < 0) {
        return std::nullopt;
    }
    AudioDecodeRequest request;
    request.source = *source;
    request.destination = *destination;
    request.sampleRate = double(*sampleRate);
    request.channels = quint32(*channels);
    request.headerBytes = *headerBytes;
    // Unlike the other fields this one is optional: absent or not an integer, it becomes 0.
    request.maxSeconds = double(integerArgument(map, QStringLiteral("maxSeconds")).value_or(0));
    return request;
}

using DecodeResult = std::variant<AudioDecodeOutcome, AudioDecodeFailure>;

} // namespace

AudioDecodeHandler::AudioDecodeHandler(QString allowedFolder, engine::BinaryMessenger* messenger, QObject* parent)
    : QObject(parent), decoder_(std::make_shared<const AudioDecoder>(std::move(allowedFolder))), messenger_(messenger)
{
    queue_.setObjectName(QStringLiteral("fr.parlavox.audio_decode"));
    // One thread means decodes run one after another in the order they were asked for, and without
    // an expiry it is kept between requests.
    queue_.setMaxThreadCount(1);
    queue_.setExpiryTimeout(-1);
}

AudioDecodeHandler::~AudioDecodeHandler()
{
    // The flag goes up before the wait, so a running decode gets false from its next progress
    // call; the other way round, the wait would last with no stop signalled.
    stopping_->store(true);
    queue_.waitForDone();
}

void AudioDecodeHandler::tellProgress(const QString& destination, double fraction)
{
    // Without a messenger progress is skipped, and decoding goes on as usual.
    if (!messenger_) return;
    messenger_->sendToApp(channelName,
                          engine::MethodCall{progressMethod,
                                             QVariantMap{{QStringLiteral("destination"), destination},
                                                         {QStringLiteral("fraction"), fraction}}},
                          [](const engine::ChannelReply&) {});
}

engine::MethodHandler AudioDecodeHandler::methodHandler()
{
    // The returned handler holds a plain this, so it must not be called after this object is
    // destroyed.
    return
        [this](const engine::MethodCall& call, engine::MethodResponder respond) { handle(call, std::move(respond)); };
}

void AudioDecodeHandler::handle(const engine::MethodCall& call, engine::MethodResponder respond)
{
    if (call.method != QStringLiteral("decodeToWav")) {
        respond(engine::ChannelReply::notImplemented());
        return;
    }
    const std::optional<AudioDecodeRequest> request = readRequest(call.arguments);
    if (!request) {
        respond(engine::ChannelReply::error(QStringLiteral("decode_failed"), kIncomplete));
        return;
    }
    AudioDecodeRequest decode = *request;
    // Told on the UI thread, while this handler lives; a stop answers false.
    QPointer<AudioDecodeHandler> self(this);
    // Runs on the worker thread. It captures its own copies of the flag and the destination, since
    // the request itself is moved into the job below.
    decode.progress = [self, stopping = stopping_, destination = decode.destination](double fraction) {
        if (stopping->load()) return false;
        // Posting to the application object keeps the worker from touching the handler; self is
        // tested only once the lambda runs on the UI thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, destination, fraction] {
                if (self) self->tellProgress(destination, fraction);
            },
            Qt::QueuedConnection);
        return true;
    };
    // The job holds its own reference to the decoder and does not reach through this.
    QFuture<DecodeResult> decoding = QtConcurrent::run(
        &queue_, [decoder = decoder_, request = std::move(decode)]() -> DecodeResult {
            // Every exception becomes a failure value. If one escaped into the future, the
            // continuation below, which takes a plain result, would be skipped and the caller
            // would get no answer.
            try {
                return decoder->decode(request);
            } catch (const AudioDecodeError& error) {
                return error.failure();
            } catch (...) {
                return AudioDecodeFailure::decodeFailed;
            }
        });
    // With this as context, the reply is sent on the handler's thread, and not at all if the
    // handler is destroyed first.
    decoding.then(this, [respond](DecodeResult result) {
        if (const auto* failure = std::get_if<AudioDecodeFailure>(&result)) {
            respond(engine::ChannelReply::error(audioDecodeFailureCode(*failure), kCouldNotDecode));
            return;
        }
        const auto& outcome = std::get<AudioDecodeOutcome>(result);
        respond(engine::ChannelReply::value(QVariantMap{
            {QStringLiteral("frames"), outcome.frames},
            {QStringLiteral("bytes"), outcome.bytes},
            {QStringLiteral("sampleRate"), qint64(outcome.sampleRate)},
            {QStringLiteral("channels"), qint64(outcome.channels)},
        }));
    });
}

} // namespace parlavox::runner
