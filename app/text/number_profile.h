#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace parlavox::text {

// Where a unit may stand in a compound unit (first unit, per-word, second unit).
enum class UnitRole { numerator, denominator, both };

// Word order of composed tens such as 21.
enum class TensOrder { unitFirst, tenFirst };

// Where a conjunction may stand inside one number.
enum class ConjunctionPlace {
    none,
    afterTens,     // "vingt et un", "treinta y cinco": between a round ten and a unit
    afterHundreds, // "one hundred and five": after a hundred or scale word
};

struct TensRule {
    TensOrder order = TensOrder::unitFirst;
    QString joiner;                              // put between the two parts
    QList<qint64> elidedUnits;                   // before these the tens word loses its last letter
    QList<QPair<qint64, QString>> unitSpellings; // unit value -> spelling used in composition
};

struct NumberWords {
    QList<QPair<QString, qint64>> values;    // ordered word -> value
    QList<QPair<qint64, QString>> unitWords; // 1..9 -> word
    QList<QPair<qint64, QString>> tensWords; // 20..90 -> word
    QStringList hundredWords;
    QList<QPair<QString, qint64>> scaleWords; // ordered word -> 1e3, 1e6 or 1e9
    QStringList conjunctions;
    QStringList decimalWords;
    QStringList rangeWords;
    QStringList halfWords;
    QStringList oneWords;
    QString decimalSeparator;
    std::optional<TensRule> tensRule;
    QList<qint64> multiplierBases;
    bool compoundWords = false;

    // Where the conjunctions may stand inside one number, and which atoms may follow them
    // there (empty: any atom that fits).
    ConjunctionPlace conjunctionPlace = ConjunctionPlace::none;
    QList<qint64> conjunctionAtoms;
    // Words that join two separate numbers ("zwei und drei"): like range words, they keep
    // the second number in words.
    QStringList pairWords;
};

struct UnitEntry {
    QString symbol;
    QList<QStringList> spokenForms; // each form is a sequence of lower-case words
    UnitRole role = UnitRole::both;
    bool takesDenominator = false;
    bool spaced = true;
    QString label;
};

struct UnitTable {
    QList<UnitEntry> units;
    QStringList perWords;
    // Words that, right after a unit word, make it another unit the table does not hold: a
    // power ("mètres cubes", "centimeters squared") or a further unit ("kilo calories").
    QStringList powerWords;
    QStringList otherUnitWords;
};

struct FrequencyWords {
    QStringList words;
    QString joiner;
    bool glued = false;
};

struct NumberProfile {
    NumberWords numberWords;
    UnitTable unitTable;
    FrequencyWords frequencyWords;

    [[nodiscard]] bool supportsMeasurements() const
    {
        return !numberWords.values.isEmpty() && !unitTable.units.isEmpty();
    }
};

// The constant number data of each dictation language, built once.
const NumberProfile& frenchNumberProfile();
const NumberProfile& englishNumberProfile();
const NumberProfile& germanNumberProfile();
const NumberProfile& italianNumberProfile();
const NumberProfile& spanishNumberProfile();
// No number words, no units, no frequency words: does not support measurements.
const NumberProfile& emptyNumberProfile();

} // namespace parlavox::text
