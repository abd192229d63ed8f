/*
 * Converts model kinds and engines to their text names, and kind names back to values.
 */
#include "app/models/model_engine.h"
#include "app/models/model_kind.h"

namespace parlavox::models {

QString modelKindName(ModelKind kind)
{
    // Every value other than transcription is named "instruct", so a further kind would need its
    // own branch.
    return kind == ModelKind::transcription ? QStringLiteral("transcription") : QStringLiteral("instruct");
}

QString toString(ModelKind kind)
{
    return QStringLiteral("ModelKind.") + modelKindName(kind);
}

// Takes the exact output of modelKindName(): "Instruct" or the prefixed "ModelKind.instruct" gives
// none.
std::optional<ModelKind> parseModelKind(const QString& name)
{
    if (name == QLatin1String("transcription")) return ModelKind::transcription;
    if (name == QLatin1String("instruct")) return ModelKind::instruct;
    return std::nullopt;
}

QString modelEngineName(ModelEngine engine)
{
    switch (engine) {
    case ModelEngine::whisperCpp: return QStringLiteral("whisperCpp");
    case ModelEngine::sherpaOnnx: return QStringLiteral("sherpaOnnx");
    case ModelEngine::llamaCpp: return QStringLiteral("llamaCpp");
    }
    // Reached only by a value that is no enumerator. Without a default label, compilers can warn
    // when a new engine is not handled.
    return {};
}

QString toString(ModelEngine engine)
{
    return QStringLiteral("ModelEngine.") + modelEngineName(engine);
}

} // namespace parlavox::models
