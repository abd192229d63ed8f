#pragma once

#include "engine/method_channel.h"
#include "runner/audio_decoder.h"

#include <QObject>
#include <QThreadPool>

#include <memory>

namespace parlavox::runner {

// The Runner's side of "parlavox/audio_decode": checks each request on the UI thread, decodes
// on one serial worker in arrival order, and answers on the UI thread.
class AudioDecodeHandler : public QObject {
    Q_OBJECT

public:
    static inline const QString channelName = QStringLiteral("parlavox/audio_decode");

    // Destinations must lie in `allowedFolder` (the App's audio cache folder).
    explicit AudioDecodeHandler(QString allowedFolder, QObject* parent = nullptr);
    ~AudioDecodeHandler() override;

    void handle(const engine::MethodCall& call, engine::MethodResponder respond);
    // handle() as a channel handler; the handler object must outlive the messenger's use.
    engine::MethodHandler methodHandler();

private:
    std::shared_ptr<const AudioDecoder> decoder_;
    QThreadPool queue_;
};

} // namespace parlavox::runner
