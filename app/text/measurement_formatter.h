#pragma once

#include "app/text/number_profile.h"
#include "app/text/number_reader.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <list>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace parlavox::text {

// What one formatting step produced.
enum class MeasureKind { unit, frequency, none };

// Writes spoken quantities of one language as figures and unit symbols
// ("vingt-cinq milligrammes par kilo" -> "25 mg/kg"); everything else is copied unchanged.
// Immutable after construction; format() keeps no state.
class MeasurementFormatter {
public:
    explicit MeasurementFormatter(NumberProfile profile);

    [[nodiscard]] QString format(const QString& text) const;

    [[nodiscard]] const NumberProfile& profile() const { return profile_; }

    // True when the word (punctuation around it is ignored, any case) is a number word of
    // this language: it parses into number tokens of which at least one is not a conjunction
    // or decimal word ("trente-huit", "zweihundertfünfzig", "cinq").
    [[nodiscard]] bool isNumberWord(QStringView word) const;

    // The spans (start, length) of decimal words that stand between two number words on one
    // line ("trente-huit virgule cinq", "dos coma cinco"): such a word is a decimal point,
    // not a spoken comma.
    [[nodiscard]] QList<QPair<qsizetype, qsizetype>> spokenDecimalSpans(const QString& text) const;

    // The value of a sequence of number tokens, or none when the tokens do not form one
    // number or it does not fit in 64 bits.
    [[nodiscard]] std::optional<qint64> evaluate(const QList<NumberToken>& tokens) const;

    // The number tokens of one word without surrounding punctuation, or none when some part
    // of it is not a number word.
    [[nodiscard]] std::optional<QList<NumberToken>> parseCore(QStringView core) const;

private:
    // One whitespace-separated token; views into the text being formatted.
    struct WordToken {
        QStringView text;
        QStringView separator; // whitespace before the token
        QStringView lead;      // leading characters that are neither letters nor digits
        QStringView core;
        QStringView trail;            // trailing characters that are neither letters nor digits
        QStringView lowerCore;        // the core in lower case (a view into Words' storage)
        bool separatorBreaks = false; // the separator holds a line feed or carriage return
    };
    // The words of a text, and the lower-case text their cores are read from.
    struct Words {
        QList<WordToken> tokens;
        QString lowered;                 // the whole text in lower case, when that keeps its length
        std::list<QString> loweredCores; // else each core in lower case, one by one
    };
    // What one step writes: `text`, or when that is null the words as spoken (`spoken`).
    struct MeasureStep {
        QString text;
        QStringView spoken;
        int count = 1;
        MeasureKind kind = MeasureKind::none;
    };
    struct NumberRun {
        std::optional<QString> text;
        int end = 0;
        bool singleOneWord = false;
    };
    struct MeasureMatch {
        QString text;
        int end = 0;
        MeasureKind kind = MeasureKind::unit;
    };
    struct UnitForm {
        QStringList words;
        int unit = 0; // index into the profile's units
    };
    struct UnitFormMatch {
        int unit = 0;
        int end = 0;
    };

    static Words tokenize(const QString& text);
    std::optional<QList<NumberToken>> parseLowerCore(QStringView lowerCore) const;
    std::optional<qint64> decompose(QStringView word, int depth) const;
    std::optional<QString> fraction(qint64 integer, const QList<NumberToken>& tokens) const;
    std::optional<QString> fractionDigits(const QList<NumberToken>& tokens, qint64 below) const;
    std::optional<QString> scaledDecimal(qint64 integer, const QList<NumberToken>& tokens, qint64 scale) const;
    MeasureStep stepAt(const QList<WordToken>& tokens, int i) const;
    std::optional<NumberRun> numberRunAt(const QList<WordToken>& tokens, int i) const;
    std::optional<MeasureMatch> measureAfter(const QList<WordToken>& tokens, int i, const NumberRun& run) const;
    std::optional<UnitFormMatch> unitFormAt(const QList<WordToken>& tokens, int k) const;
    std::optional<MeasureMatch> unitMatchAt(const QList<WordToken>& tokens, int k) const;
    bool continuesUnit(const QList<WordToken>& tokens, int end) const;

    NumberProfile profile_;
    // Looked up by views of the text, without copying each word.
    struct WordHash {
        using is_transparent = void;
        size_t operator()(QStringView s) const noexcept { return qHash(s); }
    };
    struct WordEqual {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
    };
    const NumberToken* lookup(QStringView word) const;

    std::unordered_map<QString, NumberToken, WordHash, WordEqual> wordTable_;
    QList<UnitForm> unitForms_;
    QList<QPair<QString, qint64>> scaleList_;
    QSet<qint64> atomValues_; // values a single atom word has ("seventeen"), for the fit check
    // Words that make a unit word before them part of another unit ("cubes", "calories").
    std::unordered_set<QString, WordHash, WordEqual> continuingWords_;
};

} // namespace parlavox::text
