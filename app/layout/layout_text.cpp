#include "layout_text.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace parlavox::layout::detail {

namespace {

// Appends the folded form of one lower-case code unit; false when it has none.
bool appendFolded(QString& out, char16_t c)
{
    switch (c) {
    case u'à': case u'á': case u'â': case u'ã': case u'ä': case u'å': out += u'a'; return true;
    case u'ç': out += u'c'; return true;
    case u'è': case u'é': case u'ê': case u'ë': out += u'e'; return true;
    case u'ì': case u'í': case u'î': case u'ï': out += u'i'; return true;
    case u'ñ': out += u'n'; return true;
    case u'ò': case u'ó': case u'ô': case u'õ': case u'ö': case u'ø': out += u'o'; return true;
    case u'ù': case u'ú': case u'û': case u'ü': out += u'u'; return true;
    case u'ý': case u'ÿ': out += u'y'; return true;
    case u'æ': out += u"ae"; return true;
    case u'œ': out += u"oe"; return true;
    case u'ß': out += u"ss"; return true;
    default: return false;
    }
}

} // namespace

QStringView trimmedWs(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isWs(text[start])) ++start;
    while (end > start && isWs(text[end - 1])) --end;
    return text.mid(start, end - start);
}

QString foldLower(QStringView text)
{
    const QString lower = text.toString().toLower();
    QString out;
    out.reserve(lower.size());
    for (QChar c : lower) {
        if (!appendFolded(out, c.unicode())) out += c;
    }
    return out;
}

int boundedEditDistance(QStringView a, QStringView b, int bound)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    const int over = bound + 1;
    if (std::abs(n - m) > bound) return over;
    if (a == b) return 0;
    std::vector<int> previous(m + 1);
    std::vector<int> current(m + 1);
    for (qsizetype j = 0; j <= m; ++j) previous[j] = static_cast<int>(std::min<qsizetype>(j, over));
    for (qsizetype i = 1; i <= n; ++i) {
        std::fill(current.begin(), current.end(), over);
        if (i <= bound) current[0] = static_cast<int>(i);
        int rowMin = over;
        const qsizetype from = std::max<qsizetype>(1, i - bound);
        const qsizetype to = std::min<qsizetype>(m, i + bound);
        for (qsizetype j = from; j <= to; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int value = previous[j - 1] + cost;
            value = std::min(value, previous[j] + 1);
            value = std::min(value, current[j - 1] + 1);
            value = std::min(value, over);
            current[j] = value;
            rowMin = std::min(rowMin, value);
        }
        if (rowMin > bound) return over;
        std::swap(previous, current);
    }
    return previous[m] > bound ? over : previous[m];
}

int wordCount(QStringView text)
{
    int count = 0;
    bool inWord = false;
    for (QChar c : text) {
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
