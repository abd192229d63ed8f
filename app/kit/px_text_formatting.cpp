/*
 * Works out the text a field keeps after a user edit, the field's input-method hints, and the
 * scroll position that shows a given rectangle. An edit goes first through capitalizeEdit, which
 * touches just the inserted characters, then through the formatters in list order, each one
 * working on the result so far. PxTextFormatting turns QML values into the typed arguments of
 * these free functions.
 */
#include "px_text_formatting.h"

#include <QQmlListReference>

#include <algorithm>

namespace parlavox::kit {

QString PxLengthLimitingFormatter::format(const QString& oldText, const QString& newText) const
{
    if (maxLength_ < 0 || newText.size() <= maxLength_) return newText;
    // Refusing here keeps the end of a full field: with a limit of 5, "abcde" edited to "abXcde"
    // stays "abcde", where a cut would give "abXcd".
    if (oldText.size() >= maxLength_) return oldText;
    QString cut = newText.left(maxLength_);
    // Never keep half of a surrogate pair.
    if (!cut.isEmpty() && cut.back().isHighSurrogate()) cut.chop(1);
    return cut;
}

void PxFilteringFormatter::setPattern(const QString& pattern)
{
    pattern_.setPattern(pattern);
}

QString PxFilteringFormatter::format(const QString&, const QString& newText) const
{
    // An empty or invalid pattern filters nothing, whether allowing or denying.
    if (pattern_.pattern().isEmpty() || !pattern_.isValid()) return newText;
    if (!allow_) {
        QString kept = newText;
        return kept.remove(pattern_);
    }
    QString kept;
    // The matches are joined in order: with [0-9]+, "a12b3" gives "123".
    for (auto it = pattern_.globalMatch(newText); it.hasNext();) kept += it.next().captured(0);
    return kept;
}

namespace {

bool startsWord(const QString& text, qsizetype at)
{
    return at == 0 || text.at(at - 1).isSpace();
}

bool startsSentence(const QString& text, qsizetype at)
{
    qsizetype before = at;
    while (before > 0 && text.at(before - 1).isSpace()) --before;
    if (before == 0) return true;
    const QChar end = text.at(before - 1);
    // White space must follow the mark: the a in "Hi. a" starts a sentence, the one in "v1.a" does
    // not.
    return before < at && (end == u'.' || end == u'!' || end == u'?');
}

} // namespace

QString capitalizeEdit(const QString& oldText, const QString& newText, PxTextCapitalization mode)
{
    if (mode == PxTextCapitalization::None) return newText;
    // The inserted run lies between the common start and the common end of both texts.
    qsizetype prefix = 0;
    const qsizetype shortest = std::min(oldText.size(), newText.size());
    while (prefix < shortest && oldText.at(prefix) == newText.at(prefix)) ++prefix;
    qsizetype suffix = 0;
    // The bound keeps the two runs from overlapping: from "aa" to "aaa" the prefix takes 2 and the
    // suffix 0, so index 2 counts as inserted.
    while (suffix < shortest - prefix
           && oldText.at(oldText.size() - 1 - suffix) == newText.at(newText.size() - 1 - suffix)) {
        ++suffix;
    }
    QString text = newText;
    for (qsizetype i = prefix; i < newText.size() - suffix; ++i) {
        const bool upper = mode == PxTextCapitalization::Characters
            || (mode == PxTextCapitalization::Words && startsWord(text, i))
            || (mode == PxTextCapitalization::Sentences && startsSentence(text, i));
        // QChar maps one character to one, so the length and the loop's indexes hold.
        if (upper && text.at(i).isLower()) text[i] = text.at(i).toUpper();
    }
    return text;
}

QString formatEdit(const QString& oldText, const QString& newText, PxTextCapitalization mode,
                   const QList<PxInputFormatter*>& formatters)
{
    QString text = capitalizeEdit(oldText, newText, mode);
    for (const PxInputFormatter* formatter : formatters) {
        // Every formatter gets the text before the edit as oldText, not its predecessor's input;
        // null entries are passed over.
        if (formatter) text = formatter->format(oldText, text);
    }
    return text;
}

Qt::InputMethodHints textInputHints(bool singleLine, PxTextCapitalization mode)
{
    Qt::InputMethodHints hints = singleLine ? Qt::ImhNone : Qt::ImhMultiLine;
    switch (mode) {
    case PxTextCapitalization::None: hints |= Qt::ImhNoAutoUppercase; break;
    case PxTextCapitalization::Words: hints |= Qt::ImhPreferUppercase; break;
    case PxTextCapitalization::Sentences: break; // the input method's own sentence rule
    case PxTextCapitalization::Characters: hints |= Qt::ImhUppercaseOnly; break;
    }
    return hints;
}

void revealInFlickable(QQuickItem* item, const QRectF& rect)
{
    if (!item) return;
    QQuickItem* flickable = item->parentItem();
    while (flickable && !flickable->inherits("QQuickFlickable")) flickable = flickable->parentItem();
    if (!flickable) return;
    auto* content = flickable->property("contentItem").value<QQuickItem*>();
    if (!content) return;
    // The content item moves by -contentY: its coordinates are those of contentY.
    const QRectF target = item->mapRectToItem(content, rect);
    const double top = flickable->property("contentY").toDouble();
    const double height = flickable->height();
    double next = top;
    if (target.bottom() > top + height) next = target.bottom() - height;
    // The top wins when the rectangle is taller than the view: with contentY 0 and height 100, a
    // rectangle from 50 to 200 first gives 100, then 50.
    if (target.top() < next) next = target.top();
    // A list's content can begin at an origin other than 0.
    next = std::max(next, flickable->property("originY").toDouble());
    if (next != top) flickable->setProperty("contentY", next);
}

QString PxTextFormatting::formatEdit(const QString& oldText, const QString& newText, int capitalization,
                                     const QVariant& formatters) const
{
    QList<PxInputFormatter*> list;
    const auto add = [&list](QObject* object) {
        if (auto* formatter = qobject_cast<PxInputFormatter*>(object)) list << formatter;
    };
    // The formatters come as a QML list reference or as a plain list of objects; an entry that is
    // no formatter is skipped.
    if (formatters.canConvert<QQmlListReference>()) {
        const auto reference = formatters.value<QQmlListReference>();
        for (qsizetype i = 0; i < reference.count(); ++i) add(reference.at(i));
    } else {
        for (const QVariant& item : formatters.toList()) add(item.value<QObject*>());
    }
    return kit::formatEdit(oldText, newText, PxTextCapitalization(capitalization), list);
}

int PxTextFormatting::inputHints(bool singleLine, int capitalization) const
{
    return int(textInputHints(singleLine, PxTextCapitalization(capitalization)));
}

} // namespace parlavox::kit
