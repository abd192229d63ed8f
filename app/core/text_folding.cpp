/*
 * Folds accented text to plain letters for comparison, extracts the language from a tag and
 * measures how far two strings differ. The folding functions share one replacement table, read
 * through an index that is built on first use. They differ in whether they lower-case first and in
 * how they treat "ø".
 */
#include "app/core/text_folding.h"

#include <QList>

#include <array>
#include <utility>

namespace parlavox::core {

namespace {

// The fold table: each lower-case character and its replacement.
constexpr std::array<std::pair<char16_t, const char16_t*>, 31> kFoldTable{{
    {u'à', u"a"}, {u'á', u"a"}, {u'â', u"a"}, {u'ã', u"a"}, {u'ä', u"a"},  {u'å', u"a"},  {u'ç', u"c"},  {u'è', u"e"},
    {u'é', u"e"}, {u'ê', u"e"}, {u'ë', u"e"}, {u'ì', u"i"}, {u'í', u"i"},  {u'î', u"i"},  {u'ï', u"i"},  {u'ñ', u"n"},
    {u'ò', u"o"}, {u'ó', u"o"}, {u'ô', u"o"}, {u'õ', u"o"}, {u'ö', u"o"},  {u'ø', u"o"},  {u'ù', u"u"},  {u'ú', u"u"},
    {u'û', u"u"}, {u'ü', u"u"}, {u'ý', u"y"}, {u'ÿ', u"y"}, {u'æ', u"ae"}, {u'œ', u"oe"}, {u'ß', u"ss"},
}};

// Every key lies in U+00DF..U+0153; a direct index built once from the table.
constexpr char16_t kFirst = 0x00DF;
// Both bounds must enclose the whole table: a key outside them would be written outside the index
// array.
constexpr char16_t kLast = 0x0153;

// Has 117 slots (0x0153 - 0x00DF + 1). Slots without a table entry, such as the one for "÷", stay
// null, which means no replacement.
const std::array<const char16_t*, kLast - kFirst + 1>& foldIndex()
{
    static const auto index = [] {
        std::array<const char16_t*, kLast - kFirst + 1> a{};
        for (const auto& [c, replacement] : kFoldTable) a[c - kFirst] = replacement;
        return a;
    }();
    return index;
}

const char16_t* replacementFor(QChar c)
{
    const char16_t u = c.unicode();
    if (u < kFirst || u > kLast) return nullptr;
    return foldIndex()[u - kFirst];
}

} // namespace

QString foldAccents(const QString& text)
{
    qsizetype first = 0;
    while (first < text.size() && !replacementFor(text[first])) ++first;
    // Text with nothing to fold is returned as it is, without building a new string.
    if (first == text.size()) return text;
    QString out;
    // "æ", "œ" and "ß" each become two letters, so the result can outgrow the input; beyond four
    // extra the string simply grows again.
    out.reserve(text.size() + 4);
    out.append(QStringView(text).first(first));
    for (qsizetype i = first; i < text.size(); ++i) {
        if (const char16_t* r = replacementFor(text[i]))
            out.append(QStringView(r));
        else
            out.append(text[i]);
    }
    return out;
}

QString foldLower(const QString& text)
{
    // Lower-casing has to come first: the table has no upper-case keys, so "É" must become "é"
    // before it can become "e".
    return foldAccents(text.toLower());
}

QString normaliseSearchText(const QString& text)
{
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size() + 4);
    for (const QChar c : lower) {
        const char16_t* r = c == QChar(u'ø') ? nullptr : replacementFor(c);
        if (r)
            out.append(QStringView(r));
        else
            out.append(c);
    }
    return out;
}

QString languageKey(QStringView tag)
{
    // A tag without a separator is used whole, and one that starts with a separator gives an empty
    // key.
    qsizetype end = 0;
    while (end < tag.size() && tag[end] != u'-' && tag[end] != u'_') ++end;
    return tag.first(end).toString().toLower();
}

// Fills the edit-distance table one row at a time, keeping two rows and only the cells within
// bound of the diagonal. Values are capped at over. "kitten" against "sitting" is 3 apart: with
// bound 3 the answer 3 is exact, while with bound 2 the same 3 means "more than 2".
int boundedEditDistance(QStringView a, QStringView b, int bound)
{
    const int over = bound + 1;
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    // Each insertion or removal changes the length by one, so the distance is at least the
    // difference in length.
    if (qAbs(n - m) > bound) return over;
    if (a == b) return 0;
    QList<int> previous(m + 1);
    // Cells right of a row's band are never written and stay over.
    QList<int> current(m + 1, over);
    for (qsizetype j = 0; j <= m; ++j) previous[j] = int(qMin<qsizetype>(j, over));
    for (qsizetype i = 1; i <= n; ++i) {
        current[0] = i <= bound ? int(i) : over;
        int rowMin = current[0]; // column 0 counts: "ab" against "" is 2, not over
        // With bound 1, row 3 covers columns 2 to 4, cut off at the ends of b.
        const qsizetype from = qMax<qsizetype>(1, i - bound);
        const qsizetype to = qMin<qsizetype>(m, i + bound);
        // Only the band is computed; the cell left of it still holds a value from two rows ago.
        if (from > 1) current[from - 1] = over;
        for (qsizetype j = from; j <= to; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            // The candidates are, in order, a match or substitution, removing a character of a,
            // and inserting one of b.
            int value = previous[j - 1] + cost;
            value = qMin(value, previous[j] + 1);
            value = qMin(value, current[j - 1] + 1);
            value = qMin(value, over);
            current[j] = value;
            rowMin = qMin(rowMin, value);
        }
        // Later rows build on this one and can never fall below its minimum, so the search can
        // stop here.
        if (rowMin > bound) return over;
        std::swap(previous, current);
    }
    // After the last swap the newest row is in previous; when a is empty it is still the starting
    // row.
    return previous[m] > bound ? over : previous[m];
}

} // namespace parlavox::core
