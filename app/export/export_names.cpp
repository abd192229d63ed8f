#include "app/export/export_names.h"

#include "app/core/report.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace parlavox::exporting {

namespace {

constexpr int kMaxNameLength = 120;

// The longest start of `text` within `length` code units that ends between two whole
// characters as a reader sees them (a surrogate pair or an accent is never split).
QString leftOnGraphemes(const QString& text, qsizetype length)
{
    if (text.size() <= length) return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(length);
    const qsizetype cut = graphemes.isAtBoundary() ? length : graphemes.toPreviousBoundary();
    return text.left(std::max<qsizetype>(cut, 0));
}

// Half a surrogate pair is no character: it becomes a space (the expressions below match
// nothing in text that is not valid UTF-16).
QString withoutLoneSurrogates(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (text.at(i).isSurrogate()) {
            text[i] = QLatin1Char(' ');
        }
    }
    return text;
}

} // namespace

QString sanitizeFileName(const QString& title)
{
    static const QRegularExpression reserved(QStringLiteral("[\\\\/:*?\"<>|]"));
    static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f]"));
    static const QRegularExpression trailing(QStringLiteral("[. ]+$"));
    QString name = withoutLoneSurrogates(title);
    name.replace(reserved, QStringLiteral(" "));
    name.replace(control, QStringLiteral(" "));
    name = name.simplified();
    name = leftOnGraphemes(name, kMaxNameLength);
    name.remove(trailing);
    // Only ".." and "." name other folders; both end in dots and are gone by now.
    return name.isEmpty() ? QStringLiteral("report") : name;
}

QString ensureExtension(const QString& path, const QString& extension)
{
    const QString suffix = QLatin1Char('.') + extension.toLower();
    if (path.toLower().endsWith(suffix)) return path;
    return path + QLatin1Char('.') + extension;
}

QString takeNumber(int position, int count)
{
    const int digits = QString::number(qMax(count, 0)).size();
    const int width = qBound(2, digits, 6);
    return QStringLiteral("%1").arg(position + 1, width, 10, QLatin1Char('0'));
}

QString reportText(const core::Report& report)
{
    const QString title = report.title.trimmed();
    const QString content = report.content.trimmed();
    if (title.isEmpty()) return content;
    return title + QStringLiteral("\n\n") + content;
}

QString proposedArchiveName(const core::Report* report)
{
    if (!report) return QStringLiteral("report.zip");
    return sanitizeFileName(report->title) + QStringLiteral(".zip");
}

QString proposedTakeAudioName(const core::Report* report, int position, int count)
{
    if (!report) return QStringLiteral("audio.wav");
    return sanitizeFileName(report->title) + QStringLiteral("_audio_") + takeNumber(position, count)
        + QStringLiteral(".wav");
}

} // namespace parlavox::exporting
