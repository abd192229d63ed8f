#pragma once

#include "app/models/model_descriptor.h"

#include <QCoroTask>
#include <QString>

namespace parlavox::models {

// The digest tests of a model's copy, each hashing on a background worker. A failure to read
// counts as a mismatch (logged). An empty expected digest passes once the file exists.

// Whether the digest of a fetched file matches the descriptor's.
bool digestMatches(const ModelDescriptor& descriptor, const QString& digest);
QCoro::Task<bool> verifyFileDigest(ModelDescriptor descriptor, QString file);
// Every listed file of an archive model in the folder, with its digest.
QCoro::Task<bool> verifyExtractedFiles(ModelDescriptor descriptor, QString folder);
// The installed copy at its located file: the extracted files of an archive, else the file.
QCoro::Task<bool> isInstalledCopyValid(ModelDescriptor descriptor, QString locatedFile);

} // namespace parlavox::models
