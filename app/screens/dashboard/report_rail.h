#pragma once

#include "app/core/report.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>

namespace parlavox::screens {

// The age group of a report in the rail, in display order.
enum class ReportBucket { today, yesterday, thisWeek, thisMonth, earlier };

// The mark at the end of a rail row's first line.
enum class ReportRowActivity { idle, working, queued, recording };

// "ReportBucket.today", "ReportRowActivity.idle"
QString toString(ReportBucket bucket);
QString toString(ReportRowActivity activity);
// "today", "thisWeek"... (the suffix of the group's translation key)
QString reportBucketName(ReportBucket bucket);

// The calendar days between `createdAt` and `now` in local time decide the group; a date in
// the future counts as today.
ReportBucket reportBucketFor(const QDateTime& createdAt, const QDateTime& now);
// The same from the number of calendar days from the creation date to today.
ReportBucket reportBucketForDays(qint64 days);

// Whole seconds of a total duration split as the rail shows it: under a minute only
// seconds, else minutes and the seconds left ("1 min 5 s", "2 min 0 s").
struct DurationParts {
    qint64 minutes = 0;
    qint64 seconds = 0;
    bool hasMinutes = false;
};
DurationParts durationParts(std::chrono::microseconds total);

// The sum of the takes' recorded durations (a take without one counts 0).
std::chrono::microseconds totalTakeDuration(const core::Report& report);

// Whether a title passes a query; both are given already normalised. An empty query lets
// everything pass.
bool matchesSearch(const QString& normalisedTitle, const QString& normalisedQuery);

// The locale's "MMMMd" and "Hm" forms for the interface languages ("16 décembre",
// "December 16"; "09:05").
QString monthDayText(const QDate& date, const QString& language);
QString hourMinuteText(const QDateTime& time);

} // namespace parlavox::screens
