#pragma once

#include <QList>
#include <QString>

namespace parlavox::audio {

// An input device as the microphone recorder reports it.
struct InputDevice {
    QString id;
    QString label;

    bool operator==(const InputDevice&) const = default;
};

using InputDevices = QList<InputDevice>;

} // namespace parlavox::audio
