/*
 * Trims a text and counts its words by scanning a view, without copying characters.
 */
#include "layout_text.h"

namespace parlavox::layout::detail {

QStringView trimmedWs(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isWs(text[start])) ++start;
    while (end > start && isWs(text[end - 1])) --end;
    // Points into the caller's characters, so it must not outlive them.
    return text.mid(start, end - start);
}

int wordCount(QStringView text)
{
    int count = 0;
    bool inWord = false;
    for (QChar c : text) {
        // Wider than isWs: a no-break space also separates words here.
        if (c.isSpace()) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

} // namespace parlavox::layout::detail
