#pragma once

#include "app/models/model_descriptor.h"
#include "app/models/model_state.h"

#include <QList>
#include <QString>

#include <optional>

namespace parlavox::models {

// A located copy of a model: the file at its model path and where it lies.
struct ModelFileLocation {
    QString file;
    ModelOrigin origin = ModelOrigin::none;
};

// Where model files lie: bundled copies in the read-only resources folder, downloads in the
// "models" folder of the application-support folder, with their partial downloads.
class ModelLocator {
public:
    // Empty folders: the user's application-support folder, and "models" next to the executable.
    ModelLocator(QString applicationSupportDirectory, QString resourcesDirectory);

    QString applicationSupportDirectory() const;
    QString resourcesDirectory() const;
    // The models folder, created with its parents on first use. Throws ModelError (io).
    QString modelsDirectory();
    // single file: folder/fileName; archive: folder/archiveDirectory/first extracted file.
    static QString modelFilePath(const ModelDescriptor& descriptor, const QString& folder);
    // The bundled copy first, then the downloaded one.
    std::optional<ModelFileLocation> locateModel(const ModelDescriptor& descriptor);
    std::optional<QString> locateModelFile(const ModelDescriptor& descriptor);
    QString partFile(const ModelDescriptor& descriptor);
    qint64 partLength(const ModelDescriptor& descriptor);
    // Bytes of the files under the models folder (links not followed).
    qint64 directorySize();
    // Bytes of the files under a folder (links not followed); any thread.
    static qint64 folderSize(const QString& folder);

    // Moves copies that earlier versions kept in the application-support folder itself into
    // the models folder (a copy already there wins).
    void moveLegacyCopies(const QList<ModelDescriptor>& catalogue);
    // Removes the downloaded copy when the bundled one is the located copy.
    void removeRedundantCopy(const ModelDescriptor& descriptor, ModelOrigin origin);
    // Removes every downloaded file of the model: the file, its part, the extracted folder
    // and its staging folder.
    void removeDownloadedFiles(const ModelDescriptor& descriptor);

private:
    QString applicationSupportDirectory_;
    QString resourcesDirectory_;
    std::optional<QString> modelsDirectoryCache_;
};

// Removes a file, a link or a folder with its contents.
void removeRecursively(const QString& path);

} // namespace parlavox::models
