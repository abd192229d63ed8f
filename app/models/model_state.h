#pragma once

#include "app/models/model_descriptor.h"

#include <QString>

#include <optional>

namespace parlavox::models {

enum class ModelAvailability { downloading, paused, verifying, corrupted, ready, missing };
enum class ModelOrigin { none, downloaded, bundled };
enum class ModelFailureKind { io, network, checksum, notEnoughDiskSpace, cancelled };

QString modelAvailabilityName(ModelAvailability availability);
QString modelOriginName(ModelOrigin origin);
QString modelFailureKindName(ModelFailureKind kind);

// The failure of a model operation; the user sees "modelError_" + the kind's name.
struct ModelFailure {
    ModelFailureKind kind = ModelFailureKind::io;
    QString message; // English

    // "kind: message"
    QString toString() const { return modelFailureKindName(kind) + QStringLiteral(": ") + message; }
    bool operator==(const ModelFailure&) const = default;
};

// Where a model stands: availability, origin, transfer progress and last failure. Immutable.
class ModelState {
public:
    // missing, no copy, 0 bytes of sizeBytes, no failure.
    static ModelState initial(const ModelDescriptor& descriptor);

    ModelState(ModelDescriptor descriptor, ModelAvailability availability, ModelOrigin origin, qint64 downloadedBytes,
               qint64 totalBytes, std::optional<ModelFailure> failure = std::nullopt);

    const ModelDescriptor& descriptor() const { return descriptor_; }
    ModelAvailability availability() const { return availability_; }
    ModelOrigin origin() const { return origin_; }
    qint64 downloadedBytes() const { return downloadedBytes_; }
    qint64 totalBytes() const { return totalBytes_; }
    const std::optional<ModelFailure>& failure() const { return failure_; }

    struct Changes {
        std::optional<ModelAvailability> availability = std::nullopt;
        std::optional<ModelOrigin> origin = std::nullopt;
        std::optional<qint64> downloadedBytes = std::nullopt;
        std::optional<qint64> totalBytes = std::nullopt;
        std::optional<ModelFailure> failure = std::nullopt;
        bool clearFailure = false;
    };
    ModelState copyWith(const Changes& changes) const;

    // downloaded / total clamped to 0..1 when the total is known.
    std::optional<double> progress() const;

    // "ModelState(id, availability, origin, 0.25)" ("-" without progress)
    QString toString() const;

    bool operator==(const ModelState& other) const;

private:
    ModelDescriptor descriptor_;
    ModelAvailability availability_;
    ModelOrigin origin_;
    qint64 downloadedBytes_;
    qint64 totalBytes_;
    std::optional<ModelFailure> failure_;
};

} // namespace parlavox::models
