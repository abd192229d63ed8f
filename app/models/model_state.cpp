/*
 * Builds and compares immutable snapshots of a model's standing. A snapshot begins with initial,
 * and copyWith derives the next one without touching its source. The progress fraction is computed
 * on demand from the two byte counts, and toString combines it with the enum names, which are
 * plain text apart from the enums' order.
 */
#include "app/models/model_state.h"

#include <QLocale>

#include <algorithm>

namespace parlavox::models {

QString modelAvailabilityName(ModelAvailability availability)
{
    switch (availability) {
    case ModelAvailability::downloading: return QStringLiteral("downloading");
    case ModelAvailability::paused: return QStringLiteral("paused");
    case ModelAvailability::verifying: return QStringLiteral("verifying");
    case ModelAvailability::corrupted: return QStringLiteral("corrupted");
    case ModelAvailability::ready: return QStringLiteral("ready");
    case ModelAvailability::missing: return QStringLiteral("missing");
    }
    // Reached only by a value outside the enum. With no default case, a compiler can warn when a
    // new enumerator has no name here.
    return {};
}

QString modelOriginName(ModelOrigin origin)
{
    switch (origin) {
    case ModelOrigin::none: return QStringLiteral("none");
    case ModelOrigin::downloaded: return QStringLiteral("downloaded");
    case ModelOrigin::bundled: return QStringLiteral("bundled");
    }
    return {};
}

QString modelFailureKindName(ModelFailureKind kind)
{
    switch (kind) {
    case ModelFailureKind::io: return QStringLiteral("io");
    case ModelFailureKind::network: return QStringLiteral("network");
    case ModelFailureKind::checksum: return QStringLiteral("checksum");
    case ModelFailureKind::notEnoughDiskSpace: return QStringLiteral("notEnoughDiskSpace");
    case ModelFailureKind::cancelled: return QStringLiteral("cancelled");
    }
    return {};
}

ModelState ModelState::initial(const ModelDescriptor& descriptor)
{
    // The descriptor's size is the total until a transfer gives another, so progress starts at
    // 0.0, or at none when that size is 0.
    return ModelState(descriptor, ModelAvailability::missing, ModelOrigin::none, 0, descriptor.sizeBytes);
}

ModelState::ModelState(ModelDescriptor descriptor, ModelAvailability availability, ModelOrigin origin,
                       qint64 downloadedBytes, qint64 totalBytes, std::optional<ModelFailure> failure)
    : descriptor_(std::move(descriptor)), availability_(availability), origin_(origin),
      downloadedBytes_(downloadedBytes), totalBytes_(totalBytes), failure_(std::move(failure))
{}

ModelState ModelState::copyWith(const Changes& changes) const
{
    // clearFailure wins over a failure given in the same change. The flag is needed because an
    // empty failure already means that the old one stays, so it could not also mean removal.
    std::optional<ModelFailure> failure = changes.clearFailure ? std::nullopt
        : changes.failure                                      ? changes.failure
                                                               : failure_;
    return ModelState(descriptor_, changes.availability.value_or(availability_), changes.origin.value_or(origin_),
                      changes.downloadedBytes.value_or(downloadedBytes_), changes.totalBytes.value_or(totalBytes_),
                      std::move(failure));
}

std::optional<double> ModelState::progress() const
{
    // An unknown total gives no fraction, which also keeps the division below away from zero.
    if (totalBytes_ <= 0) return std::nullopt;
    // 50 of 200 bytes gives 0.25. 250 of 200, possible when the announced total was too small,
    // gives 1.0.
    return std::clamp(static_cast<double>(downloadedBytes_) / static_cast<double>(totalBytes_), 0.0, 1.0);
}

QString ModelState::toString() const
{
    const auto fraction = progress();
    QString progressText = QStringLiteral("-");
    if (fraction) {
        // Plain decimal notation with the shortest digits that read back as the same number.
        progressText = QString::number(*fraction, 'f', QLocale::FloatingPointShortest);
        // The shortest form of a whole number has no point, so 1 becomes "1.0" while 0.25 stays as
        // it is.
        if (!progressText.contains(QLatin1Char('.'))) progressText += QStringLiteral(".0");
    }
    return QStringLiteral("ModelState(") + descriptor_.id + QStringLiteral(", ") + modelAvailabilityName(availability_)
        + QStringLiteral(", ") + modelOriginName(origin_) + QStringLiteral(", ") + progressText + QStringLiteral(")");
}

bool ModelState::operator==(const ModelState& other) const
{
    // The byte counts take part, so two snapshots of one download differ even when availability
    // and origin are the same.
    return descriptor_ == other.descriptor_ && availability_ == other.availability_ && origin_ == other.origin_
        && downloadedBytes_ == other.downloadedBytes_ && totalBytes_ == other.totalBytes_ && failure_ == other.failure_;
}

} // namespace parlavox::models
