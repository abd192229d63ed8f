#pragma once

#include <QString>
#include <QStringView>

namespace parlavox::core {

// Replaces the lower-case accented letters à..ÿ, æ, œ and ß by their plain forms; every
// other character (upper-case accented letters included) is copied unchanged.
QString foldAccents(const QString& text);

// Full Unicode lower-casing, then foldAccents.
QString foldLower(const QString& text);

// The form in which a typed search and the titles it looks through are compared: full
// lower-casing, then the fold table without its "ø" entry ("ø" is kept as it is).
QString normaliseSearchText(const QString& text);

// The lower-cased first piece of a language tag split at "-" and "_" ("fr-FR" -> "fr").
QString languageKey(QStringView tag);

// Levenshtein distance over UTF-16 code units when it is at most bound, else bound + 1.
int boundedEditDistance(QStringView a, QStringView b, int bound);

} // namespace parlavox::core
