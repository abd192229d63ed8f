/*
 * Picks the unit from the exact byte count, then rounds: one decimal for the largest unit, whole
 * numbers below.
 */
#include "app/models/format_byte_size.h"

#include <cmath>

namespace parlavox::models {

QString formatByteSize(qint64 bytes)
{
    const double n = static_cast<double>(bytes);
    if (bytes >= 1000000000) return QString::number(n / 1e9, 'f', 1) + QStringLiteral(" Go");
    // std::llround rounds halves away from zero.
    if (bytes >= 1000000) return QString::number(std::llround(n / 1e6)) + QStringLiteral(" Mo");
    // 1,499 bytes give "1 Ko" and 400 give "0 Ko".
    return QString::number(std::llround(n / 1e3)) + QStringLiteral(" Ko");
}

} // namespace parlavox::models
