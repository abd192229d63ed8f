#pragma once

#include "app/core/shared_completion.h"

#include <QPointer>
#include <QString>

#include <optional>

class QNetworkReply;

namespace parlavox::models {

// How a running preparation was asked to stop.
enum class StopMode { pause, cancel };
QString stopModeName(StopMode mode);

// One model being prepared (download, verification, extraction).
struct ModelPreparation {
    std::optional<StopMode> stopMode;
    core::SharedCompletion completion; // awaited by every caller that joined it
    QPointer<QNetworkReply> reply;     // the running transfer, aborted on pause and cancel
};

} // namespace parlavox::models
