#pragma once

#include <QString>
#include <QStringView>

// Small text helpers of the layout: its notion of whitespace, accent folding and the bounded
// edit distance used to check a layout against its source.
namespace parlavox::layout::detail {

// Space, tab, line feed or carriage return.
inline bool isWs(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

inline bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A letter whose lower-case form is itself.
inline bool isLowerLetter(QChar c)
{
    return c.toLower() != c.toUpper() && c == c.toLower();
}

QStringView trimmedWs(QStringView text);

// Lower-cases the text (full Unicode lower-casing), then folds the accented lower-case letters
// of French, German, Spanish and Italian into plain ones ("é" → "e", "œ" → "oe", "ß" → "ss").
QString foldLower(QStringView text);

// Levenshtein distance over UTF-16 code units when it is at most bound, else bound + 1.
int boundedEditDistance(QStringView a, QStringView b, int bound);

// Number of non-empty pieces between runs of Unicode whitespace.
int wordCount(QStringView text);

} // namespace parlavox::layout::detail
