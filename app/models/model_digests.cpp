#include "app/models/model_digests.h"

#include <QHash>

namespace parlavox::models {

namespace {

// The published SHA-256 of each file the sources serve (64 lower-case hex digits).
const QHash<QString, ModelDigests>& digestTable()
{
    static const QHash<QString, ModelDigests> table{
        {QStringLiteral("large-v3"),
         {QStringLiteral("64d182b440b98d5203c4f9bd541544d84c605196c4f7b845dfa11fb23594d1e2"), {}}},
        {QStringLiteral("large-v3-turbo-q8"),
         {QStringLiteral("317eb69c11673c9de1e1f0d459b253999804ec71ac4c23c17ecf5fbe24e259a1"), {}}},
        // The archive of 487,170,055 bytes. Its publisher later put different weights under the
        // same name at the release address: that file fails this digest and the mirror serves.
        {QStringLiteral("parakeet-tdt-0.6b-v3"),
         {QStringLiteral("5793d0fd397c5778d2cf2126994d58e9d56b1be7c04d13c7a15bb1b4eafb16bf"),
          {{QStringLiteral("encoder.int8.onnx"),
            QStringLiteral("acfc2b4456377e15d04f0243af540b7fe7c992f8d898d751cf134c3a55fd2247")},
           {QStringLiteral("decoder.int8.onnx"),
            QStringLiteral("179e50c43d1a9de79c8a24149a2f9bac6eb5981823f2a2ed88d655b24248db4e")},
           {QStringLiteral("joiner.int8.onnx"),
            QStringLiteral("3164c13fc2821009440d20fcb5fdc78bff28b4db2f8d0f0b329101719c0948b3")},
           {QStringLiteral("tokens.txt"),
            QStringLiteral("d58544679ea4bc6ac563d1f545eb7d474bd6cfa467f0a6e2c1dc1c7d37e3c35d")}}}},
        {QStringLiteral("Qwen-3.5-4B-Q5_K_M"),
         {QStringLiteral("21c4643259ce62ffd979848e5819ce03823fd9e9902279ab54cc0d572d83d33e"), {}}},
        {QStringLiteral("Ministral-3-3B-Instruct-2512"),
         {QStringLiteral("e23dd88b0e0951d3f5784d6d4092210cda2b006b251f33b226b283a6c9d1f6bb"), {}}},
        {QStringLiteral("Qwen-3.5-9B-Q4_K_M"),
         {QStringLiteral("d784ce9eda1a5a7b51e8f705a9e6310844bf4f173654d115823c775fdea56d43"), {}}},
    };
    return table;
}

} // namespace

ModelDigests modelDigestsFor(const QString& modelId)
{
    return digestTable().value(modelId);
}

} // namespace parlavox::models
