/*
 * Parses a light text format, with paragraphs, "- " lists and blank lines as separators, and
 * renders the result as HTML or RTF. splitExportBlocks() produces the block list that both
 * builders walk in order, so a new block type must be handled in all three. The blocks hold raw
 * text: each builder escapes every line itself, before adding its own markup.
 */
#include "app/desktop/rich_clipboard_text.h"

#include <QRegularExpression>

namespace parlavox::desktop {

namespace {

// Collects the block being read. At most one of the two lists is filled, because the splitter
// closes the block before it changes kind; closing with both empty adds nothing.
struct PendingBlocks {
    QStringList lines;
    QStringList items;

    void closeInto(QList<ExportBlock>& blocks)
    {
        if (!lines.isEmpty()) blocks.append(ParagraphBlock{std::exchange(lines, {})});
        if (!items.isEmpty()) blocks.append(ListBlock{std::exchange(items, {})});
    }
};

QString escapeHtml(QString text)
{
    // The ampersand must go first: if "<" were replaced before it, the resulting "&lt;" would
    // become "&amp;lt;".
    text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return text;
}

QString escapeRtf(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 4);
    for (const QChar unit : text) {
        const ushort code = unit.unicode();
        if (code == '\\') {
            out += QStringLiteral("\\\\");
        } else if (code == '{') {
            out += QStringLiteral("\\{");
        } else if (code == '}') {
            out += QStringLiteral("\\}");
        } else if (code < 32 || code > 127) {
            out += QStringLiteral("\\u") + QString::number(static_cast<qint16>(code)) + QLatin1Char('?');
        } else {
            out += unit;
        }
    }
    return out;
}

} // namespace

QList<ExportBlock> splitExportBlocks(const QString& text)
{
    // One match swallows a whole run of blank lines, so several in a row separate blocks just as
    // one does.
    static const QRegularExpression blankLine(QStringLiteral("\n[ \t]*\n[ \t\n]*"));
    QList<ExportBlock> blocks;
    for (const QString& chunk : text.trimmed().split(blankLine)) {
        // Starting afresh for each chunk keeps two lists apart when a blank line lies between
        // them.
        PendingBlocks pending;
        for (const QString& rawLine : chunk.split(QLatin1Char('\n'))) {
            const QString line = rawLine.trimmed();
            if (line.isEmpty()) continue;
            if (line.startsWith(QStringLiteral("- "))) {
                // "Findings:", "- a", "- b", "Done" on consecutive lines give a paragraph, a list
                // of a and b, and a second paragraph, with no blank line needed.
                if (!pending.lines.isEmpty()) pending.closeInto(blocks);
                const QString item = line.mid(2).trimmed();
                if (!item.isEmpty()) pending.items.append(item);
            } else {
                if (!pending.items.isEmpty()) pending.closeInto(blocks);
                pending.lines.append(line);
            }
        }
        pending.closeInto(blocks);
    }
    return blocks;
}

QString buildClipboardHtml(const QList<ExportBlock>& blocks)
{
    // The two comments mark the part to be pasted, as the Windows HTML clipboard format expects.
    QString html = QStringLiteral("<html>\n<body>\n<!--StartFragment-->\n");
    for (const ExportBlock& block : blocks) {
        if (const auto* paragraph = std::get_if<ParagraphBlock>(&block)) {
            QStringList escaped;
            for (const QString& line : paragraph->lines) escaped << escapeHtml(line);
            html += QStringLiteral("<p>") + escaped.join(QStringLiteral("<br>")) + QStringLiteral("</p>\n");
        } else {
            html += QStringLiteral("<ul>\n");
            for (const QString& item : std::get<ListBlock>(block).items) {
                html += QStringLiteral("<li>") + escapeHtml(item) + QStringLiteral("</li>\n");
            }
            html += QStringLiteral("</ul>\n");
        }
    }
    html += QStringLiteral("<!--EndFragment-->\n</body>\n</html>\n");
    return html;
}

QString buildRtf(const QList<ExportBlock>& blocks)
{
    // The brace opened here encloses the whole document and is closed by the last append.
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Helvetica;}}\n");
    for (const ExportBlock& block : blocks) {
        if (const auto* paragraph = std::get_if<ParagraphBlock>(&block)) {
            QStringList escaped;
            // Escaping comes before the join, so the backslash of \line stays a control word; the
            // space after it ends that word and is not printed.
            for (const QString& line : paragraph->lines) escaped << escapeRtf(line);
            rtf += QStringLiteral("\\pard\\sa180 ") + escaped.join(QStringLiteral("\\line "))
                + QStringLiteral("\\par\n");
        } else {
            for (const QString& item : std::get<ListBlock>(block).items) {
                // \pard clears the settings of the paragraph before. The \pntext group holds a
                // ready-made bullet for readers that ignore the \pn numbering. The text is
                // indented by 720 twips (half an inch) and the first line starts 360 twips further
                // left, which leaves the bullet hanging.
                rtf += QStringLiteral(
                           "\\pard{\\pntext\\f0\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'b7}}"
                           "\\fi-360\\li720\\sa60 ")
                    + escapeRtf(item) + QStringLiteral("\\par\n");
            }
        }
    }
    rtf += QStringLiteral("}\n");
    return rtf;
}

} // namespace parlavox::desktop
