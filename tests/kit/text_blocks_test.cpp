#include "support/qml_fixture.h"

#include "app/kit/px_text_blocks.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest/QTest>

using namespace parlavox::kit;

namespace {

// One paragraph of sentences, `length` characters or a little more.
QString paragraph(qsizetype length)
{
    static const QStringList sentences = {QStringLiteral("Patient vu ce jour pour contrôle."),
                                          QStringLiteral("Examen clinique sans particularité, rien à signaler"),
                                          QStringLiteral("« Tension\u00A0: douze sur huit »."),
                                          QStringLiteral("Suite ?")};
    QString text;
    for (int i = 0; text.size() < length; ++i) {
        if (i > 0) text += QLatin1Char(' ');
        text += sentences[i % sentences.size()];
    }
    return text;
}

QQuickItem* textEditOf(QQuickItem* field)
{
    for (QQuickItem* child : field->findChildren<QQuickItem*>()) {
        if (child->inherits("QQuickTextEdit")) return child;
    }
    return nullptr;
}

// Empty when the texts are the same, else where they part and what each has there.
QString difference(const QString& actual, const QString& expected)
{
    if (actual == expected) return {};
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual.at(at) == expected.at(at)) ++at;
    return QStringLiteral("lengths %1 and %2, from %3: \"%4\" instead of \"%5\"")
        .arg(actual.size())
        .arg(expected.size())
        .arg(at)
        .arg(actual.mid(at, 20), expected.mid(at, 20));
}

} // namespace

TEST(TextBlocks, ALongParagraphIsCutAtSpacesIntoBoundedPieces)
{
    const QString text = paragraph(5 * PxTextBlocks::pieceLength);
    const QList<qsizetype> breaks = pieceBreaks(text, PxTextBlocks::pieceLength);
    ASSERT_GE(breaks.size(), 4);
    qsizetype start = 0;
    for (const qsizetype at : breaks) {
        EXPECT_EQ(text.at(at), u' ');
        EXPECT_NE(text.at(at + 1), u' ');
        EXPECT_LE(at - start, PxTextBlocks::pieceLength);
        EXPECT_GE(at - start, PxTextBlocks::pieceLength / 2);
        start = at + 1;
    }
    EXPECT_LE(text.size() - start, PxTextBlocks::pieceLength);
    // A word longer than a piece stays whole; a short paragraph is not cut.
    EXPECT_TRUE(pieceBreaks(QString(3 * PxTextBlocks::pieceLength, u'a'), PxTextBlocks::pieceLength).isEmpty());
    EXPECT_TRUE(pieceBreaks(paragraph(100), PxTextBlocks::pieceLength).isEmpty());
}

using TextBlocksField = QmlFixture;

// Edits around the places where a long paragraph is cut read back as the same edits of the
// text, and are undone and redone whole.
TEST_F(TextBlocksField, EditsCopiesAndUndoOfALongParagraphKeepItsText)
{
    QQuickItem* field = load(QStringLiteral("PxTextInput { width: 600; maximumLines: 0; property string edited\n"
                                            "  changeHandler: (t) => { edited = t } }"));
    ASSERT_TRUE(field);
    show();
    QQuickItem* edit = textEditOf(field);
    ASSERT_TRUE(edit);
    const QString text = QStringLiteral("Début.\r\n") + paragraph(3 * PxTextBlocks::pieceLength)
        + QStringLiteral("\nFin.");
    // What the field holds once edited: a carriage return and line feed are one line break.
    const QString shown = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const qsizetype cut = 7 + pieceBreaks(shown.mid(7), PxTextBlocks::pieceLength).first();

    const QString pasted = paragraph(3 * PxTextBlocks::pieceLength);
    struct Case {
        const char* why;
        int position;
        QList<QKeyCombination> keys;
        QString expected;
        // Selected from `position` to here before the keys.
        int selectedTo = -1;
    };
    const qsizetype nextCut = 7 + pieceBreaks(shown.mid(7), PxTextBlocks::pieceLength).at(1);
    const QString pieceEmptied = QString(shown).remove(cut + 1, nextCut - cut - 1);
    const Case cases[] = {
        {"a letter before a cut", int(cut), {Qt::Key_X}, QString(shown).insert(cut, u'x')},
        {"a letter after a cut", int(cut) + 1, {Qt::Key_X}, QString(shown).insert(cut + 1, u'x')},
        {"the space at a cut deleted", int(cut) + 1, {Qt::Key_Backspace}, QString(shown).remove(cut, 1)},
        {"a line break before a cut", int(cut), {Qt::Key_Return}, QString(shown).insert(cut, u'\n')},
        {"a line break after a cut", int(cut) + 1, {Qt::Key_Return}, QString(shown).insert(cut + 1, u'\n')},
        {"a line break in a piece that continues",
         int(cut) + 20,
         {Qt::Key_Return},
         QString(shown).insert(cut + 20, u'\n')},
        {"the space at a cut deleted forward", int(cut), {Qt::Key_Delete}, QString(shown).remove(cut, 1)},
        {"a long paragraph pasted",
         int(cut) + 1,
         {Qt::ControlModifier | Qt::Key_V},
         QString(shown).insert(cut + 1, pasted)},
        {"a piece emptied, then a line break typed there",
         int(cut) + 1,
         {Qt::Key_Backspace, Qt::Key_Return},
         QString(pieceEmptied).insert(cut + 1, u'\n'),
         int(nextCut)},
        {"a piece emptied, then a letter typed there",
         int(cut) + 1,
         {Qt::Key_Backspace, Qt::Key_X},
         QString(pieceEmptied).insert(cut + 1, u'x'),
         int(nextCut)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        field->setProperty("text", text);
        // The text reads back as set, whether the field has laid it out or not.
        EXPECT_EQ(difference(field->property("text").toString(), text), QString());
        QMetaObject::invokeMethod(field, "forceInputFocus");
        ASSERT_TRUE(parlavox::testing::waitUntil([&] { return field->property("focused").toBool(); }));
        QGuiApplication::clipboard()->setText(pasted);
        edit->setProperty("cursorPosition", c.position);
        if (c.selectedTo >= 0)
            QMetaObject::invokeMethod(edit, "select", Q_ARG(int, c.position), Q_ARG(int, c.selectedTo));
        for (const QKeyCombination key : c.keys) QTest::keyClick(window_.get(), key.key(), key.keyboardModifiers());
        const QString& expected = c.expected;
        EXPECT_EQ(difference(field->property("text").toString(), expected), QString());
        EXPECT_EQ(difference(field->property("edited").toString(), expected), QString());
        EXPECT_EQ(edit->property("length").toInt(), expected.size());

        // Each key is a step of its own.
        for (qsizetype step = 0; step < c.keys.size(); ++step)
            QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(difference(field->property("text").toString(), shown), QString());
        for (qsizetype step = 0; step < c.keys.size(); ++step) {
            QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        }
        EXPECT_EQ(difference(field->property("text").toString(), expected), QString());

        // A selection across the cuts copies as the text has it.
        const int from = int(cut) - 30;
        const int to = std::min(int(expected.size()), int(cut) + int(PxTextBlocks::pieceLength) + 30);
        QMetaObject::invokeMethod(edit, "select", Q_ARG(int, from), Q_ARG(int, to));
        QTest::keyClick(window_.get(), Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(difference(QGuiApplication::clipboard()->text(), expected.mid(from, to - from)), QString());
    }

    // A selection across a cut, cut out: the clipboard has the space, the field the rest.
    field->setProperty("text", text);
    const int from = int(cut) - 30;
    const int to = int(cut) + 30;
    QMetaObject::invokeMethod(edit, "select", Q_ARG(int, from), Q_ARG(int, to));
    QTest::keyClick(window_.get(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(difference(QGuiApplication::clipboard()->text(), shown.mid(from, to - from)), QString());
    EXPECT_EQ(difference(field->property("text").toString(), QString(shown).remove(from, to - from)), QString());
}
