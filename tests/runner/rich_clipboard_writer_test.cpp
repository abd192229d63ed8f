#include "runner/rich_clipboard_writer.h"
#include "x11_fixtures.h"

#include <gtest/gtest.h>

using namespace parlavox::testing;

TEST(RichClipboardWriter, AnotherApplicationReadsTheThreeFlavours)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
    TargetApp reader(QStringLiteral("Reader"));
    ASSERT_TRUE(reader.waitReady());

    const QString text = QStringLiteral("Conclusion :\n- IRM normale");
    const QString html = QStringLiteral("<p>Conclusion :</p>\n<ul>\n<li>IRM normale</li>\n</ul>\n");
    const QString rtf = QStringLiteral("{\\rtf1 \\u233?}");
    parlavox::runner::RichClipboardWriter writer;
    ASSERT_TRUE(writer.write(text, html, rtf));

    // The reader's Qt answers from the clipboard owner it knows of: it is asked until it has
    // handled the change of owner (its commands and its X events arrive on different channels).
    auto readUntil = [&](const QByteArray& plainText) {
        QByteArray report;
        waitUntil([&] {
            report = reader.ask("clip", "clip");
            return report.contains("text/plain=" + plainText.toBase64());
        });
        return report;
    };
    const QByteArray report = readUntil(text.toUtf8());
    EXPECT_TRUE(report.contains("text/plain=" + text.toUtf8().toBase64())) << report.toStdString();
    EXPECT_TRUE(report.contains("text/html=" + html.toUtf8().toBase64())) << report.toStdString();
    EXPECT_TRUE(report.contains("text/rtf=" + rtf.toUtf8().toBase64())) << report.toStdString();

    // Only the text: the other flavours are present and empty.
    ASSERT_TRUE(writer.write(QStringLiteral("seul"), QString(), QString()));
    const QByteArray plain = readUntil("seul");
    EXPECT_TRUE(plain.contains("text/plain=" + QByteArray("seul").toBase64())) << plain.toStdString();
}
