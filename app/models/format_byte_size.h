#pragma once

#include <QString>

namespace parlavox::models {

// Byte counts in French decimal units: "874 Mo", "3.1 Go", "0 Ko" (1000-based).
QString formatByteSize(qint64 bytes);

} // namespace parlavox::models
