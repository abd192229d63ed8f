/*
 * Holds the fixed table of models and answers lookups in it. build() makes the entries for a given
 * set of hosts and joins each with the digests registered under its id. The first use of a list
 * accessor runs it once on the environment's hosts and splits the result by kind; the accessors
 * then hand out references into that one static copy. The find functions search a list in order
 * and return copies. mayDownload() decides from the digest and the build setting whether an entry
 * may be fetched.
 */
#include "app/models/model_catalogue.h"

#include "app/core/app_logger.h"
#include "app/models/model_digests.h"

namespace parlavox::models {

namespace {

// The path must start with a slash: QUrl treats a host followed by a relative path as invalid.
QUrl httpsUrl(const QString& host, const QString& path)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(path);
    return url;
}

ModelDescriptor entry(const ModelHosts& hosts, ModelKind kind, ModelEngine engine, const QString& id,
                      const QString& fileName, const QString& primaryHost, const QString& primaryPath, qint64 sizeBytes)
{
    // The lookup is by exact id. An id the digest table lacks gives an empty digest, which
    // mayDownload() refuses unless the build allows unverified models.
    const ModelDigests digests = modelDigestsFor(id);
    ModelDescriptor descriptor;
    descriptor.kind = kind;
    descriptor.engine = engine;
    descriptor.id = id;
    descriptor.fileName = fileName;
    descriptor.primaryUrl = httpsUrl(primaryHost, primaryPath);
    // The mirror keeps all files in one flat folder, so file names must stay distinct across the
    // catalogue, whatever path the primary host uses.
    descriptor.mirrorUrl = httpsUrl(hosts.mirrorHost, QStringLiteral("/models/") + fileName);
    descriptor.sha256 = digests.sha256;
    descriptor.sizeBytes = sizeBytes;
    return descriptor;
}

struct Lists {
    QList<ModelDescriptor> transcription;
    QList<ModelDescriptor> instruct;
    QList<ModelDescriptor> all;
};

const Lists& lists()
{
    // A function-local static: concurrent first calls still build it once, and later changes to
    // the host variables have no effect. It is never modified afterwards, so references to it stay
    // valid until the program's static objects are destroyed.
    static const Lists built = [] {
        Lists result;
        result.all = ModelCatalogue::build(ModelHosts::fromEnvironment());
        // Appending in catalogue order keeps each list in the order of build(), on which the
        // default model depends.
        for (const auto& descriptor : result.all) {
            (descriptor.kind == ModelKind::transcription ? result.transcription : result.instruct).append(descriptor);
        }
        return result;
    }();
    return built;
}

} // namespace

QList<ModelDescriptor> ModelCatalogue::build(const ModelHosts& hosts)
{
    const auto T = ModelKind::transcription;
    const auto I = ModelKind::instruct;
    const QString& hub = hosts.modelHubHost;

    ModelDescriptor parakeet = entry(hosts, T, ModelEngine::sherpaOnnx, QStringLiteral("parakeet-tdt-0.6b-v3"),
                                     QStringLiteral("sherpa-onnx-nemo-parakeet-tdt-0.6b-v3-int8.tar.bz2"),
                                     hosts.releaseHost,
                                     QStringLiteral("/k2-fsa/sherpa-onnx/releases/download/asr-models/"
                                                    "sherpa-onnx-nemo-parakeet-tdt-0.6b-v3-int8.tar.bz2"),
                                     487170055);
    // Setting this is what makes isArchive() true; entry() fills only the fields that single-file
    // models share.
    parakeet.archiveDirectory = QStringLiteral("parakeet-tdt-0.6b-v3-int8");
    parakeet.extractedChecksums = modelDigestsFor(parakeet.id).extracted;
    parakeet.extractedSizeBytes = 671239000;

    // The order carries meaning: the first transcription entry is the default model, and the
    // transcription entries come before the instruct ones, as allModels() promises.
    return {
        entry(hosts, T, ModelEngine::whisperCpp, QStringLiteral("large-v3"), QStringLiteral("ggml-large-v3.bin"), hub,
              QStringLiteral("/tolvane/whisper.cpp/resolve/main/ggml-large-v3.bin"), 3095033483),
        entry(hosts, T, ModelEngine::whisperCpp, QStringLiteral("large-v3-turbo-q8"),
              QStringLiteral("ggml-large-v3-turbo-q8_0.bin"), hub,
              QStringLiteral("/tolvane/whisper.cpp/resolve/main/ggml-large-v3-turbo-q8_0.bin"), 874188075),
        parakeet,
        entry(hosts, I, ModelEngine::llamaCpp, QStringLiteral("Qwen-3.5-4B-Q5_K_M"),
              QStringLiteral("Qwen_Qwen3.5-4B-Q5_K_M.gguf"), hub,
              QStringLiteral("/quenrik/Qwen_Qwen3.5-4B-GGUF/resolve/main/Qwen_Qwen3.5-4B-Q5_K_M.gguf"), 3443763168),
        entry(hosts, I, ModelEngine::llamaCpp, QStringLiteral("Ministral-3-3B-Instruct-2512"),
              QStringLiteral("Ministral-3-3B-Instruct-2512-Q5_K_M.gguf"), hub,
              QStringLiteral("/mistralai/Ministral-3-3B-Instruct-2512-GGUF/resolve/main/"
                             "Ministral-3-3B-Instruct-2512-Q5_K_M.gguf"),
              2474178720),
        entry(hosts, I, ModelEngine::llamaCpp, QStringLiteral("Qwen-3.5-9B-Q4_K_M"),
              QStringLiteral("Qwen_Qwen3.5-9B-Q4_K_M.gguf"), hub,
              QStringLiteral("/quenrik/Qwen_Qwen3.5-9B-GGUF/resolve/main/Qwen_Qwen3.5-9B-Q4_K_M.gguf"), 6169341984),
    };
}

const QList<ModelDescriptor>& ModelCatalogue::transcriptionModels()
{
    return lists().transcription;
}

const QList<ModelDescriptor>& ModelCatalogue::instructModels()
{
    return lists().instruct;
}

const QList<ModelDescriptor>& ModelCatalogue::allModels()
{
    return lists().all;
}

const ModelDescriptor& ModelCatalogue::defaultTranscriptionModel()
{
    // first() needs a list that is not empty, so build() must keep at least one transcription
    // entry.
    return lists().transcription.first();
}

bool ModelCatalogue::mayDownload(const ModelDescriptor& descriptor)
{
    // The usual case, which logs nothing. The two cases below each write a warning, so every call
    // for an entry without a digest leaves a trace.
    if (descriptor.hasDigest()) return true;
    if (!allowsUnverifiedModels()) {
        core::AppLogger::instance().warning(
            QStringLiteral("Refusing to download model %1: the catalogue has no SHA-256 digest for %2, "
                           "so the file could not be verified.")
                .arg(descriptor.id, descriptor.fileName));
        return false;
    }
    core::AppLogger::instance().warning(
        QStringLiteral("UNVERIFIED MODEL: %1 has no SHA-256 digest; this build allows downloading %2 "
                       "without verification.")
            .arg(descriptor.id, descriptor.fileName));
    return true;
}

void ModelCatalogue::logUnverifiedDownloadAccepted(const ModelDescriptor& descriptor)
{
    core::AppLogger::instance().warning(
        QStringLiteral("UNVERIFIED MODEL: accepted download of %1 (%2) without a SHA-256 check.")
            .arg(descriptor.id, descriptor.fileName));
}

std::optional<ModelDescriptor> findModelDescriptor(const std::optional<QString>& id, ModelKind kind)
{
    return findModelDescriptor(id, kind, ModelCatalogue::allModels());
}

// Id and kind must both match: a transcription id looked up as an instruct model gives none. Ids
// are compared case-sensitively.
std::optional<ModelDescriptor> findModelDescriptor(const std::optional<QString>& id, ModelKind kind,
                                                   const QList<ModelDescriptor>& catalogue)
{
    // No id is a normal input, such as a choice that was never made, and simply finds nothing.
    if (!id) return std::nullopt;
    for (const auto& descriptor : catalogue) {
        if (descriptor.id == *id && descriptor.kind == kind) return descriptor;
    }
    return std::nullopt;
}

// Unlike defaultTranscriptionModel(), this copes with a list that has no entry of the kind.
std::optional<ModelDescriptor> firstModelOfKind(ModelKind kind, const QList<ModelDescriptor>& catalogue)
{
    for (const auto& descriptor : catalogue) {
        if (descriptor.kind == kind) return descriptor;
    }
    return std::nullopt;
}

} // namespace parlavox::models
