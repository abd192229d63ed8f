#include "px_text_blocks.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QQuickTextDocument>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace parlavox::kit {

namespace {

// The character format property that marks a block separator standing for a space. It sits on
// the separator itself: undo and redo put a removed character back with its format.
constexpr int continuesProperty = QTextFormat::UserProperty + 1;

// Past this many characters a TextEdit makes scene nodes only for the lines in view; Qt decides
// so when its text property is set (QQuickTextEditPrivate::largeTextSizeThreshold), which a
// document filled here does not go through.
constexpr qsizetype largeText = 10000;

bool endsSentence(QStringView text, qsizetype space)
{
    qsizetype at = space;
    while (at > 0 && text.at(at - 1) == u' ') --at;
    // Closing quotes and brackets after the mark.
    while (at > 0 && QStringView(u")]\"'\u00BB\u201D\u2019").contains(text.at(at - 1))) --at;
    return at > 0 && QStringView(u".!?\u2026").contains(text.at(at - 1));
}

// The last of a run of spaces: a piece never starts with a space.
bool isBreakable(QStringView text, qsizetype at)
{
    return text.at(at) == u' ' && (at + 1 == text.size() || text.at(at + 1) != u' ');
}

// Whether QTextCursor::insertText starts a new block at `at` (and how many characters it takes).
qsizetype paragraphSeparatorAt(QStringView text, qsizetype at)
{
    const QChar c = text.at(at);
    if (c == u'\r') return at + 1 < text.size() && text.at(at + 1) == u'\n' ? 2 : 1;
    if (c == u'\n' || c == QChar::ParagraphSeparator || c == QChar(0xfdd0) || c == QChar(0xfdd1)) return 1;
    return 0;
}

QTextCharFormat marked(QTextCharFormat format, bool continues)
{
    if (continues) {
        format.setProperty(continuesProperty, true);
    } else {
        format.clearProperty(continuesProperty);
    }
    return format;
}

} // namespace

QList<qsizetype> pieceBreaks(QStringView paragraph, qsizetype pieceLength)
{
    QList<qsizetype> breaks;
    qsizetype start = 0;
    while (paragraph.size() - start > pieceLength) {
        const qsizetype last = start + pieceLength;
        const qsizetype first = start + pieceLength / 2;
        qsizetype cut = -1;
        for (qsizetype at = last; at >= first && cut < 0; --at) {
            if (isBreakable(paragraph, at) && endsSentence(paragraph, at)) cut = at;
        }
        for (qsizetype at = last; at >= first && cut < 0; --at) {
            if (isBreakable(paragraph, at)) cut = at;
        }
        for (qsizetype at = last + 1; at < paragraph.size() && cut < 0; ++at) {
            if (isBreakable(paragraph, at)) cut = at;
        }
        // A space ending the paragraph leaves nothing to continue.
        if (cut < 0 || cut + 1 >= paragraph.size()) break;
        breaks << cut;
        start = cut + 1;
    }
    return breaks;
}

PxTextBlocks::PxTextBlocks(QObject* parent) : QObject(parent)
{
    // The field draws a steady caret of its own (its cursor delegate); Qt's text control would
    // still blink its built-in one, redrawing the window twice a second for nothing seen.
    if (QStyleHints* hints = QGuiApplication::styleHints(); hints->cursorFlashTime() != 0) hints->setCursorFlashTime(0);
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, &PxTextBlocks::onClipboardChanged);
}

void PxTextBlocks::setEdit(QQuickItem* edit)
{
    if (edit_ == edit) return;
    // What the previous field held goes to the new one.
    text();
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    pending_ = pending_ || !text_.isEmpty();
    edit_ = edit;
    const auto* holder = edit ? edit->property("textDocument").value<QQuickTextDocument*>() : nullptr;
    document_ = holder ? holder->textDocument() : nullptr;
    if (document_) {
        connections_ << connect(document_, &QTextDocument::contentsChange, this, &PxTextBlocks::onContentsChange)
                     << connect(document_, &QTextDocument::contentsChanged, this,
                                [this] {
                                    if (!filling_) emit textChanged();
                                })
                     << connect(edit, &QQuickItem::widthChanged, this, &PxTextBlocks::fillWhenShown)
                     << connect(edit, &QQuickItem::visibleChanged, this, &PxTextBlocks::fillWhenShown);
    }
    emit editChanged();
    fillWhenShown();
}

void PxTextBlocks::setSplitting(bool splitting)
{
    if (splitting_ == splitting) return;
    splitting_ = splitting;
    emit splittingChanged();
    fillWhenShown();
}

QString PxTextBlocks::text() const
{
    if (!known_ && document_) {
        text_ = textBetween(0, document_->characterCount() - 1);
        known_ = true;
    }
    return text_;
}

void PxTextBlocks::setText(const QString& text)
{
    if (text == this->text()) return;
    text_ = text;
    known_ = true;
    pending_ = true;
    emit textChanged();
    fillWhenShown();
}

bool PxTextBlocks::continues(const QTextBlock& block)
{
    // A block's character format is that of the separator before it.
    return block.blockNumber() > 0 && block.charFormat().boolProperty(continuesProperty);
}

QString PxTextBlocks::textBetween(int from, int to) const
{
    QString text;
    if (!document_ || from >= to) return text;
    text.reserve(to - from);
    for (QTextBlock block = document_->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const int start = block.position();
        // The separator before this block lies in the range.
        if (start > from) text += continues(block) ? u' ' : u'\n';
        const int begin = std::max(from, start);
        const int end = std::min(to, start + block.length() - 1);
        if (end > begin) text += QStringView(block.text()).mid(begin - start, end - begin);
    }
    return text;
}

void PxTextBlocks::componentComplete()
{
    complete_ = true;
    fillWhenShown();
}

bool PxTextBlocks::canFill() const
{
    // Once every property of the field is set.
    if (!complete_ || !edit_ || !document_) return false;
    // A wrapping field is laid out at its width, once it shows.
    return !splitting_ || (edit_->isVisible() && edit_->width() > 0);
}

void PxTextBlocks::fillWhenShown()
{
    if (pending_ && canFill()) fill();
}

void PxTextBlocks::fill()
{
    pending_ = false;
    filling_ = true;
    if (!splitting_) {
        // One line: as the field itself sets a text.
        edit_->setProperty("text", text_);
        filling_ = false;
        return;
    }
    const bool undoable = document_->isUndoRedoEnabled();
    // The text replaces what was there and cannot be undone: the field's own way too.
    document_->setUndoRedoEnabled(false);
    QTextCursor cursor(document_);
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    const QTextBlockFormat paragraph = cursor.blockFormat();
    const QTextCharFormat plain = marked(cursor.charFormat(), false);
    const QTextCharFormat continuing = marked(plain, true);
    // The blocks as QTextCursor::insertText would make them, long paragraphs in pieces. Text
    // is inserted with the plain format: typed text takes its neighbours', never a mark.
    cursor.beginEditBlock();
    const QStringView text(text_);
    qsizetype start = 0;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        const qsizetype separator = at < text.size() ? paragraphSeparatorAt(text, at) : 1;
        if (separator == 0) continue;
        if (start > 0) cursor.insertBlock(paragraph, plain);
        qsizetype from = start;
        for (const qsizetype cut : pieceBreaks(text.mid(start, at - start), pieceLength)) {
            cursor.insertText(text.mid(from, start + cut - from).toString(), plain);
            cursor.insertBlock(paragraph, continuing);
            from = start + cut + 1;
        }
        cursor.insertText(text.mid(from, at - from).toString(), plain);
        at += separator - 1;
        start = at + 1;
    }
    cursor.endEditBlock();
    document_->setUndoRedoEnabled(undoable);
    filling_ = false;
    observeViewport();
    edit_->setProperty("cursorPosition", 0);
}

void PxTextBlocks::observeViewport()
{
    // Also when an edit (a paste) makes a short text long: without it every frame draws the whole
    // text, a caret blink included.
    const bool large = document_->characterCount() > largeText;
    if (edit_->flags().testFlag(QQuickItem::ItemObservesViewport) != large)
        edit_->setFlag(QQuickItem::ItemObservesViewport, large);
}

void PxTextBlocks::onContentsChange(int position, int removed, int added)
{
    Q_UNUSED(removed);
    if (filling_ || adjusting_) return;
    known_ = false;
    if (!splitting_) return;
    adjust(position, added);
    observeViewport();
}

void PxTextBlocks::adjust(int position, int added)
{
    // Every state an edit leaves goes through here, and undo and redo only go back to such
    // states: there is nothing to adjust in them.
    const int end = position + added;
    QTextCursor cursor(document_);
    bool joined = false;
    const auto join = [&] {
        // Part of the edit that called for it: undone and redone with it.
        if (!joined) cursor.joinPreviousEditBlock();
        joined = true;
    };
    adjusting_ = true;
    // A piece emptied by the edit: its separator becomes the space it stands for, or text typed
    // there would take the mark from it.
    QList<int> emptied;
    for (QTextBlock block = document_->findBlock(position); block.isValid() && block.position() <= end + 1;
         block = block.next()) {
        if (block.length() == 1 && continues(block)) emptied << block.position() - 1;
    }
    for (const int separator : emptied) {
        join();
        cursor.setPosition(separator);
        cursor.setPosition(separator + 1, QTextCursor::KeepAnchor);
        cursor.insertText(QStringLiteral(" "), marked(cursor.block().charFormat(), false));
    }
    // A block the edit made too long is cut again (a space for a separator: positions hold).
    for (QTextBlock block = document_->findBlock(position); block.isValid() && block.position() <= end;
         block = block.next()) {
        if (block.length() - 1 <= 2 * pieceLength) continue;
        const int start = block.position();
        const QTextBlockFormat paragraph = block.blockFormat();
        const QList<qsizetype> cuts = pieceBreaks(block.text(), pieceLength);
        for (auto cut = cuts.crbegin(); cut != cuts.crend(); ++cut) {
            join();
            cursor.setPosition(start + int(*cut));
            const QTextCharFormat continuing = marked(cursor.charFormat(), true);
            cursor.setPosition(start + int(*cut) + 1, QTextCursor::KeepAnchor);
            cursor.insertBlock(paragraph, continuing);
        }
        // `block` is now the first piece; the next ones are short.
        block = document_->findBlock(start + (cuts.isEmpty() ? 0 : int(cuts.last())) + 1);
    }
    if (joined) cursor.endEditBlock();
    adjusting_ = false;
}

void PxTextBlocks::onClipboardChanged(QClipboard::Mode mode)
{
    if (!edit_ || !document_ || !splitting_ || !edit_->hasActiveFocus()) return;
    const int from = edit_->property("selectionStart").toInt();
    const int to = edit_->property("selectionEnd").toInt();
    if (from >= to) return;
    bool marks = false;
    for (QTextBlock block = document_->findBlock(from).next(); block.isValid() && block.position() <= to && !marks;
         block = block.next()) {
        marks = continues(block);
    }
    if (!marks) return;
    // The field copied its selection as the document holds it: a line break for each mark.
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard->mimeData(mode);
    QTextCursor selection(document_);
    selection.setPosition(from);
    selection.setPosition(to, QTextCursor::KeepAnchor);
    if (!data || data->text() != selection.selection().toPlainText()) return;
    clipboard->setText(textBetween(from, to), mode);
}

} // namespace parlavox::kit
