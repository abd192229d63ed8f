/*
 * Words a date with QLocale's month names, the order of its parts chosen by language code, with
 * day, month, year for codes not named here.
 */
#include "app/screens/dashboard/report_date_format.h"

#include <QLocale>

namespace parlavox::screens {

QString formatLongDate(const QDate& date, const QString& languageCode)
{
    const QLocale locale(languageCode);
    if (languageCode == QLatin1String("en")) return locale.toString(date, QStringLiteral("MMMM d, yyyy"));
    if (languageCode == QLatin1String("de")) return locale.toString(date, QStringLiteral("d. MMMM yyyy"));
    // The quotes keep "de" literal; its d would otherwise be read as the day.
    if (languageCode == QLatin1String("es")) return locale.toString(date, QStringLiteral("d 'de' MMMM 'de' yyyy"));
    return locale.toString(date, QStringLiteral("d MMMM yyyy"));
}

} // namespace parlavox::screens
