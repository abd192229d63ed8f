#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

namespace parlavox::desktop {

// Consecutive ordinary lines, each trimmed.
struct ParagraphBlock {
    QStringList lines;
    bool operator==(const ParagraphBlock&) const = default;
};

// Consecutive "- " lines, without their marker.
struct ListBlock {
    QStringList items;
    bool operator==(const ListBlock&) const = default;
};

using ExportBlock = std::variant<ParagraphBlock, ListBlock>;

// Cuts a report text into paragraph and list blocks; a blank line ends every block.
QList<ExportBlock> splitExportBlocks(const QString& text);
// An HTML fragment document: <p> with <br> between lines, <ul>/<li> for lists.
QString buildClipboardHtml(const QList<ExportBlock>& blocks);
// An RTF document: paragraphs with 180 twips after them, bullet paragraphs for list items.
QString buildRtf(const QList<ExportBlock>& blocks);

} // namespace parlavox::desktop
