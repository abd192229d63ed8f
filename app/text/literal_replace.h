#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringView>

namespace parlavox::text {

// Replaces every non-overlapping match of `pattern`, left to right, by `replacement` inserted
// as it is: unlike QString::replace, "\1" or "$1" in the replacement (or in the text) is never
// expanded. A match for which `refuses(start, end)` is true is kept unchanged. Gives the text
// itself (no copy) when nothing matches.
template<typename Refuses>
QString replaceLiterally(const QString& text, const QRegularExpression& pattern, QStringView replacement,
                         Refuses&& refuses)
{
    auto matches = pattern.globalMatch(text);
    if (!matches.hasNext()) return text;
    QString out;
    qsizetype copied = 0;
    bool changed = false;
    while (matches.hasNext()) {
        const auto match = matches.next();
        const qsizetype start = match.capturedStart();
        const qsizetype end = match.capturedEnd();
        if (refuses(start, end)) continue;
        if (!changed) {
            out.reserve(text.size() + replacement.size());
            changed = true;
        }
        out.append(QStringView(text).mid(copied, start - copied));
        out.append(replacement);
        copied = end;
    }
    if (!changed) return text;
    out.append(QStringView(text).mid(copied));
    return out;
}

inline QString replaceLiterally(const QString& text, const QRegularExpression& pattern, QStringView replacement)
{
    return replaceLiterally(text, pattern, replacement, [](qsizetype, qsizetype) { return false; });
}

} // namespace parlavox::text
