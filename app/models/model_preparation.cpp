/*
 * Turns a stop mode into the word shown in cancellation messages.
 */
#include "app/models/model_preparation.h"

namespace parlavox::models {

QString stopModeName(StopMode mode)
{
    return mode == StopMode::pause ? QStringLiteral("pause") : QStringLiteral("cancel");
}

} // namespace parlavox::models
