#pragma once

#include <QString>

namespace parlavox::models {

// Which engine runs a model.
enum class ModelEngine { whisperCpp, sherpaOnnx, llamaCpp };

QString modelEngineName(ModelEngine engine);
// "ModelEngine.whisperCpp"
QString toString(ModelEngine engine);

} // namespace parlavox::models
