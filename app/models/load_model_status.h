#pragma once

#include <QString>

namespace parlavox::models {

// The load status of the selected transcription model.
enum class LoadModelStatus { idle, loading, ready, error };

inline QString loadModelStatusName(LoadModelStatus status)
{
    switch (status) {
    case LoadModelStatus::idle: return QStringLiteral("idle");
    case LoadModelStatus::loading: return QStringLiteral("loading");
    case LoadModelStatus::ready: return QStringLiteral("ready");
    case LoadModelStatus::error: return QStringLiteral("error");
    }
    return {};
}

// "LoadModelStatus.ready"
inline QString toString(LoadModelStatus status)
{
    return QStringLiteral("LoadModelStatus.") + loadModelStatusName(status);
}

} // namespace parlavox::models
