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

// Why the last activation of a transcription model failed: the model host could not be
// reached, the disk is too full for the download, the file is damaged (its digest does not
// match or the engine refuses it), the disk could not be read or written, or something else.
enum class LoadModelFailure { network, notEnoughDiskSpace, damagedFile, diskError, other };

inline QString loadModelFailureName(LoadModelFailure failure)
{
    switch (failure) {
    case LoadModelFailure::network: return QStringLiteral("network");
    case LoadModelFailure::notEnoughDiskSpace: return QStringLiteral("notEnoughDiskSpace");
    case LoadModelFailure::damagedFile: return QStringLiteral("damagedFile");
    case LoadModelFailure::diskError: return QStringLiteral("diskError");
    case LoadModelFailure::other: return QStringLiteral("other");
    }
    return {};
}

} // namespace parlavox::models
