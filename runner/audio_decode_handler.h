#pragma once

#include "engine/method_channel.h"
#include "runner/audio_decoder.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace parlavox::runner {

// The Runner's side of "parlavox/audio_decode": checks each request on the UI thread, decodes
// on one serial worker in arrival order, and answers on the UI thread. With a messenger, the
// App is told how far each decode has come ("decodeProgress": `destination`, `fraction`).
class AudioDecodeHandler : public QObject {
    Q_OBJECT

public:
    static inline const QString channelName = QStringLiteral("parlavox/audio_decode");
    static inline const QString progressMethod = QStringLiteral("decodeProgress");

    // Destinations must lie in `allowedFolder` (the App's audio cache folder).
    explicit AudioDecodeHandler(QString allowedFolder, engine::BinaryMessenger* messenger = nullptr,
                                QObject* parent = nullptr);
    // Stops the decode under way, then waits for the worker: the process never waits for a
    // whole file to be converted at its end.
    ~AudioDecodeHandler() override;

    void handle(const engine::MethodCall& call, engine::MethodResponder respond);
    // handle() as a channel handler; the handler object must outlive the messenger's use.
    engine::MethodHandler methodHandler();

private:
    void tellProgress(const QString& destination, double fraction);

    std::shared_ptr<const AudioDecoder> decoder_;
    engine::BinaryMessenger* messenger_;
    std::shared_ptr<std::atomic_bool> stopping_ = std::make_shared<std::atomic_bool>(false);
    QThreadPool queue_;
};

} // namespace parlavox::runner
