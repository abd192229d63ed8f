#pragma once

#include "app/models/model_engine.h"
#include "app/models/model_kind.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace parlavox::models {

// One catalogue entry. A value that nobody changes; equal to another descriptor when the id
// and the kind are equal, whatever the other fields hold.
struct ModelDescriptor {
    ModelKind kind = ModelKind::transcription;
    ModelEngine engine = ModelEngine::whisperCpp;
    QString id;
    QString fileName;
    QUrl primaryUrl;
    QUrl mirrorUrl;
    // SHA-256 of the fetched file, 64 lower-case hex digits; empty when the deployment gave none.
    QString sha256;
    qint64 sizeBytes = 0;
    // Archive models only: the folder the archive is extracted to.
    std::optional<QString> archiveDirectory;
    // Archive models only: every extracted file with its digest (empty digest: must only exist).
    // The first file stands for the whole model.
    QList<std::pair<QString, QString>> extractedChecksums;
    qint64 extractedSizeBytes = 0;

    // [primaryUrl, mirrorUrl], tried in this order.
    QList<QUrl> downloadSources() const { return {primaryUrl, mirrorUrl}; }
    bool hasDigest() const { return !sha256.isEmpty(); }
    bool isArchive() const { return archiveDirectory.has_value(); }

    // "ModelDescriptor(large-v3, transcription, ggml-large-v3.bin)"
    QString toString() const;

    bool operator==(const ModelDescriptor& other) const { return id == other.id && kind == other.kind; }
};

inline size_t qHash(const ModelDescriptor& descriptor, size_t seed = 0)
{
    return qHashMulti(seed, descriptor.id, static_cast<int>(descriptor.kind));
}

} // namespace parlavox::models
