/*
 * Accumulates number tokens into one value and refuses a token as soon as it cannot continue the
 * number. read() hands each token to the handler of its kind; a scale word moves the open part,
 * current_, into total_, and value() adds the two. limit_ and lastScale_ make the parts shrink
 * from left to right, so tokens must come in spoken order: "two million three thousand five"
 * leaves 2003000 in total_ and 5 in current_. Nothing resets the state, so each number needs a new
 * reader.
 */
#include "app/text/number_reader.h"

namespace parlavox::text {
namespace {

// The place of the lowest non-zero digit: 2000 -> 1000, 250 -> 10, 7 -> 1.
qint64 lowestPlace(qint64 x)
{
    qint64 place = 1;
    while (x > 0 && x % 10 == 0) {
        x /= 10;
        place *= 10;
    }
    return place;
}

} // namespace

NumberReader::NumberReader(const NumberWords& words, const QSet<qint64>& atomValues)
    : words_(words), atomValues_(atomValues)
{}

bool NumberReader::read(const NumberToken& token)
{
    switch (token.kind) {
    case NumberTokenKind::decimalPoint: return true;
    // Returns at once, because the lines after the switch would clear the afterConnector_ flag
    // that readConnector() has just set.
    case NumberTokenKind::connector: return readConnector();
    case NumberTokenKind::scale:
        if (!readScale(token.value)) return false;
        break;
    case NumberTokenKind::hundred:
        if (!readHundred()) return false;
        break;
    case NumberTokenKind::atom:
        if (!readAtom(token.value)) return false;
        break;
    }
    seen_ = true;
    afterConnector_ = false;
    return true;
}

std::optional<qint64> NumberReader::value() const
{
    if (!seen_ || afterConnector_) return std::nullopt;
    qint64 result = 0;
    if (__builtin_add_overflow(current_, total_, &result)) return std::nullopt;
    return result;
}

// A conjunction follows a number token, only where the language puts one inside a number.
bool NumberReader::readConnector()
{
    if (afterConnector_ || !seen_ || zero_) return false;
    // The last two digits decide: after tens, 20 and 120 qualify but 10 and 21 do not; after
    // hundreds, 100 qualifies, and so does the empty part right after a scale word.
    const qint64 sub = current_ % 100;
    bool allowed = false;
    if (words_.conjunctionPlace == ConjunctionPlace::afterTens)
        allowed = sub >= 20 && sub % 10 == 0;
    else if (words_.conjunctionPlace == ConjunctionPlace::afterHundreds)
        allowed = sub == 0;
    afterConnector_ = allowed;
    return allowed;
}

bool NumberReader::readScale(qint64 scale)
{
    if (afterConnector_ || zero_ || current_ >= 1000) return false;
    if (lastScale_ != -1 && scale >= lastScale_) return false;
    qint64 part = 0;
    if (__builtin_mul_overflow(current_ == 0 ? 1 : current_, scale, &part)
        || __builtin_add_overflow(total_, part, &total_))
        return false;
    current_ = 0;
    lastScale_ = scale;
    limit_ = scale;
    return true;
}

// Only the part below a thousand is multiplied ("zweitausend drei hundert").
bool NumberReader::readHundred()
{
    if (afterConnector_ || zero_) return false;
    const qint64 group = current_ % 1000;
    if (group >= 100) return false;
    // With current_ at 2003, group is 3 and the result is 2003 - 3 + 300 = 2300.
    current_ = current_ - group + (group == 0 ? 1 : group) * 100;
    limit_ = 100;
    return true;
}

bool NumberReader::readAtom(qint64 atom)
{
    if (zero_) return false;
    if (atom == 0) {
        if (seen_ || afterConnector_) return false;
        zero_ = true;
        return true;
    }
    const qint64 sub = current_ % 100;
    if (afterConnector_ && !atomFollowsConnector(atom, sub)) return false;
    // A multiplier base after a small unit multiplies it ("quatre-vingts").
    if (words_.multiplierBases.contains(atom) && sub >= 2 && sub <= 9 && !afterConnector_) {
        // sub is already in current_, so it is taken off the product: 4 then 20 adds 80 - 4 = 76,
        // giving 80.
        current_ += sub * atom - sub;
        limit_ = lowestPlace(sub * atom);
        return true;
    }
    if (!atomFits(atom, sub)) return false;
    // Two words side by side that one word says ("ten seven" is "seventeen").
    if (sub != 0 && atom < 100 && atomValues_.contains(sub + atom)) return false;
    if (__builtin_add_overflow(current_, atom, &current_)) return false;
    limit_ = lowestPlace(atom);
    return true;
}

bool NumberReader::atomFollowsConnector(qint64 atom, qint64 sub) const
{
    const bool afterTens = words_.conjunctionPlace == ConjunctionPlace::afterTens;
    if (atom >= 100 || (afterTens && sub + atom >= 100)) return false;
    // The language's own list of atoms decides if there is one; otherwise a conjunction after tens
    // takes 1 to 9, and one after hundreds may take up to 99.
    if (!words_.conjunctionAtoms.isEmpty()) return words_.conjunctionAtoms.contains(atom);
    return !(afterTens && atom > 9);
}

// The atom stays below what came before it; vigesimal tens take 10..19 ("soixante-dix",
// "quatre-vingt-onze").
bool NumberReader::atomFits(qint64 atom, qint64 sub) const
{
    if (limit_ == -1 || atom < limit_) return true;
    if (words_.multiplierBases.isEmpty() || atom < 10 || atom > 19) return false;
    for (qint64 base : words_.multiplierBases) {
        // With base 20 only 60 and 80 pass, so 80 takes 11 to make 91 while 40 refuses 10.
        if (sub >= 3 * base && sub % base == 0 && sub / base <= 4) return true;
    }
    return false;
}

} // namespace parlavox::text
