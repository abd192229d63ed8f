#include "app/storage/local_times.h"

#include <algorithm>
#include <limits>

namespace parlavox::storage {

LocalTimes::LocalTimes(QTimeZone zone) : zone_(std::move(zone)) {}

QDateTime LocalTimes::at(qint64 msecsSinceEpoch)
{
    // Before 1970 Qt gives a zone's standard offset: that rare case goes through Qt.
    if (!zone_.isValid() || msecsSinceEpoch < 0) return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, zone_);
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::OffsetFromUTC, stretchAt(msecsSinceEpoch).offsetSeconds);
}

const LocalTimes::Stretch& LocalTimes::stretchAt(qint64 msecsSinceEpoch)
{
    auto after = std::upper_bound(stretches_.begin(), stretches_.end(), msecsSinceEpoch,
                                  [](qint64 ms, const Stretch& stretch) { return ms < stretch.from; });
    if (after != stretches_.begin() && msecsSinceEpoch < std::prev(after)->to) return *std::prev(after);

    // No transition lies strictly between the previous one and this instant, nor between this
    // instant and the next one; only a transition exactly at this instant starts the stretch here.
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC);
    const int offset = zone_.offsetFromUtc(instant);
    const QTimeZone::OffsetData previous = zone_.previousTransition(instant);
    QTimeZone::OffsetData next = zone_.nextTransition(instant);
    // At the very instant of the last listed transition Qt gives no next one, though the zone's
    // rule has more: look again from just after it.
    if (!next.atUtc.isValid()) next = zone_.nextTransition(instant.addMSecs(1));
    const qint64 from = previous.atUtc.isValid() && previous.offsetFromUtc == offset
        ? previous.atUtc.toMSecsSinceEpoch()
        : msecsSinceEpoch;
    qint64 to = next.atUtc.isValid() ? next.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    // Stretches found earlier bound this one, so that none overlap.
    if (after != stretches_.end()) to = std::min(to, after->from);
    const qint64 start = after != stretches_.begin() ? std::max(from, std::prev(after)->to) : from;
    return *stretches_.insert(after, Stretch{start, to, offset});
}

} // namespace parlavox::storage
