#pragma once

#include "app/core/text_folding.h"

#include <QString>
#include <QStringView>

// Small text helpers of the layout: its notion of whitespace, words and trimming.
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

inline QString foldLower(QStringView text)
{
    return core::foldLower(text.toString());
}

using core::boundedEditDistance;

// Number of non-empty pieces between runs of Unicode whitespace.
int wordCount(QStringView text);

} // namespace parlavox::layout::detail
