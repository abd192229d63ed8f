/*
 * Turns a report's dates, durations and title into the age group, number parts and texts that the
 * rail shows. Grouping by date only counts the calendar days and passes them to the day-count
 * form, so both share one set of limits. No function here keeps state between calls.
 */
#include "app/screens/dashboard/report_rail.h"

#include <QLocale>

namespace parlavox::screens {

QString reportBucketName(ReportBucket bucket)
{
    switch (bucket) {
    case ReportBucket::today: return QStringLiteral("today");
    case ReportBucket::yesterday: return QStringLiteral("yesterday");
    case ReportBucket::thisWeek: return QStringLiteral("thisWeek");
    case ReportBucket::thisMonth: return QStringLiteral("thisMonth");
    case ReportBucket::earlier: return QStringLiteral("earlier");
    }
    // Reached only by a value outside the enum, which then counts as the oldest group.
    return QStringLiteral("earlier");
}

QString toString(ReportBucket bucket)
{
    return QStringLiteral("ReportBucket.") + reportBucketName(bucket);
}

QString toString(ReportRowActivity activity)
{
    switch (activity) {
    case ReportRowActivity::idle: return QStringLiteral("ReportRowActivity.idle");
    case ReportRowActivity::working: return QStringLiteral("ReportRowActivity.working");
    case ReportRowActivity::queued: return QStringLiteral("ReportRowActivity.queued");
    case ReportRowActivity::recording: return QStringLiteral("ReportRowActivity.recording");
    }
    return {};
}

ReportBucket reportBucketFor(const QDateTime& createdAt, const QDateTime& now)
{
    // Calendar days in local time: 23:59 yesterday and 00:01 today are one day apart, and a
    // day shortened by a clock change still counts as a whole day.
    return reportBucketForDays(createdAt.toLocalTime().date().daysTo(now.toLocalTime().date()));
}

ReportBucket reportBucketForDays(qint64 days)
{
    // Negative counts, from a creation date in the future, end here together with 0. The later
    // limits give 2 to 6 days this week, 7 to 30 this month and 31 or more earlier: plain day
    // counts, not calendar weeks or months.
    if (days < 1) return ReportBucket::today;
    if (days == 1) return ReportBucket::yesterday;
    if (days < 7) return ReportBucket::thisWeek;
    if (days > 30) return ReportBucket::earlier;
    return ReportBucket::thisMonth;
}

DurationParts durationParts(std::chrono::microseconds total)
{
    // Fractions are cut off, not rounded: 59.9 s gives 59 without minutes, 65 s gives 1 and 5.
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(total).count();
    if (seconds < 60) return {0, seconds, false};
    return {seconds / 60, seconds % 60, true};
}

std::chrono::microseconds totalTakeDuration(const core::Report& report)
{
    std::chrono::microseconds total{0};
    // Microseconds are added before any cut to seconds, so two takes of 0.6 s make 1 s in
    // durationParts().
    for (const core::TranscriptionPtr& take : report.transcriptions)
        if (take && take->duration) total += *take->duration;
    return total;
}

bool matchesSearch(const QString& normalisedTitle, const QString& normalisedQuery)
{
    return normalisedQuery.isEmpty() || normalisedTitle.contains(normalisedQuery);
}

QString monthDayText(const QDate& date, const QString& language)
{
    const QLocale locale(language);
    const QString day = QString::number(date.day());
    // Word order and joining differ by language: "December 16", "16. Dezember", "16 de diciembre",
    // else day then month.
    if (language == QLatin1String("en")) return locale.monthName(date.month()) + QLatin1Char(' ') + day;
    if (language == QLatin1String("de")) return day + QStringLiteral(". ") + locale.monthName(date.month());
    if (language == QLatin1String("es")) return day + QStringLiteral(" de ") + locale.monthName(date.month());
    return day + QLatin1Char(' ') + locale.monthName(date.month());
}

QString hourMinuteText(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("HH:mm"));
}

} // namespace parlavox::screens
