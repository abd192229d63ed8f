#pragma once

#include "app/text/number_profile.h"

#include <QSet>

#include <optional>

namespace parlavox::text {

enum class NumberTokenKind { atom, hundred, scale, connector, decimalPoint };

struct NumberToken {
    NumberTokenKind kind = NumberTokenKind::atom;
    qint64 value = 0;
};

// Reads number tokens left to right the way one number is spoken. Each part must fit below
// what came before it ("deux trois" and "cent cent" are not numbers); conjunctions stand only
// where the language puts them inside a number; an overflow is no number. Decimal points are
// skipped: the caller splits a number at them.
class NumberReader {
public:
    // `atomValues`: every value a single atom word has ("seventeen"), so that two words side
    // by side that one word says ("ten seven") are refused.
    NumberReader(const NumberWords& words, const QSet<qint64>& atomValues);

    // False when the token cannot follow the ones read so far.
    bool read(const NumberToken& token);

    // The number read, or none when no number token was read or a conjunction ends it.
    [[nodiscard]] std::optional<qint64> value() const;

private:
    bool readConnector();
    bool readScale(qint64 scale);
    bool readHundred();
    bool readAtom(qint64 atom);
    bool atomFollowsConnector(qint64 atom, qint64 sub) const;
    bool atomFits(qint64 atom, qint64 sub) const;

    const NumberWords& words_;
    const QSet<qint64>& atomValues_;
    qint64 current_ = 0;    // the part below the last scale word
    qint64 total_ = 0;      // the parts of the scale words read
    qint64 limit_ = -1;     // additive parts must stay below it; -1: no limit yet
    qint64 lastScale_ = -1; // the last scale word used; later ones must be smaller
    bool seen_ = false;     // a number token was read
    bool zero_ = false;     // a lone zero takes nothing after it
    bool afterConnector_ = false;
};

} // namespace parlavox::text
