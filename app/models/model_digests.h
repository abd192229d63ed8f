#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace parlavox::models {

// The SHA-256 digests of the catalogue: one table holding the published digests of the exact
// files its sources serve. An empty digest means "not known".
struct ModelDigests {
    QString sha256;                               // the fetched file
    QList<std::pair<QString, QString>> extracted; // archive models: file name and digest, in order
};

// The digests of a catalogue id; empty ones for an id the table does not hold.
ModelDigests modelDigestsFor(const QString& modelId);

} // namespace parlavox::models
