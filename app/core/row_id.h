#pragma once

#include <QString>

namespace parlavox::core {

// A new random UUID version 4, lower-case 8-4-4-4-12 text: the id of every report, take,
// queued job and stored recording.
QString newRowId();

} // namespace parlavox::core
