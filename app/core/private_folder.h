#pragma once

#include <QString>

namespace parlavox::core {

// Creates a folder and its missing parents, each created readable by the user only (0700).
// Throws core::Error when it cannot be created or is not a folder.
void makePrivateDirectory(const QString& path);

// makePrivateDirectory, then an existing folder of this user (not a link) is tightened to 0700.
// Throws core::Error when the folder is a link, someone else's, or cannot be tightened.
void ensurePrivateDirectory(const QString& path);

// A file of this user, readable by the user only (0600): created empty when missing, tightened
// when it is not (without following a link). Throws core::Error when it is a link, someone
// else's, or cannot be created or tightened.
void ensurePrivateFile(const QString& path);

// ensurePrivateFile, answering the file opened for reading (closed on exec); the caller closes it.
int openPrivateFile(const QString& path);

// The application-support folder (QStandardPaths::AppDataLocation), not created. Throws
// core::Error when the platform does not know it.
QString applicationSupportPath();

// applicationSupportPath(), created or tightened by ensurePrivateDirectory.
QString privateApplicationSupportDirectory();

// Where the user's private run-time folders go: $XDG_RUNTIME_DIR when it is a usable private
// folder of this user, otherwise the user's cache folder (never the shared system temporary
// folder). Empty when neither is known. Nothing is created.
QString privateRuntimeBase();

} // namespace parlavox::core
