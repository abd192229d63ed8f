#pragma once

#include <QtGlobal>

#include <optional>

namespace parlavox::runner {

// When the process started, in clock ticks since boot (/proc/<pid>/stat): with the process id
// it names one process, so a reused id is never taken for the process it was before.
// None when no such process runs.
std::optional<quint64> processStartTime(qint64 pid);

} // namespace parlavox::runner
