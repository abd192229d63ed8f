/*
 * Pins down the catalogue of downloadable models: its entries and their order, the URLs built from
 * the configured hosts, the digests, and the rules for lookup, equality and download permission.
 * Most tests walk the static lists, so a new entry is checked as soon as it is added. Adding or
 * reordering one also means updating the expected ids in the first test.
 */
#include "app/models/model_catalogue.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace parlavox::models;

namespace {

// Keeps the order of the list, so comparisons with the result check order as well as content.
QStringList ids(const QList<ModelDescriptor>& list)
{
    QStringList out;
    for (const auto& d : list) out << d.id;
    return out;
}

} // namespace

TEST(ModelCatalogueTest, ListsAndEntries)
{
    EXPECT_EQ(ids(ModelCatalogue::transcriptionModels()),
              (QStringList{"large-v3", "large-v3-turbo-q8", "parakeet-tdt-0.6b-v3"}));
    EXPECT_EQ(ids(ModelCatalogue::instructModels()),
              (QStringList{"Qwen-3.5-4B-Q5_K_M", "Ministral-3-3B-Instruct-2512", "Qwen-3.5-9B-Q4_K_M"}));
    // Transcription models come first, followed by the instruct models.
    EXPECT_EQ(ids(ModelCatalogue::allModels()),
              ids(ModelCatalogue::transcriptionModels()) + ids(ModelCatalogue::instructModels()));
    EXPECT_EQ(ModelCatalogue::defaultTranscriptionModel().id, u"large-v3");
    // Compares addresses: the call must return a reference to one stored list, not a new list each
    // time.
    EXPECT_EQ(&ModelCatalogue::allModels(), &ModelCatalogue::allModels()) << "built once";

    for (const auto& d : ModelCatalogue::allModels()) {
        SCOPED_TRACE(d.id.toStdString());
        for (const QUrl& url : d.downloadSources()) {
            EXPECT_EQ(url.scheme(), u"https");
            // QUrl::port() gives -1 when the URL names no port.
            EXPECT_EQ(url.port(), -1);
            EXPECT_FALSE(url.hasQuery());
            EXPECT_FALSE(url.hasFragment());
        }
        EXPECT_EQ(d.mirrorUrl.path(), QStringLiteral("/models/") + d.fileName);
        // The two must agree in both directions: sherpa-onnx models come as archives, and the
        // others as single files.
        EXPECT_EQ(d.isArchive(), d.engine == ModelEngine::sherpaOnnx);
        // Accepts an empty digest; the next test is the one that requires it to be filled in.
        EXPECT_TRUE(d.sha256.isEmpty() || QRegularExpression(u"^[0-9a-f]{64}$"_qs).match(d.sha256).hasMatch());
    }

    const ModelDescriptor parakeet = *findModelDescriptor(u"parakeet-tdt-0.6b-v3"_qs, ModelKind::transcription);
    const ModelHosts hosts;
    // The order matters to this comparison: the release host comes first and the mirror second,
    // both with the same archive name.
    EXPECT_EQ(parakeet.downloadSources(),
              (QList<QUrl>{QUrl(QStringLiteral("https://") + hosts.releaseHost
                                + QStringLiteral("/k2-fsa/sherpa-onnx/releases/download/asr-models/"
                                                 "sherpa-onnx-nemo-parakeet-tdt-0.6b-v3-int8.tar.bz2")),
                           QUrl(QStringLiteral("https://") + hosts.mirrorHost
                                + QStringLiteral("/models/sherpa-onnx-nemo-parakeet-tdt-0.6b-v3-int8.tar.bz2"))}));
    EXPECT_EQ(parakeet.archiveDirectory, u"parakeet-tdt-0.6b-v3-int8");
    QStringList files;
    for (const auto& [file, digest] : parakeet.extractedChecksums) files << file;
    EXPECT_EQ(files, (QStringList{"encoder.int8.onnx", "decoder.int8.onnx", "joiner.int8.onnx", "tokens.txt"}));
    EXPECT_EQ(parakeet.extractedSizeBytes, 671239000);
}

TEST(ModelCatalogueTest, EveryEntryAndExtractedFileHasAWellFormedDigest)
{
    const QRegularExpression sha256(u"^[0-9a-f]{64}$"_qs);
    for (const auto& d : ModelCatalogue::allModels()) {
        SCOPED_TRACE(d.id.toStdString());
        EXPECT_TRUE(sha256.match(d.sha256).hasMatch()) << d.sha256.toStdString();
        EXPECT_TRUE(d.hasDigest());
        // An archive must list checksums for its extracted files, and a single-file model must
        // have none.
        EXPECT_EQ(d.extractedChecksums.isEmpty(), !d.isArchive());
        for (const auto& [file, digest] : d.extractedChecksums) {
            SCOPED_TRACE(file.toStdString());
            EXPECT_TRUE(sha256.match(digest).hasMatch()) << digest.toStdString();
        }
    }
}

// An id alone is not enough: "large-v3" is found as a transcription model and not as an instruct
// model. A missing id gives an empty result.
TEST(ModelCatalogueTest, LookupNeedsIdAndKind)
{
    struct Case {
        std::optional<QString> id;
        ModelKind kind;
        bool found;
    };
    const Case cases[] = {
        {u"large-v3"_qs, ModelKind::transcription, true},      {u"large-v3"_qs, ModelKind::instruct, false},
        {u"Qwen-3.5-9B-Q4_K_M"_qs, ModelKind::instruct, true}, {u"medium"_qs, ModelKind::transcription, false},
        {std::nullopt, ModelKind::transcription, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.value_or(u"<none>"_qs).toStdString());
        EXPECT_EQ(findModelDescriptor(c.id, c.kind).has_value(), c.found);
    }
}

// Two descriptors with the same id and kind are equal even when file name and size differ. qHash
// has to follow the same rule, or equal descriptors could be stored twice in a QSet.
TEST(ModelCatalogueTest, EqualityIsIdAndKind)
{
    const ModelDescriptor catalogue = ModelCatalogue::defaultTranscriptionModel();
    ModelDescriptor other;
    other.id = catalogue.id;
    other.kind = ModelKind::transcription;
    other.fileName = u"different.bin"_qs;
    other.sizeBytes = 1;
    EXPECT_EQ(catalogue, other);
    EXPECT_EQ(qHash(catalogue), qHash(other));
    // Changing the kind alone is enough to make them differ.
    other.kind = ModelKind::instruct;
    EXPECT_NE(catalogue, other);
    EXPECT_EQ(QSet<ModelDescriptor>({catalogue, catalogue}).size(), 1);
    EXPECT_EQ(catalogue.toString(), u"ModelDescriptor(large-v3, transcription, ggml-large-v3.bin)");
    EXPECT_EQ(toString(ModelKind::instruct), u"ModelKind.instruct");
    EXPECT_EQ(toString(ModelEngine::sherpaOnnx), u"ModelEngine.sherpaOnnx");
}

TEST(ModelCatalogueTest, EntriesWithoutDigestAreRefusedUnlessTheBuildAllowsThem)
{
    ModelDescriptor unverified = ModelCatalogue::defaultTranscriptionModel();
    unverified.sha256.clear();
    // Compared with the build's own setting, so the test holds whether or not that build allows
    // models without a digest.
    EXPECT_EQ(ModelCatalogue::mayDownload(unverified), ModelCatalogue::allowsUnverifiedModels());
    ModelDescriptor verified = unverified;
    // Has the form of a SHA-256 in hex, 64 digits; mayDownload looks at the descriptor and needs
    // no file that matches it.
    verified.sha256 = QString(64, u'a');
    EXPECT_TRUE(ModelCatalogue::mayDownload(verified));
}

// A host is a bare name, because the catalogue adds the scheme and path itself. A value with its
// own scheme, port or path is refused, as are an empty name and one that starts with a hyphen.
TEST(ModelCatalogueTest, HostsAreValidatedBareNames)
{
    struct Case {
        const char* host;
        bool valid;
    };
    const Case cases[] = {{"models.example.org", true}, {"localhost", true},   {"", false},
                          {"https://x.org", false},     {"x.org:8443", false}, {"x.org/path", false},
                          {"-bad.org", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(ModelHosts::isValidHost(QString::fromLatin1(c.host)), c.valid);
    }
    ModelHosts custom;
    custom.modelHubHost = u"hub.test"_qs;
    custom.mirrorHost = u"mirror.test"_qs;
    // Builds a separate list from these hosts. Its first entry, large-v3, takes its primary URL
    // from the model hub host and its mirror URL from the mirror host.
    const auto built = ModelCatalogue::build(custom);
    EXPECT_EQ(built.first().primaryUrl.host(), u"hub.test");
    EXPECT_EQ(built.first().mirrorUrl, QUrl(u"https://mirror.test/models/ggml-large-v3.bin"_qs));
}
