#pragma once

#include <QClipboard>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

class QTextBlock;
class QTextDocument;

namespace parlavox::kit {

// Where a paragraph longer than `pieceLength` characters is cut into pieces of at most that
// many: the positions of single spaces, each the last space after the end of a sentence in
// the second half of its piece, else the last space there, else the first space after it (a
// piece is never cut inside a word, so one without spaces stays whole).
QList<qsizetype> pieceBreaks(QStringView paragraph, qsizetype pieceLength);

// The text of a TextEdit, held in its document so that an edit lays out a bounded part of it.
//
// Qt lays out a whole paragraph (block) again at every key typed in it, so a dictation of an
// hour in one paragraph would cost its whole length per key. A paragraph longer than
// `pieceLength` is held as several blocks: a space between two pieces becomes the separator of
// the next block, marked as standing for that space (a format of the separator character, so
// undo and redo keep the mark). Each piece starts on a line of its own. The document keeps the
// text's length and its positions are the text's; `text` reads a marked separator as its
// space, and a copy of a selection gives the same text. A block the user makes (a line break
// typed or pasted) is never marked, a piece the user empties gives its separator back as a
// space, and a block grown past twice `pieceLength` by an edit is cut again.
//
// The text set is laid out once the field is shown and has its width, not before.
class PxTextBlocks : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QQuickItem* edit READ edit WRITE setEdit NOTIFY editChanged)
    Q_PROPERTY(bool splitting READ splitting WRITE setSplitting NOTIFY splittingChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    static constexpr qsizetype pieceLength = 16000;

    explicit PxTextBlocks(QObject* parent = nullptr);

    QQuickItem* edit() const { return edit_; }
    void setEdit(QQuickItem* edit);
    bool splitting() const { return splitting_; }
    void setSplitting(bool splitting);
    QString text() const;
    // Replaces what the field holds, unless it holds that text already.
    void setText(const QString& text);

    // The text of document positions [from, to).
    QString textBetween(int from, int to) const;
    // Whether the separator before `block` stands for a space.
    static bool continues(const QTextBlock& block);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void editChanged();
    void splittingChanged();
    void textChanged();

private:
    bool canFill() const;
    void fillWhenShown();
    void fill();
    void onContentsChange(int position, int removed, int added);
    void adjust(int position, int added);
    // Scene nodes only for the lines in view once the text is long.
    void observeViewport();
    void onClipboardChanged(QClipboard::Mode mode);

    QPointer<QQuickItem> edit_;
    QPointer<QTextDocument> document_;
    QList<QMetaObject::Connection> connections_;
    bool splitting_ = false;
    // The text, while it is known without reading the document.
    mutable QString text_;
    mutable bool known_ = true;
    bool pending_ = false;
    bool complete_ = false;
    bool filling_ = false;
    bool adjusting_ = false;
};

} // namespace parlavox::kit
