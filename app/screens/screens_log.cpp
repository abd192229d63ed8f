/*
 * Defines the logging category under the name that Qt's logging filter rules match.
 */
#include "screens_log.h"

namespace parlavox::screens {
Q_LOGGING_CATEGORY(screensLog, "parlavox.screens")
}
