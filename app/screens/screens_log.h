/*
 * Declares the logging category, so that several sources can share its single definition.
 */
#pragma once

#include <QLoggingCategory>

namespace parlavox::screens {
Q_DECLARE_LOGGING_CATEGORY(screensLog)
}
