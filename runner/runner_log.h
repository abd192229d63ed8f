#pragma once

#include <QLoggingCategory>

namespace parlavox::runner {

// The Runner's log lines begin with "Parlavox: ". They name applications by their window
// class, never by a window title, and never carry dictated or copied text.
Q_DECLARE_LOGGING_CATEGORY(runnerLog)

} // namespace parlavox::runner
