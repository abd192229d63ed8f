/*
 * Decides whether a model file on disk is whole and well formed by walking its structure, without
 * loading any weights. Each public check opens the file through fileProblem and returns the first
 * problem it meets as a sentence fragment, or nullopt when it meets none. The whisper check reads
 * magic, hyper-parameters, mel filters, vocabulary and tensors through one Reader. Its position is
 * that of the file, so each section must be consumed exactly before the next one can be read. The
 * ONNX check steps over protobuf fields in the same way, while the token check looks only at the
 * size.
 */
#include "app/speech/model_file_check.h"

#include "app/models/model_descriptor.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstring>

namespace parlavox::speech {

namespace {

// Compared as a little-endian number, so the file itself starts with the bytes 6c 6d 67 67.
constexpr quint32 kGgmlMagic = 0x67676d6c;
// Far above the largest tensor of any whisper model.
constexpr qint64 kMaxTensorElements = qint64(1) << 40;

// On nullopt the file is left open at offset 0, where the callers start reading. Only a file
// shorter than expected is refused; a longer one passes.
std::optional<QString> fileProblem(const QString& path, std::optional<qint64> expectedBytes, QFile& file)
{
    const QFileInfo info(path);
    if (!info.exists()) return QStringLiteral("the file does not exist");
    if (!info.isFile()) return QStringLiteral("it is not a regular file");
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("the file cannot be read");
    if (expectedBytes && file.size() < *expectedBytes) {
        return QStringLiteral("the file has %1 bytes, the catalogue expects %2").arg(file.size()).arg(*expectedBytes);
    }
    return std::nullopt;
}

// Little-endian reads that fail softly at the end of the file.
class Reader {
public:
    explicit Reader(QFile& file) : file_(file) {}

    template<typename T>
    bool read(T& value)
    {
        // The bytes are copied as they lie, with no swap, so the result depends on a little-endian
        // host. A short read returns false.
        return file_.read(reinterpret_cast<char*>(&value), sizeof(T)) == qint64(sizeof(T));
    }
    bool skip(qint64 bytes)
    {
        // A seek past the end need not fail, so this comparison is what catches a truncated file.
        // Landing exactly on the end is allowed, as after the last tensor.
        if (bytes < 0 || file_.pos() + bytes > file_.size()) return false;
        return file_.seek(file_.pos() + bytes);
    }
    QByteArray bytes(qint64 count) { return count < 0 ? QByteArray() : file_.read(count); }
    qint64 pos() const { return file_.pos(); }
    qint64 size() const { return file_.size(); }

private:
    QFile& file_;
};

// Bytes per block and elements per block of the tensor types whisper.cpp models use.
std::optional<std::pair<qint64, qint64>> tensorTypeLayout(qint32 type)
{
    // An unlisted id has to stop the check: without its block size the next tensor header cannot
    // be found. As an example, 256 elements of q5_0 are 8 blocks of 22 bytes, 176 bytes in all.
    switch (type) {
    case 0: return std::pair{qint64(4), qint64(1)};      // f32
    case 1: return std::pair{qint64(2), qint64(1)};      // f16
    case 2: return std::pair{qint64(18), qint64(32)};    // q4_0
    case 3: return std::pair{qint64(20), qint64(32)};    // q4_1
    case 6: return std::pair{qint64(22), qint64(32)};    // q5_0
    case 7: return std::pair{qint64(24), qint64(32)};    // q5_1
    case 8: return std::pair{qint64(34), qint64(32)};    // q8_0
    case 10: return std::pair{qint64(84), qint64(256)};  // q2_k
    case 11: return std::pair{qint64(110), qint64(256)}; // q3_k
    case 12: return std::pair{qint64(144), qint64(256)}; // q4_k
    case 13: return std::pair{qint64(176), qint64(256)}; // q5_k
    case 14: return std::pair{qint64(210), qint64(256)}; // q6_k
    case 30: return std::pair{qint64(2), qint64(1)};     // bf16
    default: return std::nullopt;
    }
}

} // namespace

ModelFileExpectation modelFileExpectation(const models::ModelDescriptor& descriptor)
{
    // With no expected size, fileProblem leaves out its size comparison.
    if (descriptor.isArchive() || descriptor.sizeBytes <= 0) return {};
    return {descriptor.sizeBytes};
}

std::optional<QString> whisperModelFileProblem(const QString& path, const ModelFileExpectation& expectation)
{
    QFile file(path);
    if (auto problem = fileProblem(path, expectation.bytes, file)) return problem;
    Reader in(file);

    quint32 magic = 0;
    if (!in.read(magic) || magic != kGgmlMagic) return QStringLiteral("it is not a ggml whisper model (bad magic)");

    std::array<qint32, 11> h{};
    for (auto& value : h) {
        if (!in.read(value)) return QStringLiteral("the file ends inside its hyper-parameters");
    }
    // The names bind by position, so their order must stay that of the fields in the file.
    const auto [nVocab, nAudioCtx, nAudioState, nAudioHead, nAudioLayer, nTextCtx, nTextState, nTextHead, nTextLayer,
                nMels, ftype] = h;
    // Later steps rely on these bounds: nVocab caps the word loop and the layer counts give the
    // expected number of tensors. Each head count is tested for being positive before it divides.
    // A width of 384 passes with 6 heads but not with 7.
    const bool sane = nVocab > 0 && nVocab <= 1'000'000 && nAudioCtx > 0 && nAudioCtx <= 100'000 && nAudioState > 0
        && nAudioState <= 65'536 && nAudioHead > 0 && nAudioState % nAudioHead == 0 && nAudioLayer > 0
        && nAudioLayer <= 256 && nTextCtx > 0 && nTextCtx <= 100'000 && nTextState == nAudioState && nTextHead > 0
        && nTextState % nTextHead == 0 && nTextLayer > 0 && nTextLayer <= 256 && (nMels == 80 || nMels == 128)
        && ftype >= 0;
    if (!sane) return QStringLiteral("its hyper-parameters are out of range");

    // The filter values are skipped, four bytes each: 80 by 201 makes 64320 bytes. The caps and
    // the widening to qint64 keep that product from overflowing.
    qint32 filterMels = 0, filterFft = 0;
    if (!in.read(filterMels) || !in.read(filterFft) || filterMels <= 0 || filterFft <= 0 || filterMels > 1024
        || filterFft > 4096 || !in.skip(qint64(filterMels) * filterFft * 4)) {
        return QStringLiteral("its mel filter bank is damaged");
    }

    qint32 words = 0;
    // Fewer words than nVocab are accepted, more are not.
    if (!in.read(words) || words < 0 || words > nVocab) return QStringLiteral("its vocabulary is damaged");
    bool hasBlank = false;
    for (qint32 i = 0; i < words; ++i) {
        quint32 length = 0;
        if (!in.read(length) || length > 4096) return QStringLiteral("its vocabulary is damaged");
        // The blank is a single space, so only one-byte words are read and the others are skipped
        // by length. A word of length zero is legal and skips nothing.
        if (length == 1) {
            const QByteArray word = in.bytes(1);
            if (word.size() != 1) return QStringLiteral("its vocabulary is damaged");
            hasBlank = hasBlank || word == " ";
        } else if (!in.skip(length)) {
            return QStringLiteral("its vocabulary is damaged");
        }
    }
    // whisper.cpp looks up the blank token by text while decoding and aborts without it.
    if (!hasBlank) return QStringLiteral("its vocabulary lacks the blank token");

    // Eleven tensors lie outside the layers, 15 belong to each audio layer and 24 to each text
    // layer. With 6 layers of both kinds that is 11 + 90 + 144 = 245.
    const qint64 expectedTensors = 11 + 15 * qint64(nAudioLayer) + 24 * qint64(nTextLayer);
    qint64 tensors = 0;
    // No tensor count precedes the tensors, so they run to the end of the file. Extra bytes after
    // the last one are taken for another header.
    while (in.pos() < in.size()) {
        qint32 dims = 0, nameLength = 0, type = 0;
        if (!in.read(dims) || !in.read(nameLength) || !in.read(type)) {
            return QStringLiteral("the file ends inside a tensor header");
        }
        if (dims < 1 || dims > 4 || nameLength < 1 || nameLength > 256) {
            return QStringLiteral("a tensor header is damaged");
        }
        const auto layout = tensorTypeLayout(type);
        if (!layout) return QStringLiteral("a tensor has an unsupported type %1").arg(type);
        // Stays at or below 2^40, so at four bytes an element, the largest layout above, the byte
        // count fits easily in 64 bits.
        qint64 elements = 1;
        for (qint32 d = 0; d < dims; ++d) {
            qint32 extent = 0;
            // The bound is checked before the product, which could otherwise overflow.
            if (!in.read(extent) || extent <= 0 || extent > 100'000'000 || elements > kMaxTensorElements / extent)
                return QStringLiteral("a tensor header is damaged");
            elements *= extent;
        }
        // Quantised types store whole blocks: 100 elements cannot be split into blocks of 32.
        if (elements % layout->second != 0) return QStringLiteral("a tensor header is damaged");
        // The name comes before the data. The division is exact after the test above, and the
        // message counts tensors from 1.
        if (!in.skip(nameLength) || !in.skip(elements / layout->second * layout->first)) {
            return QStringLiteral("the file is truncated (it ends inside tensor %1)").arg(tensors + 1);
        }
        ++tensors;
    }
    // Catches a file cut exactly between two tensors, which passes every test inside the loop.
    if (tensors != expectedTensors) {
        return QStringLiteral("it holds %1 of the %2 tensors the model needs").arg(tensors).arg(expectedTensors);
    }
    return std::nullopt;
}

std::optional<QString> onnxModelFileProblem(const QString& path, std::optional<qint64> expectedBytes)
{
    QFile file(path);
    if (auto problem = fileProblem(path, expectedBytes, file)) return problem;
    // A serialised ModelProto: a sequence of well-formed top-level fields that ends exactly at
    // the end of the file, holding ir_version (1) and the graph (7). The graph itself is
    // skipped, so a cut or damaged file is caught without parsing it.
    Reader in(file);
    // Each byte carries seven bits, lowest group first, and its high bit says that another
    // follows: AC 02 gives 44 + (2 << 7) = 300. A tenth byte that still asks for more makes it
    // fail.
    const auto readVarint = [&in](quint64& value) {
        value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            quint8 byte = 0;
            if (!in.read(byte)) return false;
            value |= quint64(byte & 0x7f) << shift;
            if (!(byte & 0x80)) return true;
        }
        return false;
    };
    bool hasVersion = false, hasGraph = false;
    while (in.pos() < in.size()) {
        quint64 key = 0;
        if (!readVarint(key)) return QStringLiteral("it is not an ONNX model (damaged field)");
        // The key holds the field number above a three-bit wire type. 0x3A is 58, thus field 7
        // with type 2, the graph.
        const quint64 field = key >> 3;
        const int wireType = int(key & 7);
        if (field == 0 || field > 100) return QStringLiteral("it is not an ONNX model (unknown field)");
        quint64 value = 0;
        switch (wireType) {
        case 0:
            if (!readVarint(value)) return QStringLiteral("it is not an ONNX model (damaged field)");
            break;
        case 1:
            if (!in.skip(8)) return QStringLiteral("the file is truncated");
            break;
        case 2:
            // Compared while still unsigned, so a huge length cannot turn negative in the cast
            // below.
            if (!readVarint(value) || value > quint64(in.size())) return QStringLiteral("the file is truncated");
            if (!in.skip(qint64(value))) return QStringLiteral("the file is truncated");
            break;
        case 5:
            if (!in.skip(4)) return QStringLiteral("the file is truncated");
            break;
        default: return QStringLiteral("it is not an ONNX model (bad wire type)");
        }
        // Reached only once the payload was skipped whole, so a graph that is cut short never
        // counts.
        hasVersion = hasVersion || (field == 1 && wireType == 0);
        hasGraph = hasGraph || (field == 7 && wireType == 2);
    }
    // An empty file never enters the loop and is refused here.
    if (!hasVersion || !hasGraph) return QStringLiteral("it is not an ONNX model (no version or graph)");
    return std::nullopt;
}

std::optional<QString> tokenFileProblem(const QString& path, std::optional<qint64> expectedBytes)
{
    QFile file(path);
    if (auto problem = fileProblem(path, expectedBytes, file)) return problem;
    // Without an expected size, fileProblem lets a file of zero bytes through.
    if (file.size() == 0) return QStringLiteral("the token list is empty");
    return std::nullopt;
}

} // namespace parlavox::speech
