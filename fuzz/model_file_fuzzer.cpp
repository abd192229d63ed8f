// Model files as they are checked before an engine loads them: a downloaded or damaged file
// at the path of a whisper.cpp model, an ONNX model or a token list.
#include "app/speech/model_file_check.h"
#include "fuzz_input.h"

#include <QFile>
#include <QTemporaryDir>

using namespace parlavox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("model.bin"));
    fuzz::FuzzInput input(data, size);
    const uint8_t expectation = input.takeByte();
    const QByteArray bytes = input.rest();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            __builtin_trap(); // the harness itself could not write
    }
    // Some runs also hold the file to a catalogue size, at or around its own.
    std::optional<qint64> expectedBytes;
    if (expectation & 1) expectedBytes = bytes.size() + qint64(expectation >> 1) - 64;

    const auto whisper = speech::whisperModelFileProblem(path, {expectedBytes});
    const auto onnx = speech::onnxModelFileProblem(path, expectedBytes);
    const auto tokens = speech::tokenFileProblem(path, expectedBytes);
    if (expectedBytes && *expectedBytes > bytes.size() && (!whisper || !onnx || !tokens))
        __builtin_trap(); // a file smaller than the catalogue says is never accepted
    if (bytes.isEmpty() && (!whisper || !onnx || !tokens)) __builtin_trap(); // nor an empty one
    return 0;
}
