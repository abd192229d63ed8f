/*
 * Checks how an edit to a text field is rewritten, through the plain functions and then through a
 * live PxTextInput that receives key presses. An edit is described by the field's text before and
 * after it, from which the inserted run follows. Capitalisation and a list of formatters act on
 * that edit, the formatters in list order. The live test has to show the window and wait for focus
 * before it sends keys.
 */
#include "support/qml_fixture.h"

#include "app/kit/px_text_formatting.h"

#include <QtTest/QTest>

using namespace parlavox::kit;

TEST(TextFormatting, CapitalisationTouchesOnlyWhatTheEditInserted)
{
    struct Row {
        const char* why;
        PxTextCapitalization mode;
        const char* before;
        const char* after;
        const char* kept;
    };
    // The text before the edit decides what may change. From "vu. il" to "vu. il v" only the last
    // v is new, and no sentence ends before it, so the row stays as it is even though the older i
    // does follow a full stop.
    const Row rows[] = {
        {"none keeps the text", PxTextCapitalization::None, "", "bonjour", "bonjour"},
        {"first letter of the field", PxTextCapitalization::Sentences, "", "b", "B"},
        {"inside a word", PxTextCapitalization::Sentences, "B", "Bo", "Bo"},
        {"after a full stop and a space", PxTextCapitalization::Sentences, "Vu. ", "Vu. i", "Vu. I"},
        {"after a question mark and a line feed", PxTextCapitalization::Sentences, "Douleur ?\n", "Douleur ?\nn",
         "Douleur ?\nN"},
        {"a full stop without a space is no sentence end", PxTextCapitalization::Sentences, "taux.", "taux.n",
         "taux.n"},
        {"a pasted run capitalises only its sentence starts", PxTextCapitalization::Sentences, "",
         "vu ce jour. il va bien", "Vu ce jour. Il va bien"},
        {"text already there stays as the user left it", PxTextCapitalization::Sentences, "vu. il", "vu. il v",
         "vu. il v"},
        {"an insertion in the middle", PxTextCapitalization::Sentences, "Vu.  Il", "Vu. a Il", "Vu. A Il"},
        {"words", PxTextCapitalization::Words, "jean", "jean d", "jean D"},
        {"characters", PxTextCapitalization::Characters, "AB", "ABc", "ABC"},
        {"a deletion inserts nothing", PxTextCapitalization::Characters, "abc", "ab", "ab"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(capitalizeEdit(QString::fromUtf8(row.before), QString::fromUtf8(row.after), row.mode),
                  QString::fromUtf8(row.kept));
    }
}

TEST(TextFormatting, FormattersRunInOrderAfterTheCapitalisation)
{
    PxFilteringFormatter digits;
    digits.setProperty("pattern", QStringLiteral("[0-9]"));
    PxFilteringFormatter noSpaces;
    noSpaces.setProperty("pattern", QStringLiteral("\\s"));
    // By default the matches of the pattern are kept, as with digits above; with allow set to
    // false they are removed instead.
    noSpaces.setProperty("allow", false);
    PxLengthLimitingFormatter four;
    // The limit counts UTF-16 units. "abc" and the emoji make five, and a cut at four would leave
    // half a pair, so the whole emoji goes.
    four.setProperty("maxLength", 4);

    EXPECT_EQ(formatEdit("", "a1b2 c3", PxTextCapitalization::None, {&digits}), QStringLiteral("123"));
    EXPECT_EQ(formatEdit("", "a b c", PxTextCapitalization::Sentences, {&noSpaces}), QStringLiteral("Abc"));
    EXPECT_EQ(formatEdit("", "123456", PxTextCapitalization::None, {&four}), QStringLiteral("1234"));
    EXPECT_EQ(formatEdit("1234", "12345", PxTextCapitalization::None, {&four}), QStringLiteral("1234"));
    // The order shows in the result: without spaces first, "12345" is cut to "1234". Cutting first
    // would leave "1 2 " and then "12".
    EXPECT_EQ(formatEdit("", "1 2 3 4 5", PxTextCapitalization::None, {&noSpaces, &four}), QStringLiteral("1234"));
    // A surrogate pair is never cut in half.
    EXPECT_EQ(formatEdit("", QStringLiteral("abc\U0001F600"), PxTextCapitalization::None, {&four}),
              QStringLiteral("abc"));
}

TEST(TextFormatting, HintsFollowLinesAndCapitalisation)
{
    // The hints are bit flags and these two lines compare the whole set, so one flag too many
    // fails as well.
    EXPECT_EQ(textInputHints(true, PxTextCapitalization::None), Qt::ImhNoAutoUppercase);
    EXPECT_EQ(textInputHints(false, PxTextCapitalization::Sentences), Qt::ImhMultiLine);
    EXPECT_FALSE(textInputHints(false, PxTextCapitalization::Words) & Qt::ImhNoPredictiveText); // suggestions on
}

using TextInput = QmlFixture;

TEST_F(TextInput, TypedTextIsCapitalisedAndFormattedButProgramTextIsNot)
{
    QQuickItem* field = load(QStringLiteral(
        "PxTextInput { width: 300; property var edits: []; capitalization: PxTextCapitalization.Sentences\n"
        "  inputFormatters: [PxLengthLimitingFormatter { maxLength: 12 }]\n"
        "  changeHandler: (t) => { edits = edits.concat([t]) } }"));
    ASSERT_TRUE(field);
    show();
    // Sixteen characters, past the limit of 12 and starting with a small letter: a value set by
    // the program is kept as given.
    field->setProperty("text", QStringLiteral("programme. texte"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("programme. texte"));
    field->setProperty("text", QString());

    QMetaObject::invokeMethod(field, "forceInputFocus");
    ASSERT_TRUE(parlavox::testing::waitUntil([&] { return field->property("focused").toBool(); }));
    // Fourteen keys give twelve characters: the field is full at "Vu. Il va bi", so the final e
    // and n are dropped.
    for (const char c : QByteArray("vu. il va bien")) QTest::keyClick(window_.get(), c);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Vu. Il va bi"));
    const QStringList edits = field->property("edits").toStringList();
    ASSERT_FALSE(edits.isEmpty());
    EXPECT_EQ(edits.last(), QStringLiteral("Vu. Il va bi"));
    EXPECT_FALSE(edits.contains(QStringLiteral("v"))); // the handler never sees the raw keystroke
}
