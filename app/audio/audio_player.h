#pragma once

#include "app/audio/wav_format.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

namespace parlavox::audio {

// Plays one local audio file at a time. A finished source stays loaded (it can be sought and
// resumed). Operations throw on failure; events arrive on the UI thread.
class AudioPlayer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QCoro::Task<> setSource(QString path) = 0;
    virtual QCoro::Task<> setPlaybackRate(double rate) = 0;
    virtual QCoro::Task<> seek(Microseconds position) = 0;
    virtual QCoro::Task<> resume() = 0;
    virtual QCoro::Task<> pause() = 0;
    // Stops and releases the source.
    virtual QCoro::Task<> stop() = 0;
    virtual void dispose() = 0;

Q_SIGNALS:
    // The position inside the current source while it plays.
    void positionChanged(audio::Microseconds position);
    // The length of the current source once known.
    void durationChanged(audio::Microseconds duration);
    // The current source played to its end.
    void completed();
};

} // namespace parlavox::audio
