#pragma once

#include "app/models/model_descriptor.h"
#include "app/models/model_hosts.h"

#include <QList>

#include <optional>

namespace parlavox::models {

// The fixed list of models the application can fetch and run.
class ModelCatalogue {
public:
    // Built once, on first use, on the hosts of ModelHosts::fromEnvironment().
    static const QList<ModelDescriptor>& transcriptionModels();
    static const QList<ModelDescriptor>& instructModels();
    // The transcription list followed by the instruct list.
    static const QList<ModelDescriptor>& allModels();
    static const ModelDescriptor& defaultTranscriptionModel();

    // The six entries on the given hosts, in allModels() order.
    static QList<ModelDescriptor> build(const ModelHosts& hosts);

    // Whether the build lets entries without a digest be downloaded (off by default).
    static constexpr bool allowsUnverifiedModels()
    {
#ifdef PARLAVOX_ALLOW_UNVERIFIED_MODELS
        return true;
#else
        return false;
#endif
    }
    // Whether the entry may be fetched from the network: only with a digest, unless the build
    // allows unverified models. Logs a refusal, and an acceptance without digest, clearly.
    static bool mayDownload(const ModelDescriptor& descriptor);
    // The line to write when a fetched file is accepted without a digest check.
    static void logUnverifiedDownloadAccepted(const ModelDescriptor& descriptor);
};

// The first entry of the catalogue (allModels() unless given) with that id and that kind;
// none for no id or no match.
std::optional<ModelDescriptor> findModelDescriptor(const std::optional<QString>& id, ModelKind kind);
std::optional<ModelDescriptor> findModelDescriptor(const std::optional<QString>& id, ModelKind kind,
                                                   const QList<ModelDescriptor>& catalogue);
// The first entry of that kind, the default of its kind; none when the catalogue has none.
std::optional<ModelDescriptor> firstModelOfKind(ModelKind kind, const QList<ModelDescriptor>& catalogue);

} // namespace parlavox::models
