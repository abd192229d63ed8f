#include "runner/process_identity.h"

#include <QFile>
#include <QList>

namespace parlavox::runner {

std::optional<quint64> processStartTime(qint64 pid)
{
    if (pid <= 0) return std::nullopt;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray line = stat.readAll();
    // The command name (field 2) is in parentheses and may hold spaces or parentheses itself:
    // the fields after it start behind the last ')'. The start time is field 22.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0) return std::nullopt;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    constexpr int startTimeIndex = 22 - 3; // fields 3... follow the name
    if (fields.size() <= startTimeIndex) return std::nullopt;
    bool ok = false;
    const quint64 start = fields.at(startTimeIndex).toULongLong(&ok);
    if (!ok) return std::nullopt;
    return start;
}

} // namespace parlavox::runner
