#pragma once

#include <QString>

#include <optional>

namespace parlavox::models {

// What a model is for. The value name keys the chosen model of each kind in the settings.
enum class ModelKind { transcription, instruct };

QString modelKindName(ModelKind kind);
// "ModelKind.transcription"
QString toString(ModelKind kind);
std::optional<ModelKind> parseModelKind(const QString& name);

} // namespace parlavox::models
