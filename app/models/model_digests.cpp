#include "app/models/model_digests.h"

#include <QHash>

namespace parlavox::models {

namespace {

// Deployment data. Each value must be the 64 lower-case hex digit SHA-256 of the file served
// at the entry's sources. Entries left empty are refused for download unless the build allows
// unverified models (PARLAVOX_ALLOW_UNVERIFIED_MODELS).
const QHash<QString, ModelDigests>& digestTable()
{
    static const QHash<QString, ModelDigests> table{
        {QStringLiteral("large-v3"), {QString(), {}}},
        {QStringLiteral("large-v3-turbo-q8"), {QString(), {}}},
        {QStringLiteral("parakeet-tdt-0.6b-v3"),
         {QString(),
          {{QStringLiteral("encoder.int8.onnx"), QString()},
           {QStringLiteral("decoder.int8.onnx"), QString()},
           {QStringLiteral("joiner.int8.onnx"), QString()},
           {QStringLiteral("tokens.txt"), QString()}}}},
        {QStringLiteral("Qwen-3.5-4B-Q5_K_M"), {QString(), {}}},
        {QStringLiteral("Ministral-3-3B-Instruct-2512"), {QString(), {}}},
        {QStringLiteral("Qwen-3.5-9B-Q4_K_M"), {QString(), {}}},
    };
    return table;
}

} // namespace

ModelDigests modelDigestsFor(const QString& modelId)
{
    return digestTable().value(modelId);
}

} // namespace parlavox::models
