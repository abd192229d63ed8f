/*
 * Checks how spoken numbers with units or frequencies are rewritten as figures in five languages,
 * such as "deux milligrammes" as "2 mg". Each table feeds spoken text to a formatter built from
 * one language profile and compares the whole output, so text around a number is checked too. Many
 * rows expect no change: when a number is unclear, the words are copied, because a wrong figure in
 * a dose is worse than words. The last tests cover overflow and the questions other code can ask
 * about number words.
 */
#include "app/text/measurement_formatter.h"
#include "app/text/number_profile.h"

#include "spoken_case.h"

#include <gtest/gtest.h>

#include <QString>

using namespace parlavox::text;

namespace {

using Case = parlavox::text::testing::SpokenCase;

void expectTable(const NumberProfile& profile, std::initializer_list<Case> cases)
{
    // The formatter is built once per table and used for all its rows, so a row also shows that
    // nothing is carried over from the one before.
    const MeasurementFormatter formatter(profile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(formatter.format(QString::fromUtf8(c.spoken)), QString::fromUtf8(c.written));
    }
}

} // namespace

// Compound numbers are built by adding and multiplying: "quatre-vingt-dix-sept" is 4 x 20 + 10 + 7
// = 97, and "un million deux cent mille" is 1000000 + 200 x 1000 = 1200000. The unit decides
// whether a number is written as a figure at all, so "trois patients" and "trois heures" stay
// words, while "par heure" after a dose becomes "/h".
TEST(MeasurementFormatter, French)
{
    // A range or a half keeps all its words, since changing only "dix" in "cinq à dix
    // milligrammes" would split one statement into words and figures. A line break between number
    // and unit also stops the change; between dose and frequency it is kept and takes the place of
    // the comma. The row with "İ" matters because that letter grows longer in lower case:
    // positions found in a lowered copy would be shifted in the original text.
    expectTable(
        frenchNumberProfile(),
        {
            {"simple dose", "deux milligrammes", "2 mg"},
            {"hundreds with plural", "cinq cents milligrammes", "500 mg"},
            {"bare hundred", "cent milligrammes", "100 mg"},
            {"one", "un milligramme", "1 mg"},
            {"vigesimal ninety", "quatre-vingt-dix milligrammes", "90 mg"},
            {"vigesimal eighty plural", "quatre-vingts milligrammes", "80 mg"},
            {"vigesimal ninety-seven", "quatre-vingt-dix-sept kilos", "97 kg"},
            {"seventy", "soixante-dix grammes", "70 g"},
            {"seventy-one with et", "soixante et onze grammes", "71 g"},
            {"twenty-one with et", "vingt et un milligrammes", "21 mg"},
            {"twenty-one hyphenated et", "vingt-et-un milligrammes", "21 mg"},
            {"seventeen", "dix-sept millilitres", "17 mL"},
            {"thousands", "deux mille trois cents milligrammes", "2300 mg"},
            {"hundred and eighty", "cent quatre-vingts milligrammes", "180 mg"},
            {"two hundred eighty", "deux cent quatre-vingts grammes", "280 g"},
            {"a year-like number", "mille neuf cent quatre-vingt-dix-neuf grammes", "1999 g"},
            {"millions", "un million deux cent mille unités internationales", "1200000 UI"},
            {"per unit", "vingt-cinq milligrammes par kilo", "25 mg/kg"},
            {"per hour", "deux milligrammes par heure", "2 mg/h"},
            {"hours alone stay", "trois heures", "trois heures"},
            {"percent spaced", "dix pour cent", "10 %"},
            {"decimal", "deux virgule cinq milligrammes", "2,5 mg"},
            {"decimal with zero digits", "zéro virgule zéro cinq milligramme", "0,05 mg"},
            {"decimal with a compound fraction", "deux virgule vingt-cinq grammes", "2,25 g"},
            {"two decimal words", "deux virgule cinq virgule trois mg", "deux virgule cinq virgule trois mg"},
            {"frequency", "trois fois par jour", "3 fois par jour"},
            {"one-word number takes no frequency", "une fois par jour", "une fois par jour"},
            {"comma between dose and frequency", "cinq milligrammes trois fois par jour", "5 mg, 3 fois par jour"},
            {"no comma after punctuation", "cinq milligrammes. trois fois", "5 mg. 3 fois"},
            {"half keeps words", "deux milligrammes et demi", "deux milligrammes et demi"},
            {"range keeps words", "cinq à dix milligrammes", "cinq à dix milligrammes"},
            {"range with ou", "deux ou trois grammes", "deux ou trois grammes"},
            {"no unit", "trois patients", "trois patients"},
            {"leading bracket", "(cinq milligrammes)", "(cinq milligrammes)"},
            {"trailing full stop", "cinq milligrammes.", "5 mg."},
            {"line break between number and unit", "cinq\nmilligrammes", "cinq\nmilligrammes"},
            {"whitespace kept", "  le patient   reçoit  deux milligrammes \n", "  le patient   reçoit  2 mg \n"},
            {"only whitespace", "  \n ", "  \n "},
            {"comma before frequency kept off a new line", "cinq milligrammes\ntrois fois", "5 mg\n3 fois"},
            {"case of the number word", "Deux Milligrammes", "2 mg"},
            {"a letter longer in lower case before", "İlk DEUX Milligrammes et Trois Fois", "İlk 2 mg et 3 Fois"},
            {"millimetres of mercury", "cent vingt millimètres de mercure", "120 mmHg"},
            {"denominator unit never first", "deux minutes", "deux minutes"},
            {"connector alone is not a number", "et deux milligrammes", "et 2 mg"},
            {"a decimal word starts no whole number", "virgule cinq milligrammes", "virgule cinq milligrammes"},
        });
}

// A spoken decimal word with no integer before it ("reçoit virgule cinq milligrammes") is
// copied as spoken: writing the rest as a whole number would multiply the dose tenfold.
TEST(MeasurementFormatter, RunStartingWithADecimalWordIsCopied)
{
    // A leading conjunction is copied and the number starts after it, but a leading decimal word
    // blocks the whole run, even behind a conjunction. The block ends with the run, so the dose
    // after "puis" is formatted again.
    expectTable(
        frenchNumberProfile(),
        {
            {"after a verb", "reçoit virgule cinq milligrammes", "reçoit virgule cinq milligrammes"},
            {"zero digits after it", "virgule zéro cinq milligramme par kilo",
             "virgule zéro cinq milligramme par kilo"},
            {"before a frequency", "virgule cinq fois par jour", "virgule cinq fois par jour"},
            {"a conjunction is still skipped", "et deux milligrammes", "et 2 mg"},
            {"a conjunction, then a decimal word", "et virgule cinq milligrammes", "et virgule cinq milligrammes"},
            {"the next dose is formatted", "virgule cinq milligrammes puis deux milligrammes",
             "virgule cinq milligrammes puis 2 mg"},
            {"a decimal word alone", "virgule milligrammes", "virgule milligrammes"},
        });
    // The same rule with "point": "five milligrams" alone would be written as 5 mg, although the
    // speaker said 0.5.
    expectTable(englishNumberProfile(),
                {
                    {"after a verb", "receives point five milligrams", "receives point five milligrams"},
                    {"a conjunction is still skipped", "and two milligrams", "and 2 mg"},
                });
    // "zweihundert" is a complete number in one word, and the decimal word before it must block it
    // all the same.
    expectTable(germanNumberProfile(),
                {
                    {"after a verb", "erhält Komma fünf Milligramm", "erhält Komma fünf Milligramm"},
                    {"glued number after it", "Komma zweihundert Milligramm", "Komma zweihundert Milligramm"},
                });
    expectTable(italianNumberProfile(),
                {
                    {"after a verb", "riceve virgola cinque milligrammi", "riceve virgola cinque milligrammi"},
                });
    // "coma" blocks the run while "y" is skipped, just as "virgule" and "et" behave in French.
    expectTable(spanishNumberProfile(),
                {
                    {"after a verb", "recibe coma cinco miligramos", "recibe coma cinco miligramos"},
                    {"a conjunction is still skipped", "y dos miligramos", "y 2 mg"},
                });
}

// Two numbers joined by a conjunction or side by side are two numbers, not a sum.
TEST(MeasurementFormatter, DoseRangesStayUnchanged)
{
    // "et" joins two numbers only in forms such as "vingt et un" and "soixante et onze". Adding up
    // the parts elsewhere would turn "deux et trois" into 5 and "vingt vingt-cinq" into 45, doses
    // nobody dictated. Two doses that each have their own unit are complete, so both are formatted
    // and the "et" between them stays.
    expectTable(frenchNumberProfile(),
                {
                    {"et between two numbers", "entre deux et trois milligrammes", "entre deux et trois milligrammes"},
                    {"et between tens", "entre vingt et trente milligrammes", "entre vingt et trente milligrammes"},
                    {"et after a unit word", "deux et un milligrammes", "deux et un milligrammes"},
                    {"side by side", "deux trois milligrammes", "deux trois milligrammes"},
                    {"twenty then twenty-five", "vingt vingt-cinq milligrammes", "vingt vingt-cinq milligrammes"},
                    {"et before a non-unit", "vingt et deux milligrammes", "vingt et deux milligrammes"},
                    {"two separate doses", "deux milligrammes et trois milligrammes", "2 mg et 3 mg"},
                });
    // "and" belongs to a number after a hundred or a thousand: 100 + 5 = 105 and 1000 + 50 = 1050.
    // Between other numbers it separates them, so "twenty and thirty" must not become 50. "ten
    // seven" is not read as 17 either, because English has the word seventeen for that.
    expectTable(englishNumberProfile(),
                {
                    {"and between two numbers", "between two and three milligrams", "between two and three milligrams"},
                    {"and between tens", "twenty and thirty milligrams", "twenty and thirty milligrams"},
                    {"side by side", "two three milligrams", "two three milligrams"},
                    {"a word says it", "ten seven milligrams", "ten seven milligrams"},
                    {"and inside one number", "one hundred and five milligrams", "105 mg"},
                    {"and after thousand", "one thousand and fifty milligrams", "1050 mg"},
                    {"range word", "two to three milligrams", "two to three milligrams"},
                });
    // German says 21 as the single word "einundzwanzig", so "zwanzig eins" must be two numbers. A
    // separate "und" is likewise no part of a number here.
    expectTable(
        germanNumberProfile(),
        {
            {"und between two numbers", "zwischen zwei und drei Milligramm", "zwischen zwei und drei Milligramm"},
            {"bis", "zwei bis drei Milligramm", "zwei bis drei Milligramm"},
            {"side by side", "zwei drei Milligramm", "zwei drei Milligramm"},
            {"a word says it", "zwanzig eins Milligramm", "zwanzig eins Milligramm"},
        });
    // "e" and "o" between two numbers leave both as words, and so does plain contact: "due tre" is
    // neither 5 nor 23.
    expectTable(italianNumberProfile(),
                {
                    {"e between two numbers", "tra due e tre milligrammi", "tra due e tre milligrammi"},
                    {"o", "due o tre milligrammi", "due o tre milligrammi"},
                    {"side by side", "due tre milligrammi", "due tre milligrammi"},
                });
    // "y" joins tens and units from thirty on, so "treinta y cinco" is 35. The twenties are
    // written as one word in Spanish, which is why "veinte y cinco" is not taken for 25. Two tens
    // joined by "y" are a range.
    expectTable(spanishNumberProfile(),
                {
                    {"y between two numbers", "entre dos y tres miligramos", "entre dos y tres miligramos"},
                    {"y between tens", "entre veinte y treinta miligramos", "entre veinte y treinta miligramos"},
                    {"y inside one number", "treinta y cinco miligramos", "35 mg"},
                    {"a word says it", "veinte y cinco miligramos", "veinte y cinco miligramos"},
                    {"side by side", "dos tres miligramos", "dos tres miligramos"},
                    {"range word", "dos a tres miligramos", "dos a tres miligramos"},
                });
}

TEST(MeasurementFormatter, English)
{
    // The percent sign follows the figure without a space, unlike in the French, German and
    // Spanish tables, and the decimal sign is a point. "twelve hundred" shows that a number above
    // nine may stand before hundred: 12 x 100 = 1200. Percent is no denominator, so in "five
    // milligrams per percent" only the dose is rewritten and the rest is copied. A frequency right
    // after a dose or a percentage is set off by a comma.
    expectTable(englishNumberProfile(),
                {
                    {"percent without space", "ten percent", "10%"},
                    {"per cent without space", "ten per cent", "10%"},
                    {"decimal point", "one point five milligrams", "1.5 mg"},
                    {"twenty-one side by side", "twenty one milligrams", "21 mg"},
                    {"hyphenated", "twenty-one milligrams", "21 mg"},
                    {"twelve hundred", "twelve hundred milligrams", "1200 mg"},
                    {"per kilogram", "five milligrams per kilogram", "5 mg/kg"},
                    {"numerator unit is never second", "five milligrams per percent", "5 mg per percent"},
                    {"frequency", "two times a day", "2 times a day"},
                    {"comma before frequency", "five milligrams two times a day", "5 mg, 2 times a day"},
                    {"comma after percent", "ten percent two times", "10%, 2 times"},
                    {"mercury", "ninety millimeters of mercury", "90 mmHg"},
                });
}

TEST(MeasurementFormatter, German)
{
    // Units come before tens in a glued word: "zweiundneunzig" is 2 + 90 = 92. Larger words are
    // taken apart in the same way, so "dreitausendzweihundert" is 3 x 1000 + 200 = 3200 and
    // "neunzehnhundert" is 19 x 100 = 1900. The frequency may be glued to the number or stand
    // apart, and its case is kept, giving "3-mal" or "3-Mal". "einmal" does become a figure, while
    // the French "une fois" stays. "normal" ends like a frequency, but what stands before "mal" is
    // no number.
    expectTable(germanNumberProfile(),
                {
                    {"glued frequency", "dreimal täglich", "3-mal täglich"},
                    {"separate frequency", "drei mal", "3-mal"},
                    {"frequency word as written", "drei Mal", "3-Mal"},
                    {"once", "noch einmal", "noch 1-mal"},
                    {"glued hundreds", "zweihundertfünfzig Milligramm", "250 mg"},
                    {"tens rule", "einundzwanzig Milligramm", "21 mg"},
                    {"tens rule 92", "zweiundneunzig Kilo", "92 kg"},
                    {"thousands glued", "dreitausendzweihundert Milligramm", "3200 mg"},
                    {"nineteen hundred", "neunzehnhundert Milligramm", "1900 mg"},
                    {"thousands then hundreds", "zweitausend dreihundert Milligramm", "2300 mg"},
                    {"decimal", "zwei komma fünf Milligramm", "2,5 mg"},
                    {"percent spaced", "zehn Prozent", "10 %"},
                    {"per hour", "fünf Milligramm pro Stunde", "5 mg/h"},
                    {"comma before frequency", "fünf Milligramm dreimal täglich", "5 mg, 3-mal täglich"},
                    {"not a number", "normal", "normal"},
                });
}

TEST(MeasurementFormatter, Italian)
{
    // Tens lose their last vowel before uno and otto, so "ventuno" is 20 + 1 and "trentotto" is 30
    // + 8. "ventitré" is known only with its accent; without it the word is copied, not guessed.
    // Long numbers are one word: "millenovecentonovantanove" is 1000 + 900 + 90 + 9 = 1999.
    expectTable(italianNumberProfile(),
                {
                    {"ventitré", "ventitré milligrammi", "23 mg"},
                    {"ventitre is not composed", "ventitre milligrammi", "ventitre milligrammi"},
                    {"ventuno", "ventuno milligrammi", "21 mg"},
                    {"ventotto", "ventotto grammi", "28 g"},
                    {"trentotto", "trentotto millilitri", "38 mL"},
                    {"glued thousands", "duemilatrecento milligrammi", "2300 mg"},
                    {"glued hundred", "centoventi milligrammi", "120 mg"},
                    {"glued thousands and tens", "millenovecentonovantanove grammi", "1999 g"},
                    {"half keeps words", "due milligrammi e mezzo", "due milligrammi e mezzo"},
                    {"frequency", "tre volte al giorno", "3 volte al giorno"},
                    {"per", "cinque milligrammi per chilo", "5 mg/kg"},
                    {"decimal", "due virgola cinque milligrammi", "2,5 mg"},
                });
}

TEST(MeasurementFormatter, Spanish)
{
    // The hundreds have words of their own, so "doscientos cincuenta" is 200 + 50, and "mil"
    // counts as 1000 with no number before it. "ciento" has two roles: 100 in "ciento veinte", but
    // part of the percent sign in "por ciento". "por" in turn also leads to a denominator in "por
    // kilo". As in French, a frequency of one stays in words.
    expectTable(spanishNumberProfile(),
                {
                    {"hundreds atom", "doscientos cincuenta miligramos", "250 mg"},
                    {"ciento", "ciento veinte miligramos", "120 mg"},
                    {"veintiuno", "veintiún miligramos", "21 mg"},
                    {"mil", "mil doscientos miligramos", "1200 mg"},
                    {"y inside thousands", "mil novecientos noventa y nueve gramos", "1999 g"},
                    {"decimal", "dos coma cinco miligramos", "2,5 mg"},
                    {"frequency", "tres veces al día", "3 veces al día"},
                    {"una vez stays", "una vez al día", "una vez al día"},
                    {"half keeps words", "dos miligramos y medio", "dos miligramos y medio"},
                    {"per", "cinco miligramos por kilo", "5 mg/kg"},
                    {"percent", "diez por ciento", "10 %"},
                });
}

TEST(MeasurementFormatter, UnknownLanguageKeepsText)
{
    // A profile without words recognises no numbers or units, so text in an unsupported language
    // comes back as it went in.
    const MeasurementFormatter formatter(emptyNumberProfile());
    EXPECT_EQ(formatter.format(QStringLiteral("deux milligrammes")), QStringLiteral("deux milligrammes"));
}

// Looping transcripts repeat a word many times; no run may overflow or turn into a figure.
TEST(MeasurementFormatter, RepeatedWordsAreCopied)
{
    const MeasurementFormatter french(frenchNumberProfile());
    const MeasurementFormatter german(germanNumberProfile());
    QString cents;
    QString milliards;
    QString tausend;
    // Forty repeats go far beyond what 64 bits can hold if the scales are multiplied: starting
    // from nine, the seventh factor of a thousand already overflows.
    for (int n = 0; n < 40; ++n) {
        cents += QStringLiteral("cent ");
        milliards += QStringLiteral("neuf cents milliards ");
        tausend += QStringLiteral("tausend");
    }
    for (const QString& run : {cents, milliards}) {
        const QString text = run + QStringLiteral("milligrammes");
        EXPECT_EQ(french.format(text), text);
    }
    // The same case inside one glued German word, which has to be refused while the word is being
    // taken apart and not between words.
    const QString glued = QStringLiteral("neun") + tausend + QStringLiteral(" Milligramm");
    EXPECT_EQ(german.format(glued), glued);
    // 9 x 10^9 x 10^9 is 9 x 10^18, which still just fits a signed 64-bit integer, whose maximum
    // is about 9.22 x 10^18. The third scale goes past it, so the check has to come before each
    // multiplication and not only at the end.
    EXPECT_FALSE(french.evaluate({{NumberTokenKind::atom, 9},
                                  {NumberTokenKind::scale, 1000000000},
                                  {NumberTokenKind::scale, 1000000000},
                                  {NumberTokenKind::scale, 1000000000}}));
    // Here the first scale already overflows, since the number before it is the largest possible
    // one.
    EXPECT_FALSE(
        french.evaluate({{NumberTokenKind::atom, std::numeric_limits<qint64>::max()}, {NumberTokenKind::scale, 1000}}));
}

TEST(MeasurementFormatter, NumberWordQueries)
{
    const MeasurementFormatter french(frenchNumberProfile());
    EXPECT_TRUE(french.isNumberWord(u"trente-huit"));
    // Capitals and punctuation at the end of the word are ignored.
    EXPECT_TRUE(french.isNumberWord(u"Cinq,"));
    // Words that only connect parts of a number do not count as number words, although the
    // formatter accepts them inside a number.
    EXPECT_FALSE(french.isNumberWord(u"et"));
    EXPECT_FALSE(french.isNumberWord(u"virgule"));
    EXPECT_FALSE(french.isNumberWord(u"patient"));
    EXPECT_TRUE(MeasurementFormatter(germanNumberProfile()).isNumberWord(u"zweihundertfünfzig"));

    const QString text = QStringLiteral("température trente-huit virgule cinq virgule pouls");
    const auto spans = french.spokenDecimalSpans(text);
    // Only the first "virgule" stands between two numbers; the second is followed by "pouls" and
    // is an ordinary word. The size is asserted because the next lines read the first element.
    ASSERT_EQ(spans.size(), 1);
    // A span is a start and a length in the original text, and it covers the decimal word alone,
    // without the numbers around it.
    EXPECT_EQ(text.mid(spans[0].first, spans[0].second), QStringLiteral("virgule"));
    EXPECT_EQ(spans[0].first, text.indexOf(QStringLiteral("virgule")));

    const MeasurementFormatter spanish(spanishNumberProfile());
    EXPECT_EQ(spanish.spokenDecimalSpans(QStringLiteral("dos coma cinco")).size(), 1);
    // A line break separates the two numbers, so the word between them is no decimal sign.
    EXPECT_TRUE(spanish.spokenDecimalSpans(QStringLiteral("dos\ncoma cinco")).isEmpty());
    // "coma" is also a medical word in Spanish. Without numbers around it, it must not be taken
    // for a decimal sign.
    EXPECT_TRUE(spanish.spokenDecimalSpans(QStringLiteral("en coma profundo")).isEmpty());
}
