/*
 * Defines the kit's logging category, which logging rules select by name.
 */
#include "kit_log.h"

namespace parlavox::kit {
Q_LOGGING_CATEGORY(kitLog, "parlavox.kit")
}
