/*
 * Defines the logging category that filter rules address as "parlavox.runner".
 */
#include "runner/runner_log.h"

namespace parlavox::runner {

Q_LOGGING_CATEGORY(runnerLog, "parlavox.runner")

} // namespace parlavox::runner
