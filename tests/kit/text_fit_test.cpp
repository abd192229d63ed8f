/*
 * Loads small QML scenes through the fixture and compares the faults that unreadableTexts reports
 * for each with what its row expects. A row expects either no fault or a fragment of exactly one
 * message, so a false alarm fails the test as surely as a missed cut. The scenes share the
 * fixture's import list, which has to be complete before the first of them is loaded.
 */
#include "support/qml_fixture.h"
#include "support/text_fit.h"

using parlavox::testing::unreadableTexts;

using TextFit = QmlFixture;

// The check that screen tests rely on finds each way a text is cut or covered, and nothing in
// texts that fit.
TEST_F(TextFit, FindsEachWayATextIsCutOrCovered)
{
    struct Case {
        const char* why;
        const char* children;
        QString fault; // a part of the single fault expected; empty for none
    };
    // Each faulty scene gives one message, since the loop accepts no more. In the overlap row the
    // second text starts 10 pixels in, inside the width of the first; hiding it in a later row
    // removes the fault.
    const Case cases[] = {
        {"texts that fit", "Column { Text { text: 'Un'; width: 200 } Text { text: 'Deux'; width: 200 } }", ""},
        {"an ellipsis", "Text { text: 'Pendant l enregistrement'; width: 40; elide: Text.ElideRight }",
         "is cut (ellipsis"},
        {"a line limit", "Text { text: 'Un deux trois quatre'; width: 40; wrapMode: Text.Wrap; maximumLineCount: 1 }",
         "is cut (ellipsis"},
        {"a long line past its box", "Text { text: 'Pendant l enregistrement'; width: 40 }", "runs past its box"},
        {"lines below a box of fixed height",
         "Text { text: 'Un deux trois quatre'; width: 40; height: 10; wrapMode: Text.Wrap }", "runs past its box"},
        {"a parent that clips", "Item { width: 40; height: 40; clip: true; Text { text: 'Pendant l enregistrement' } }",
         "is cut off by"},
        {"a text over another", "Text { text: 'Pendant' } Text { x: 10; text: 'Toujours' }", "overlaps"},
        {"a row narrower than its text", "RowLayout { width: 40; Text { text: 'Pendant l enregistrement' } }",
         "runs past its layout"},
        {"a hidden text is left out", "Text { text: 'Pendant' } Text { x: 10; visible: false; text: 'Toujours' }", ""},
        {"a one-line field holding more than it shows", "TextInput { text: 'Consultation M. Dupont'; width: 40 }",
         "runs past its field"},
        {"a view that scrolls hides what is out of view",
         "Flickable { width: 200; height: 20; clip: true; contentHeight: 100;"
         " Text { y: 60; text: 'Plus bas' } } Text { y: 60; text: 'Dessous' }",
         ""},
    };
    // RowLayout comes from this module; without the import that row's scene would not load.
    imports_ += QStringLiteral("import QtQuick.Layouts\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QQuickItem* root = load(QStringLiteral("Item { width: 300; height: 200; %1 }").arg(QLatin1String(c.children)));
        ASSERT_TRUE(root);
        const QStringList faults = unreadableTexts(root);
        if (c.fault.isEmpty()) {
            EXPECT_EQ(faults, QStringList());
        } else {
            // first() may not be called on an empty list, so a wrong count ends the test here and
            // prints the messages found.
            ASSERT_EQ(faults.size(), 1) << faults.join(u'\n').toStdString();
            EXPECT_TRUE(faults.first().contains(c.fault)) << faults.first().toStdString();
        }
    }
}
