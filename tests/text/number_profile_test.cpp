/*
 * Checks the data of the five language number profiles and of the empty one. The first three tests
 * loop over languages(), so a language added there is covered by them at once, while the symbol
 * lists and number word values are written out per language and need their own entries. The table
 * tests read the profile directly. The word values instead go through MeasurementFormatter,
 * parseCore first and then evaluate, so they also cover words that are put together from parts.
 */
#include "app/text/measurement_formatter.h"
#include "app/text/number_profile.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace parlavox::text;

namespace {

// The reference neither copies nor owns the profile, so the object behind it must outlive every
// Language made from it.
struct Language {
    const char* code;
    const NumberProfile& profile;
};

// The empty profile is left out on purpose: the first test expects every entry here to support
// measurements.
QList<Language> languages()
{
    return {{"fr", frenchNumberProfile()},
            {"en", englishNumberProfile()},
            {"de", germanNumberProfile()},
            {"it", italianNumberProfile()},
            {"es", spanishNumberProfile()}};
}

} // namespace

TEST(NumberProfile, SupportsMeasurementsOnlyWithWordsAndUnits)
{
    for (const Language& l : languages()) {
        SCOPED_TRACE(l.code);
        EXPECT_TRUE(l.profile.supportsMeasurements());
    }
    EXPECT_FALSE(emptyNumberProfile().supportsMeasurements());
    // A copy, so clearing its units leaves the shared French profile intact for the other tests.
    // The number words stay, which shows that words alone are not enough.
    NumberProfile wordsOnly = frenchNumberProfile();
    wordsOnly.unitTable.units.clear();
    EXPECT_FALSE(wordsOnly.supportsMeasurements());
}

// The first matching unit form must be unambiguous within a language.
TEST(NumberProfile, SpokenFormsAreUniqueAndLowerCase)
{
    for (const Language& l : languages()) {
        SCOPED_TRACE(l.code);
        // A fresh set for each language: two languages may share a form, but two units of one
        // language may not.
        QSet<QString> seen;
        for (const UnitEntry& unit : l.profile.unitTable.units) {
            for (const QStringList& form : unit.spokenForms) {
                // Forms are compared as whole phrases, so two forms that share only some of their
                // words still count as different.
                const QString joined = form.join(u' ');
                EXPECT_FALSE(seen.contains(joined)) << joined.toStdString();
                EXPECT_EQ(joined, joined.toLower());
                seen.insert(joined);
            }
        }
    }
}

// A word that continues a unit is compared with lower-case text, and must not be a word
// that joins a unit to what follows it ("par", "pro", "fois").
TEST(NumberProfile, UnitContinuingWordsAreLowerCaseAndJoinNothing)
{
    for (const Language& l : languages()) {
        SCOPED_TRACE(l.code);
        const UnitTable& table = l.profile.unitTable;
        for (const QString& word : table.powerWords + table.otherUnitWords) {
            EXPECT_EQ(word, word.toLower());
            // A word in both lists could be read either as more of the unit or as the start of
            // what follows it.
            EXPECT_FALSE(table.perWords.contains(word)) << word.toStdString();
            EXPECT_FALSE(l.profile.frequencyWords.words.contains(word)) << word.toStdString();
        }
    }
}

TEST(NumberProfile, SymbolsPerLanguage)
{
    // Keeps the order of the table, and list equality compares order too, so moving a unit within
    // a profile fails the test just as adding or removing one does.
    const auto symbols = [](const NumberProfile& p) {
        QStringList out;
        for (const UnitEntry& u : p.unitTable.units) out.append(u.symbol);
        return out;
    };
    EXPECT_EQ(symbols(frenchNumberProfile()),
              QStringList({"mmHg", "UI",   "%",    "mg",  "µg",  "kg", "g",  "mL", "cL",  "dL",
                           "L",    "mmol", "µmol", "mol", "mEq", "mm", "cm", "m",  "min", "h"}));
    EXPECT_EQ(symbols(englishNumberProfile()),
              QStringList({"mmHg", "IU", "%", "mg", "µg", "kg", "g", "mL", "dL", "L", "mmol", "µmol", "mEq", "mm", "cm",
                           "min", "h"}));
    // What German, Italian and Spanish have in common; only the symbol in second place differs.
    const QStringList others{"mmHg", "%",    "mg",   "µg", "kg", "g",   "mL", "dL",
                             "L",    "mmol", "µmol", "mm", "cm", "min", "h"};
    auto withIu = [&](const char* iu) {
        QStringList s = others;
        // Index 1 puts the symbol right after "mmHg". The insertion works on a copy, so each call
        // starts again from the same 15 symbols and returns 16.
        s.insert(1, QString::fromUtf8(iu));
        return s;
    };
    EXPECT_EQ(symbols(germanNumberProfile()), withIu("IE"));
    EXPECT_EQ(symbols(italianNumberProfile()), withIu("UI"));
    EXPECT_EQ(symbols(spanishNumberProfile()), withIu("UI"));
}

// Word table values, including the words the tens rule composes.
TEST(NumberProfile, NumberWordValues)
{
    struct Case {
        const char* why;
        const NumberProfile& profile;
        const char* word;
        qint64 value;
    };
    // Composed words add or multiply their parts: "einundzwanzig" is 1 + 20, "trentotto" is 30 + 8
    // although "trenta" loses its last vowel, and "duemilatrecento" is 2 × 1000 + 300.
    const Case cases[] = {
        {"quatre-vingts", frenchNumberProfile(), "quatre-vingts", 80},
        {"quatre-vingt", frenchNumberProfile(), "quatre-vingt", 80},
        {"soixante-dix", frenchNumberProfile(), "soixante-dix", 70},
        {"dix-sept", frenchNumberProfile(), "dix-sept", 17},
        {"einundzwanzig", germanNumberProfile(), "einundzwanzig", 21},
        {"zweiundneunzig", germanNumberProfile(), "zweiundneunzig", 92},
        {"dreißig", germanNumberProfile(), "dreißig", 30},
        {"ventitré", italianNumberProfile(), "ventitré", 23},
        {"ventuno", italianNumberProfile(), "ventuno", 21},
        {"trentotto", italianNumberProfile(), "trentotto", 38},
        {"duemilatrecento", italianNumberProfile(), "duemilatrecento", 2300},
        {"quinientos", spanishNumberProfile(), "quinientos", 500},
        {"veintiséis", spanishNumberProfile(), "veintiséis", 26},
        {"ninety", englishNumberProfile(), "ninety", 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const MeasurementFormatter formatter(c.profile);
        const auto tokens = formatter.parseCore(QString::fromUtf8(c.word));
        // Must come before the dereference below, since reading an empty optional is undefined. A
        // failure here ends the whole test, so the later rows do not run.
        ASSERT_TRUE(tokens.has_value());
        EXPECT_EQ(formatter.evaluate(*tokens), c.value);
    }
    const MeasurementFormatter italian(italianNumberProfile());
    // The accent is required: "ventitré" gives 23 above, but the bare spelling is refused rather
    // than guessed.
    EXPECT_FALSE(italian.parseCore(u"ventitre").has_value());
}
