#pragma once

#include <QString>

namespace parlavox::runner {

// Puts a text on the clipboard in three flavours at once: plain text, HTML and RTF.
class RichClipboardWriter {
public:
    // False when the clipboard could not be taken; it is then left empty.
    bool write(const QString& text, const QString& html, const QString& rtf);
};

} // namespace parlavox::runner
