#pragma once

#include <QDate>
#include <QString>

namespace parlavox::screens {

// A date as day, full month name and year in the language's usual order ("16 décembre 2026",
// "December 16, 2026", "16. Dezember 2026").
QString formatLongDate(const QDate& date, const QString& languageCode);

} // namespace parlavox::screens
