/*
 * Declares the logging category that the kit's sources share.
 */
#pragma once

#include <QLoggingCategory>

namespace parlavox::kit {
Q_DECLARE_LOGGING_CATEGORY(kitLog)
}
