/*
 * Checks how a report's title and a take's position become file names, and how a report becomes
 * plain text. The name rules run in a fixed order: unwanted characters turn into spaces and runs
 * of them fold, the result is cut to at most 120 UTF-16 units, and dots and spaces at the end are
 * dropped after the cut. Larger sets of cases are tables run through one loop, where SCOPED_TRACE
 * names the row that failed. A missing report is valid input for the proposed names and gives
 * fixed ones.
 */
#include "app/core/report.h"
#include "app/export/export_names.h"

#include <gtest/gtest.h>

namespace parlavox::exporting {
namespace {

TEST(SanitizeFileName, MakesOneSafeFileNameOfAnyTitle)
{
    struct Case {
        const char* why;
        QString title;
        QString name;
    };
    // In the path row each slash becomes a space and the leading dots stay: "../../etc/passwd"
    // gives ".. .. etc passwd", one name without a separator. Where nothing but dots and spaces is
    // left, the name is "report".
    const Case cases[] = {
        {"reserved characters become spaces, runs fold", u"Compte rendu: IRM/genou?"_qs, u"Compte rendu IRM genou"_qs},
        {"only dots and spaces", u" . .. "_qs, u"report"_qs},
        {"empty", QString(), u"report"_qs},
        {"parent folder", u".."_qs, u"report"_qs},
        {"a path climbing out of the folder", u"../../etc/passwd"_qs, u".. .. etc passwd"_qs},
        {"backslashes and drive", u"C:\\Users\\x"_qs, u"C Users x"_qs},
        {"control characters", u"a\u0001b\nc\u007fd\te"_qs, u"a b c d e"_qs},
        {"quotes, angle brackets, bar, asterisk", u"\"a\"<b>|c*"_qs, u"a b c"_qs},
        {"trailing dots go", u"Bilan..."_qs, u"Bilan"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QString name = sanitizeFileName(c.title);
        // The checks after this one state the rule itself, so a new row whose expected name holds
        // a separator or is the parent folder fails too.
        EXPECT_EQ(name, c.name);
        EXPECT_FALSE(name.contains(u'/'));
        EXPECT_FALSE(name.contains(u'\\'));
        EXPECT_NE(name, u".."_qs);
    }
}

TEST(SanitizeFileName, CutsLongTitlesThenDropsTrailingDotsAndSpaces)
{
    // 118 letters, then " ." and more: the cut at 120 ends in " .", which goes.
    const QString title = QString(118, u'a') + u" ."_qs + QString(80, u'b');
    const QString name = sanitizeFileName(title);
    EXPECT_EQ(name, QString(118, u'a'));
    // With nothing to trim at the end, the full 120 units remain.
    EXPECT_EQ(sanitizeFileName(QString(200, u'x')).size(), 120);
}

TEST(SanitizeFileName, CutsLongTitlesBetweenWholeCharacters)
{
    const QString emoji = QString::fromUcs4(U"\U0001F9EA");          // two UTF-16 units
    const QString accented = u"e\u0301"_qs;                          // e + combining acute
    const QString flag = QString::fromUcs4(U"\U0001F1EB\U0001F1F7"); // four units, one character
    struct Case {
        const char* why;
        QString title;
        QString name;
    };
    // The cut moves back from 120 to the last boundary between whole characters. 119 letters and a
    // two-unit emoji make 121, so the emoji goes and 119 remain; after 118 letters it ends exactly
    // at 120 and stays. The flag would run from 117 to 121, so all four of its units go, not just
    // the second pair.
    const Case cases[] = {
        {"a pair of surrogates across the cut", QString(119, u'a') + emoji + u"zz"_qs, QString(119, u'a')},
        {"a pair of surrogates ending at the cut", QString(118, u'a') + emoji + u"zz"_qs, QString(118, u'a') + emoji},
        {"a combining accent across the cut", QString(119, u'a') + accented + u"zz"_qs, QString(119, u'a')},
        {"a flag across the cut", QString(117, u'a') + flag + u"zz"_qs, QString(117, u'a')},
        {"nothing but emoji", QString(emoji).repeated(100), QString(emoji).repeated(60)},
        {"half a pair before a control character", u"a"_qs + QChar(0xDA3E) + QChar(0) + u"b"_qs, u"a b"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QString name = sanitizeFileName(c.title);
        // In the last row the lone half of a pair and the control character after it fold into one
        // space.
        EXPECT_EQ(name, c.name);
        // Written as a file name, nothing turns into a replacement character.
        EXPECT_FALSE(QString::fromUtf8(name.toUtf8()).contains(QChar::ReplacementCharacter));
        EXPECT_LE(name.size(), 120);
    }
}

TEST(EnsureExtension, AddsTheExtensionOnlyWhenMissing)
{
    // The comparison ignores case and needs the dot: "a.ZIP" stays as it is and "azip" gets
    // ".zip". Only the end of the path counts, so "a.zip.txt" gets the extension again.
    EXPECT_EQ(ensureExtension(u"/tmp/a"_qs, u"zip"_qs), u"/tmp/a.zip"_qs);
    EXPECT_EQ(ensureExtension(u"/tmp/a.ZIP"_qs, u"zip"_qs), u"/tmp/a.ZIP"_qs);
    EXPECT_EQ(ensureExtension(u"/tmp/a.zip.txt"_qs, u"zip"_qs), u"/tmp/a.zip.txt.zip"_qs);
    EXPECT_EQ(ensureExtension(u"/tmp/azip"_qs, u"zip"_qs), u"/tmp/azip.zip"_qs);
}

TEST(TakeNumber, PadsToTheDigitsOfTheCountBetweenTwoAndSix)
{
    struct Case {
        int position;
        int count;
        QString number;
    };
    // Positions count from zero, the numbers from one. The width is the number of digits in the
    // count, held between 2 and 6: 7 takes give "01", 150 give "001", and 12345678 has eight
    // digits but still gives six.
    const Case cases[] = {{0, 7, u"01"_qs},      {6, 7, u"07"_qs}, {0, 150, u"001"_qs},
                          {149, 150, u"150"_qs}, {0, 1, u"01"_qs}, {0, 12345678, u"000001"_qs}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(takeNumber(c.position, c.count), c.number);
    }
}

TEST(ProposedNames, FollowTheTitleAndTheTakePosition)
{
    auto report = core::Report::newReport(u"Bilan"_qs);
    EXPECT_EQ(proposedArchiveName(report.get()), u"Bilan.zip"_qs);
    EXPECT_EQ(proposedTakeAudioName(report.get(), 1, 3), u"Bilan_audio_02.wav"_qs);
    // Without a report the archive gets the same name as one with an empty title, and the audio
    // name loses both title and number.
    EXPECT_EQ(proposedArchiveName(nullptr), u"report.zip"_qs);
    EXPECT_EQ(proposedTakeAudioName(nullptr, 0, 0), u"audio.wav"_qs);
}

TEST(ReportText, JoinsTitleAndContentWhenThereIsATitle)
{
    auto report = core::Report::newReport(u"  Bilan "_qs);
    report->content = u"\nTexte.\n"_qs;
    // Title and content are each trimmed before they are joined by a blank line.
    EXPECT_EQ(reportText(*report), u"Bilan\n\nTexte."_qs);
    // A title of spaces counts as none, so no blank line is left in front of the content.
    report->title = u"  "_qs;
    EXPECT_EQ(reportText(*report), u"Texte."_qs);
}

} // namespace
} // namespace parlavox::exporting
