#pragma once

#include <QString>

#include <optional>

namespace parlavox::models {
struct ModelDescriptor;
}

namespace parlavox::speech {

// What the catalogue says about a model file, checked before the file reaches an engine.
struct ModelFileExpectation {
    std::optional<qint64> bytes; // single-file model: at least its catalogue size
};

ModelFileExpectation modelFileExpectation(const models::ModelDescriptor& descriptor);

// Why a model file must not be handed to an engine; empty when it may be.
// A whisper.cpp model: exists, readable, ggml magic, sane hyper-parameters, a vocabulary
// with the tokens whisper.cpp looks up, every tensor the architecture needs, complete.
std::optional<QString> whisperModelFileProblem(const QString& path, const ModelFileExpectation& expectation);

// An ONNX model file: exists, readable, a complete serialised ModelProto at the top level.
std::optional<QString> onnxModelFileProblem(const QString& path, std::optional<qint64> expectedBytes);

// A token list: exists, readable, not empty.
std::optional<QString> tokenFileProblem(const QString& path, std::optional<qint64> expectedBytes);

} // namespace parlavox::speech
