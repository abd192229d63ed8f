/*
 * Follows a text from plain lines to the clipboard. The splitter cuts it into paragraph and list
 * blocks, two renderers turn the blocks into HTML and RTF, and the client sends both with the
 * original text over its channel. Without a native handler the client puts the plain text on Qt's
 * clipboard, which needs a running QGuiApplication.
 */
#include "app/desktop/rich_clipboard_client.h"
#include "app/desktop/rich_clipboard_text.h"
#include "support/log_capture.h"
#include "fake_channel.h"
#include "support/async.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace parlavox::desktop;
using parlavox::engine::ChannelReply;
using parlavox::testing::await;

namespace {

TEST(RichClipboardText, CutsTextIntoBlocks)
{
    struct Case {
        const char* why;
        QString text;
        QList<ExportBlock> blocks;
    };
    // Lines are trimmed before they are tested for a bullet, so "-  " becomes "-", no longer has
    // the space a bullet needs, and stays a paragraph line. A blank line closes the current block,
    // which is why two lists around it are not merged.
    const Case cases[] = {
        {"blank text", " \n\t\n ", {}},
        {"a paragraph then a list",
         "Conclusion :\n- IRM normale\n- pas de fracture",
         {ParagraphBlock{{"Conclusion :"}}, ListBlock{{"IRM normale", "pas de fracture"}}}},
        {"two lines stay one paragraph", "  ligne un  \nligne deux", {ParagraphBlock{{"ligne un", "ligne deux"}}}},
        {"a blank line splits two lists", "- a\n\n \t\n- b", {ListBlock{{"a"}}, ListBlock{{"b"}}}},
        {"no space after the hyphen is a paragraph line", "-item\n-", {ParagraphBlock{{"-item", "-"}}}},
        {"a blank bullet line is trimmed to a lone hyphen",
         "texte\n-  \nsuite",
         {ParagraphBlock{{"texte", "-", "suite"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(splitExportBlocks(c.text), c.blocks);
    }
}

TEST(RichClipboardText, RendersHtmlAndRtf)
{
    const auto blocks = splitExportBlocks("Conclusion :\n- IRM normale\n- pas de fracture");
    EXPECT_EQ(buildClipboardHtml(blocks),
              "<html>\n<body>\n<!--StartFragment-->\n<p>Conclusion :</p>\n<ul>\n<li>IRM normale</li>\n"
              "<li>pas de fracture</li>\n</ul>\n<!--EndFragment-->\n</body>\n</html>\n");
    // Each list item repeats this whole prefix. The left indent of 720 with a first line at -360
    // puts the bullet at 360 twips and the wrapped lines at 720.
    const QString bullet =
        "\\pard{\\pntext\\f0\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'b7}}\\fi-360\\li720\\sa60 ";
    EXPECT_EQ(buildRtf(blocks),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Helvetica;}}\n"
              "\\pard\\sa180 Conclusion :\\par\n"
                  + bullet + "IRM normale\\par\n" + bullet + "pas de fracture\\par\n}\n");
    // Quotes need no escaping inside element text, and the two lines of one paragraph are joined
    // by a line break element.
    EXPECT_EQ(buildClipboardHtml(splitExportBlocks("a < b & c \"d\"\ne")),
              "<html>\n<body>\n<!--StartFragment-->\n<p>a &lt; b &amp; c \"d\"<br>e</p>\n"
              "<!--EndFragment-->\n</body>\n</html>\n");

    struct Case {
        QString text;
        QString escaped;
    };
    // RTF writes a character as a signed 16-bit number, followed here by "?" for readers without
    // Unicode. 0x8033 is 32819, above 32767, so it becomes 32819 - 65536 = -32717. A character
    // beyond 16 bits is written as its two surrogates, each with its own "?".
    const Case escapes[] = {
        {"é", "\\u233?"},         {"€", "\\u8364?"},
        {"a\tb", "a\\u9?b"},      {QString(QChar(0x8033)), "\\u-32717?"},
        {"\\{x}", "\\\\\\{x\\}"}, {"😀", "\\u-10179?\\u-8704?"},
    };
    for (const auto& c : escapes) {
        SCOPED_TRACE(c.text.toStdString());
        // Section 1 is the second line of the document, between the header line and the closing
        // brace.
        EXPECT_EQ(buildRtf({ParagraphBlock{{c.text}}}).section('\n', 1, 1), "\\pard\\sa180 " + c.escaped + "\\par");
    }
}

TEST(RichClipboardClient, FallsBackToThePlainClipboard)
{
    parlavox::engine::BinaryMessenger messenger;
    RichClipboardClient client(messenger);
    QClipboard* clipboard = QGuiApplication::clipboard();

    // No native handler: the plain text alone, logged at info level.
    parlavox::testing::LogCapture log;
    await(client.copyRichText("Conclusion :\n- IRM"));
    EXPECT_EQ(clipboard->text(), "Conclusion :\n- IRM");
    EXPECT_FALSE(clipboard->mimeData()->hasHtml());

    // Nothing to structure: the text as it is.
    await(client.copyRichText("  \n "));
    EXPECT_EQ(clipboard->text(), "  \n ");

    // From here on a handler is bound, so the client's writes reach the fake and no longer take
    // the plain fallback.
    parlavox::testing::FakeChannel runner(messenger, RichClipboardClient::channelName);
    runner.answer = [](const auto&) {
        return ChannelReply::error("clipboardBusy", "The pasteboard refused the write");
    };
    EXPECT_FALSE(await(client.writeRichClipboard("<p>x</p>", "{\\rtf1}", "x")));
    EXPECT_TRUE(log.contains("Rich clipboard refused the write: clipboardBusy The pasteboard refused the write"));

    runner.answer = [](const auto&) { return ChannelReply::value(); };
    await(client.copyRichText(" Texte\n- point "));
    // Call 0 was the refused write above, so this copy is call 1.
    ASSERT_EQ(runner.calls.size(), 2);
    const QVariantMap sent = runner.arguments(1);
    EXPECT_EQ(sent.value("text").toString(), " Texte\n- point ") << "the plain flavour is never trimmed";
    EXPECT_TRUE(sent.value("html").toString().contains("<li>point</li>"));
    EXPECT_TRUE(sent.value("rtf").toString().startsWith("{\\rtf1"));

    runner.answer = [](const auto&) { return ChannelReply::notImplemented(); };
    // A handler that answers "not implemented" is not treated like a missing one: the write throws
    // instead of returning false.
    EXPECT_THROW(await(client.writeRichClipboard("", "", "")), std::runtime_error);
}

} // namespace
