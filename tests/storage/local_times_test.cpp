#include "app/storage/local_times.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace parlavox::storage;

namespace {

constexpr qint64 kHour = 3'600'000;

// The instants at which the offset of `zone` changes in [from, to), found from its offsets alone
// (a day apart, then narrowed to the millisecond) rather than from its list of transitions.
std::vector<qint64> offsetChanges(const QTimeZone& zone, qint64 from, qint64 to)
{
    const auto offsetAt = [&zone](qint64 ms) {
        return zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
    };
    std::vector<qint64> changes;
    for (qint64 day = from; day < to; day += 24 * kHour) {
        qint64 low = day, high = day + 24 * kHour;
        if (offsetAt(low) == offsetAt(high)) continue;
        while (high - low > 1) {
            const qint64 middle = low + (high - low) / 2;
            (offsetAt(middle) == offsetAt(low) ? low : high) = middle;
        }
        changes.push_back(high);
    }
    return changes;
}

// Instants around every change of offset of `zone` in [from, to), a millisecond either side and
// an hour and a day away, and a spread of instants between them.
std::vector<qint64> instantsAround(const QTimeZone& zone, qint64 from, qint64 to)
{
    std::vector<qint64> instants;
    for (const qint64 at : offsetChanges(zone, from, to)) {
        for (const qint64 d : {-24 * kHour, -kHour, qint64(-1), qint64(0), qint64(1), kHour, 24 * kHour})
            instants.push_back(at + d);
    }
    for (qint64 ms = from; ms < to; ms += 97 * 24 * kHour + 12345) instants.push_back(ms);
    return instants;
}

} // namespace

// Every stored instant reads as the zone's own local date-time, whatever order the rows come
// in: the same date, time of day and offset as Qt gives through the zone.
TEST(LocalTimes, ReadsEveryInstantAsTheZoneDoes)
{
    struct Case {
        const char* zone;
        qint64 from;
        qint64 to;
    };
    const qint64 y1900 = -2'208'988'800'000LL, y1970 = 0, y2030 = 1'893'456'000'000LL, y2100 = 4'102'444'800'000LL;
    const Case cases[] = {
        {"Europe/Paris", y1970, y2030},
        {"Europe/Paris", y2030, y2100}, // past the last listed transition: the zone's rule
        {"America/New_York", y1970, y2100},
        {"Australia/Lord_Howe", y1970, y2030}, // half-hour daylight saving
        {"Asia/Kolkata", y1900, y2030},        // no change since 1945, and before 1970
        {"Europe/Moscow", y1970, y2030},       // standard offset changed without daylight saving
        {"Pacific/Apia", y1970, y2030},        // skipped a whole day
        {"UTC", y1900, y2100},
    };
    std::mt19937 shuffle(31);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        const QTimeZone zone(c.zone);
        ASSERT_TRUE(zone.isValid()) << "time zone data is missing";
        std::vector<qint64> instants = instantsAround(zone, c.from, c.to);
        for (const bool shuffled : {false, true}) {
            if (shuffled) std::shuffle(instants.begin(), instants.end(), shuffle);
            LocalTimes times(zone);
            for (const qint64 ms : instants) {
                const QDateTime expected = QDateTime::fromMSecsSinceEpoch(ms, zone);
                const QDateTime local = times.at(ms);
                ASSERT_EQ(local.toMSecsSinceEpoch(), ms);
                ASSERT_EQ(local.date(), expected.date()) << ms;
                ASSERT_EQ(local.time(), expected.time()) << ms;
                ASSERT_EQ(local.offsetFromUtc(), expected.offsetFromUtc()) << ms;
            }
        }
    }
}
