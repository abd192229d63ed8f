#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <vector>

namespace parlavox::storage {

// Local date-times from stored milliseconds: each carries the zone's offset from UTC at its
// instant, so its date and time of day are those of the zone. The offset is looked up once per
// stretch between two of the zone's transitions rather than once per value (a zone past its
// last listed transition recomputes its rule on every lookup). Not thread-safe: one per load.
class LocalTimes {
public:
    explicit LocalTimes(QTimeZone zone = QTimeZone::systemTimeZone());

    QDateTime at(qint64 msecsSinceEpoch);

private:
    // Instants from `from` (included) to `to` (excluded) share one offset.
    struct Stretch {
        qint64 from;
        qint64 to;
        int offsetSeconds;
    };
    const Stretch& stretchAt(qint64 msecsSinceEpoch);

    QTimeZone zone_;
    std::vector<Stretch> stretches_; // by `from`, not overlapping
};

} // namespace parlavox::storage
