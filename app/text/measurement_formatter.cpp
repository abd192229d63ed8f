/*
 * Rewrites spoken numbers followed by a unit or a frequency word as figures, and copies the rest
 * of the text as it stands. The constructor turns the profile into lookup tables that the const
 * methods then only read. format splits the text into tokens and asks stepAt for one step at a
 * time; stepAt finds a run of number words, reads its value and looks for a measure behind it. A
 * number without a measure, or one with no clear reading, stays in words. Tokens are views into
 * the text and into the Words object, so both must outlive them.
 */
#include "app/text/measurement_formatter.h"

#include <algorithm>

namespace parlavox::text {

namespace {

// Whitespace as a pattern without Unicode classes sees it: the six ASCII characters.
bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r';
}

bool hasBreak(QStringView s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

// Length of the prefix of characters that are neither letters nor digits.
qsizetype leadLength(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size()) {
        char32_t cp = s[i].unicode();
        qsizetype len = 1;
        // Joins a surrogate pair before testing it, so a letter outside the basic plane is judged
        // as one character and the prefix never ends inside a pair.
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(s[i], s[i + 1]);
            len = 2;
        }
        if (QChar::isLetterOrNumber(cp)) break;
        i += len;
    }
    return i;
}

// The same measure from the end. A text without letters or digits gives its full length, so
// tokenize applies this only to what is left after the lead; otherwise "--" would count as both
// lead and trail.
qsizetype trailLength(QStringView s)
{
    qsizetype i = s.size();
    while (i > 0) {
        char32_t cp = s[i - 1].unicode();
        qsizetype len = 1;
        if (s[i - 1].isLowSurrogate() && i >= 2 && s[i - 2].isHighSurrogate()) {
            cp = QChar::surrogateToUcs4(s[i - 2], s[i - 1]);
            len = 2;
        }
        if (QChar::isLetterOrNumber(cp)) break;
        i -= len;
    }
    return s.size() - i;
}

bool containsWord(const QStringList& list, QStringView word)
{
    for (const QString& w : list)
        if (w == word) return true;
    return false;
}

// Ends with a letter, a digit or "%".
bool endsWithLetterDigitOrPercent(const QString& s)
{
    if (s.isEmpty()) return false;
    if (s.back() == u'%') return true;
    // No trailing punctuation means that the last character is a letter or a digit.
    return trailLength(s) == 0;
}

} // namespace

MeasurementFormatter::MeasurementFormatter(NumberProfile profile) : profile_(std::move(profile))
{
    // Reads profile_, since the parameter has been moved from. The order of the inserts below
    // decides which meaning a word listed twice keeps: hundred words, scales, conjunctions and
    // decimal words each overwrite what came before.
    const NumberWords& n = profile_.numberWords;
    for (const auto& [word, value] : n.values)
        wordTable_.insert_or_assign(word, NumberToken{NumberTokenKind::atom, value});
    // Generates the joined words for tens plus units. Unit first, "fünf" + "und" + "zwanzig" gives
    // 25; tens first with an empty joiner and 1 among the elided units, "venti" loses its last
    // letter and "ventuno" gives 21.
    if (n.tensRule) {
        const TensRule& rule = *n.tensRule;
        for (const auto& [tens, tensWord] : n.tensWords) {
            for (const auto& [unitValue, unitWord] : n.unitWords) {
                QString u = unitWord;
                for (const auto& [v, spelling] : rule.unitSpellings)
                    if (v == unitValue) u = spelling;
                QString composed;
                if (rule.order == TensOrder::unitFirst) {
                    composed = u + rule.joiner + tensWord;
                } else {
                    const QString t = rule.elidedUnits.contains(unitValue) ? tensWord.chopped(1) : tensWord;
                    composed = t + rule.joiner + u;
                }
                // try_emplace leaves a word that is already in the table alone, so a spelling
                // listed explicitly wins over a generated one.
                wordTable_.try_emplace(composed, NumberToken{NumberTokenKind::atom, tens + unitValue});
            }
        }
    }
    for (const QString& w : n.hundredWords) wordTable_.insert_or_assign(w, NumberToken{NumberTokenKind::hundred, 100});
    for (const auto& [word, value] : n.scaleWords)
        wordTable_.insert_or_assign(word, NumberToken{NumberTokenKind::scale, value});
    for (const QString& w : n.conjunctions) wordTable_.insert_or_assign(w, NumberToken{NumberTokenKind::connector, 0});
    for (const QString& w : n.decimalWords)
        wordTable_.insert_or_assign(w, NumberToken{NumberTokenKind::decimalPoint, 0});

    // Collected from the finished table, so a word whose atom entry was overwritten by another
    // kind adds no value here. evaluate hands this set to each NumberReader.
    for (const auto& [word, token] : wordTable_)
        if (token.kind == NumberTokenKind::atom) atomValues_.insert(token.value);

    const QList<UnitEntry>& units = profile_.unitTable.units;
    for (int u = 0; u < units.size(); ++u)
        for (const QStringList& form : units[u].spokenForms) unitForms_.append({form, u});
    // unitFormAt takes the first form that fits, so longer forms must come first or a one-word
    // unit would hide a two-word unit starting with the same word. The stable sort keeps the
    // profile's order among forms of equal length.
    std::stable_sort(unitForms_.begin(), unitForms_.end(),
                     [](const UnitForm& a, const UnitForm& b) { return a.words.size() > b.words.size(); });

    // After a unit, another unit's one-word name continues it ("kilo grams", "kilo liters");
    // a unit that is only a denominator does not ("milligrammi ora" is "now").
    for (const UnitEntry& entry : units) {
        if (entry.role == UnitRole::denominator) continue;
        for (const QStringList& form : entry.spokenForms)
            if (form.size() == 1) continuingWords_.insert(form.first());
    }
    for (const QString& w : profile_.unitTable.powerWords) continuingWords_.insert(w);
    for (const QString& w : profile_.unitTable.otherUnitWords) continuingWords_.insert(w);

    for (const QString& w : n.hundredWords) scaleList_.append({w, 100});
    for (const auto& [word, value] : n.scaleWords) scaleList_.append({word, value});
    // Largest first, so decompose splits "zweitausenddreihundert" at "tausend" (2 * 1000 + 300)
    // before it tries "hundert".
    std::stable_sort(scaleList_.begin(), scaleList_.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
}

// Splits at whitespace and cuts each token into lead, core and trail. The tokens point into `text`
// and into the lower-case strings held by the result. QString keeps its characters on the heap, so
// those views survive a move of Words, but not a change to its strings.
MeasurementFormatter::Words MeasurementFormatter::tokenize(const QString& text)
{
    Words words;
    QList<WordToken>& tokens = words.tokens;
    // One lower-case copy of the text rather than one per word; a character whose lower case
    // is longer ("İ") shifts the offsets, and then each word is lowered on its own.
    words.lowered = text.toLower();
    const bool sameOffsets = words.lowered.size() == text.size();
    const QStringView view(text);
    qsizetype pos = 0;
    const qsizetype size = view.size();
    // Count first: growing a list of tokens costs more than scanning the text twice.
    qsizetype count = 0;
    // A token starts at a non-space character that is first in the text or follows a space, so "a
    // bc" counts 2.
    for (qsizetype k = 0; k < size; ++k) count += !isSpace(view[k]) && (k == 0 || isSpace(view[k - 1]));
    tokens.reserve(count);
    while (pos < size) {
        const qsizetype sepStart = pos;
        while (pos < size && isSpace(view[pos])) ++pos;
        // Whitespace at the end belongs to no token; format copies it separately.
        if (pos == size) break;
        const qsizetype start = pos;
        while (pos < size && !isSpace(view[pos])) ++pos;
        WordToken t;
        t.separator = view.sliced(sepStart, start - sepStart);
        t.separatorBreaks = hasBreak(t.separator);
        t.text = view.sliced(start, pos - start);
        // "(dose)," splits into "(", "dose" and "),". A token made only of punctuation goes wholly
        // into the lead, which leaves core and trail empty.
        const qsizetype lead = leadLength(t.text);
        t.lead = t.text.first(lead);
        const QStringView rest = t.text.sliced(lead);
        const qsizetype trail = trailLength(rest);
        t.core = rest.first(rest.size() - trail);
        t.trail = rest.sliced(rest.size() - trail);
        if (sameOffsets) {
            // With equal lengths, the distance of the core from the start of the text is also its
            // offset in the lower-case copy.
            t.lowerCore = QStringView(words.lowered).sliced(t.core.data() - text.constData(), t.core.size());
        } else {
            t.lowerCore = words.loweredCores.emplace_back(t.core.toString().toLower());
        }
        tokens.append(std::move(t));
    }
    return words;
}

const NumberToken* MeasurementFormatter::lookup(QStringView word) const
{
    const auto it = wordTable_.find(word);
    return it == wordTable_.end() ? nullptr : &it->second;
}

std::optional<QList<NumberToken>> MeasurementFormatter::parseCore(QStringView core) const
{
    return parseLowerCore(core.toString().toLower());
}

// Reads one word, which must already be lower-case, as one or more number tokens. Hyphens separate
// pieces, so "twenty-five" gives the atoms 20 and 5; adding them up is left to evaluate. A single
// unknown piece rejects the whole word, which keeps "two-sided" from being read as 2.
std::optional<QList<NumberToken>> MeasurementFormatter::parseLowerCore(QStringView lowerCore) const
{
    if (lowerCore.isEmpty()) return std::nullopt;
    QList<NumberToken> result;
    for (QStringView piece : lowerCore.tokenize(u'-', Qt::SkipEmptyParts)) {
        if (const NumberToken* token = lookup(piece)) {
            result.append(*token);
            continue;
        }
        if (!profile_.numberWords.compoundWords) return std::nullopt;
        // A compound becomes one atom carrying its full value, whatever scales it contains, so
        // later checks for scale tokens do not see them.
        const std::optional<qint64> value = decompose(piece, 0);
        if (!value) return std::nullopt;
        result.append({NumberTokenKind::atom, *value});
    }
    if (result.isEmpty()) return std::nullopt;
    return result;
}

// Splits a compound at a hundred or scale word and reads both sides recursively:
// "zweihundertfünfzig" gives 2 and 50 around 100, so 2 * 100 + 50 = 250. A missing left side
// counts as 1 and a missing right side as 0. The depth limit bounds the recursion, and a word that
// is an atom in the table is never split.
std::optional<qint64> MeasurementFormatter::decompose(QStringView word, int depth) const
{
    if (depth > 3 || word.isEmpty()) return std::nullopt;
    const NumberToken* token = lookup(word);
    if (token && token->kind == NumberTokenKind::atom) return token->value;
    for (const auto& [w, v] : scaleList_) {
        const qsizetype at = word.indexOf(w);
        if (at < 0) continue;
        const QStringView left = word.first(at);
        const QStringView right = word.sliced(at + w.size());
        const std::optional<qint64> l = left.isEmpty() ? std::optional<qint64>(1) : decompose(left, depth + 1);
        const std::optional<qint64> r = right.isEmpty() ? std::optional<qint64>(0) : decompose(right, depth + 1);
        if (!l || !r) continue;
        // The multiplier stays below the next order and the rest below this one
        // ("zweihundertfünfzig", not "hunderthundert").
        const qint64 maxLeft = v == 100 ? 100 : 1000;
        if (*l < 1 || *l >= maxLeft || *r >= v) continue;
        qint64 product = 0;
        qint64 sum = 0;
        // A product or sum beyond 64 bits rejects this split and lets the next scale word be
        // tried.
        if (__builtin_mul_overflow(*l, v, &product) || __builtin_add_overflow(product, *r, &sum)) continue;
        return sum;
    }
    return std::nullopt;
}

// Feeds the tokens in spoken order to a fresh NumberReader and gives up at the first one it
// refuses, so no partial value leaks out of an unreadable sequence.
std::optional<qint64> MeasurementFormatter::evaluate(const QList<NumberToken>& tokens) const
{
    NumberReader reader(profile_.numberWords, atomValues_);
    for (const NumberToken& token : tokens) {
        if (!reader.read(token)) return std::nullopt;
    }
    return reader.value();
}

// Gives the whole number text, integer part included, and not just the digits behind the
// separator. With "," as separator, 2 and the tokens for "zéro cinq" give "2,05".
std::optional<QString> MeasurementFormatter::fraction(qint64 integer, const QList<NumberToken>& tokens) const
{
    if (tokens.isEmpty()) return std::nullopt;
    const auto isScale = [](const NumberToken& t) { return t.kind == NumberTokenKind::scale; };
    // A scale word after the digits scales the whole decimal ("one point two million").
    if (isScale(tokens.last())) return scaledDecimal(integer, tokens.first(tokens.size() - 1), tokens.last().value);
    // A scale inside the fraction ("un virgule cinq mille deux cents") reads no safe way.
    if (std::any_of(tokens.cbegin(), tokens.cend(), isScale)) return std::nullopt;
    // A glued thousand ("komma fünftausend") would put a scale's zeros after the separator.
    const std::optional<QString> digits = fractionDigits(tokens, 1000);
    if (!digits) return std::nullopt;
    return QString::number(integer) + profile_.numberWords.decimalSeparator + *digits;
}

// The digits after the decimal point: single digits one after another ("zéro cinq" gives
// "05"), or else the value of the words when it is below `below` ("vingt-cinq" gives "25").
std::optional<QString> MeasurementFormatter::fractionDigits(const QList<NumberToken>& tokens, qint64 below) const
{
    if (tokens.isEmpty()) return std::nullopt;
    // Single digits are strung together rather than evaluated, because a value would lose leading
    // zeros and "two five" is no sum. The 0 to 9 range also makes the character arithmetic below
    // valid.
    const bool digits = std::all_of(tokens.cbegin(), tokens.cend(), [](const NumberToken& t) {
        return t.kind == NumberTokenKind::atom && t.value >= 0 && t.value <= 9;
    });
    if (digits) {
        QString out;
        for (const NumberToken& t : tokens) out += QChar(u'0' + char16_t(t.value));
        return out;
    }
    const std::optional<qint64> value = evaluate(tokens);
    if (!value || *value >= below) return std::nullopt;
    return QString::number(*value);
}

// A decimal times a scale, written as the whole figure ("one point two million" gives
// "1200000"). Only a number below a thousand is scaled, with digits or a number below a
// hundred after the point: "two million point five million" and "one point five hundred
// thousand" have no single reading.
std::optional<QString> MeasurementFormatter::scaledDecimal(qint64 integer, const QList<NumberToken>& tokens,
                                                           qint64 scale) const
{
    if (integer >= 1000) return std::nullopt;
    const std::optional<QString> digits = fractionDigits(tokens, 100);
    if (!digits) return std::nullopt;
    qsizetype places = 0;
    // Counts the zeros of the scale, 3 for 1000. A scale that is not a power of ten is refused,
    // since shifting digits would not multiply by it.
    for (qint64 s = scale; s > 1; s /= 10) {
        if (s % 10 != 0) return std::nullopt;
        ++places;
    }
    // The first `places` digits join the integer, the rest stay after the separator.
    const qint64 head = digits->first(std::min(places, digits->size())).leftJustified(places, u'0').toLongLong();
    qint64 whole = 0;
    if (__builtin_mul_overflow(integer, scale, &whole) || __builtin_add_overflow(whole, head, &whole))
        return std::nullopt;
    const QString rest = digits->sliced(std::min(places, digits->size()));
    if (rest.isEmpty()) return QString::number(whole);
    return QString::number(whole) + profile_.numberWords.decimalSeparator + rest;
}

// Collects the longest run of number words from token i. Nothing is returned when no number starts
// there. A run with empty text means number words without a usable reading; the caller then copies
// them as spoken.
std::optional<MeasurementFormatter::NumberRun> MeasurementFormatter::numberRunAt(const QList<WordToken>& tokens,
                                                                                 int i) const
{
    QList<QList<NumberToken>> groups;
    int j = i;
    for (; j < tokens.size(); ++j) {
        const WordToken& t = tokens[j];
        if (j > i && t.separatorBreaks) break;
        // A word with punctuation attached never joins a run, not even as its last word, since the
        // measure has to follow the number directly.
        if (!t.lead.isEmpty() || !t.trail.isEmpty()) break;
        std::optional<QList<NumberToken>> parsed = parseLowerCore(t.lowerCore);
        if (!parsed) break;
        groups.append(std::move(*parsed));
    }
    const auto onlyJoiners = [](const QList<NumberToken>& group) {
        return std::all_of(group.cbegin(), group.cend(), [](const NumberToken& t) {
            return t.kind == NumberTokenKind::connector || t.kind == NumberTokenKind::decimalPoint;
        });
    };
    const auto onlyConnectors = [](const QList<NumberToken>& group) {
        return std::all_of(group.cbegin(), group.cend(),
                           [](const NumberToken& t) { return t.kind == NumberTokenKind::connector; });
    };
    // A conjunction is no number by itself: it does not start one ("et deux milligrammes").
    // A run that starts with a decimal word goes on: it has no integer part, so it is copied
    // as spoken, never written as a whole number ("virgule cinq" is not "5").
    if (!groups.isEmpty() && onlyConnectors(groups.first())) return std::nullopt;
    // Gives trailing joiners back to the text: in "deux et" the run ends before "et". j drops
    // along with each group, so it stays one past the last word kept. A decimal word standing
    // alone empties the list and yields no run.
    while (!groups.isEmpty() && onlyJoiners(groups.last())) {
        groups.removeLast();
        --j;
    }
    if (groups.isEmpty()) return std::nullopt;

    QList<NumberToken> flat;
    for (const auto& g : groups) flat += g;
    NumberRun run;
    run.end = j;
    // Remembers that the number is a lone word from oneWords, possibly just an article;
    // measureAfter accepts it before a unit but not before a frequency word.
    run.singleOneWord = groups.size() == 1 && containsWord(profile_.numberWords.oneWords, tokens[i].lowerCore);

    const auto isPoint = [](const NumberToken& t) { return t.kind == NumberTokenKind::decimalPoint; };
    const auto points = std::count_if(flat.cbegin(), flat.cend(), isPoint);
    // Two decimal words have no single reading, so the run is returned without text.
    if (points >= 2) return run;
    const auto firstPoint = std::find_if(flat.cbegin(), flat.cend(), isPoint);
    const QList<NumberToken> integerPart(flat.cbegin(), firstPoint);
    const std::optional<qint64> value = evaluate(integerPart);
    if (!value) return run;
    if (firstPoint == flat.cend()) {
        run.text = QString::number(*value);
    } else {
        const QList<NumberToken> fractionPart(firstPoint + 1, flat.cend());
        run.text = fraction(*value, fractionPart);
    }
    return run;
}

// Finds the unit form starting at token k; the end it returns is one past the last word. Inner
// words must be free of punctuation and on one line, while the last may carry trailing
// punctuation. The break before the first word is not tested here, so callers check it.
std::optional<MeasurementFormatter::UnitFormMatch> MeasurementFormatter::unitFormAt(const QList<WordToken>& tokens,
                                                                                    int k) const
{
    for (const UnitForm& form : unitForms_) {
        const int count = int(form.words.size());
        if (k + count > tokens.size()) continue;
        bool ok = true;
        for (int l = 0; l < count && ok; ++l) {
            const WordToken& t = tokens[k + l];
            ok = t.lead.isEmpty() && (t.trail.isEmpty() || l == count - 1) && (l == 0 || !t.separatorBreaks)
                && t.lowerCore == form.words[l];
        }
        if (ok) return UnitFormMatch{form.unit, k + count};
    }
    return std::nullopt;
}

// Turns the unit at token k into its symbol, with a denominator when one follows. No match leaves
// the number in words too, which is how unclear continuations are kept as spoken.
std::optional<MeasurementFormatter::MeasureMatch> MeasurementFormatter::unitMatchAt(const QList<WordToken>& tokens,
                                                                                    int k) const
{
    const std::optional<UnitFormMatch> first = unitFormAt(tokens, k);
    if (!first) return std::nullopt;
    const UnitEntry& unit = profile_.unitTable.units[first->unit];
    if (unit.role == UnitRole::denominator) return std::nullopt;
    if (continuesUnit(tokens, first->end)) return std::nullopt;

    const QStringList& halfWords = profile_.numberWords.halfWords;
    if (!halfWords.isEmpty()) {
        // Looks at up to two words after the unit for a half word, as in "deux milligrammes et
        // demi": writing "2 mg" there would strand the half behind the figure. lowerCore lacks
        // punctuation, so "demi," is recognised too.
        for (int h = first->end; h < first->end + 2 && h < tokens.size(); ++h) {
            const WordToken& t = tokens[h];
            if (t.separatorBreaks) break;
            if (containsWord(halfWords, t.lowerCore)) return std::nullopt;
            if (!t.lead.isEmpty() || !t.trail.isEmpty()) break;
        }
    }

    const QString space = unit.spaced ? QStringLiteral(" ") : QString();
    const WordToken& last = tokens[first->end - 1];
    // Punctuation attached to the unit's last word is carried over, so "milligrammes." becomes "
    // mg." for a spaced unit.
    MeasureMatch match{space + unit.symbol + last.trail.toString(), first->end, MeasureKind::unit};

    const int end = first->end;
    // Extends "mg" to "mg/kg" when a per word and a second unit follow on the same line. If a
    // condition fails, the plain unit match stands and the per word is copied later as ordinary
    // text.
    if (unit.takesDenominator && last.trail.isEmpty() && end + 1 < tokens.size()) {
        const WordToken& per = tokens[end];
        const WordToken& next = tokens[end + 1];
        if (!per.separatorBreaks && per.lead.isEmpty() && per.trail.isEmpty()
            && containsWord(profile_.unitTable.perWords, per.lowerCore) && !next.separatorBreaks
            && next.lead.isEmpty()) {
            const std::optional<UnitFormMatch> second = unitFormAt(tokens, end + 1);
            if (second && !continuesUnit(tokens, second->end)) {
                const UnitEntry& denominator = profile_.unitTable.units[second->unit];
                if (denominator.role != UnitRole::numerator) {
                    // Built anew rather than appended; the first unit has no trailing punctuation
                    // here, so only that of the denominator's last word is kept.
                    match.text = space + unit.symbol + u'/' + denominator.symbol
                        + tokens[second->end - 1].trail.toString();
                    match.end = second->end;
                }
            }
        }
    }
    return match;
}

// True when the word after a unit form, on the same line and not set off by punctuation,
// makes it another unit ("kilo calories", "mètres cubes").
bool MeasurementFormatter::continuesUnit(const QList<WordToken>& tokens, int end) const
{
    // Reads tokens[end - 1], so `end` must be at least 1; it is the end of a matched form, which
    // has at least one word.
    if (end >= tokens.size() || !tokens[end - 1].trail.isEmpty()) return false;
    const WordToken& next = tokens[end];
    return !next.separatorBreaks && next.lead.isEmpty() && continuingWords_.contains(next.lowerCore);
}

// Looks for what makes the run a measure, a unit first and then a frequency word. Without either
// the number stays in words.
std::optional<MeasurementFormatter::MeasureMatch> MeasurementFormatter::measureAfter(const QList<WordToken>& tokens,
                                                                                     int i, const NumberRun& run) const
{
    const NumberWords& n = profile_.numberWords;
    // The second end of a spoken range stays in words, like the first.
    if (i >= 2) {
        const QStringView joiner = tokens[i - 1].lowerCore;
        if (containsWord(n.rangeWords, joiner) || containsWord(n.pairWords, joiner)) {
            // In "deux à trois milligrammes", "trois" finds "à" before it and a number before
            // that, so it is not converted. Testing one word is enough, as a longer first number
            // also ends in a number word. A connector or decimal word there is not the end of a
            // number.
            const std::optional<QList<NumberToken>> before = parseLowerCore(tokens[i - 2].lowerCore);
            if (before && std::none_of(before->cbegin(), before->cend(), [](const NumberToken& t) {
                    return t.kind == NumberTokenKind::connector || t.kind == NumberTokenKind::decimalPoint;
                }))
                return std::nullopt;
        }
    }
    const int k = run.end;
    if (k >= tokens.size() || tokens[k].separatorBreaks || !tokens[k].lead.isEmpty()) return std::nullopt;
    if (auto unit = unitMatchAt(tokens, k)) return unit;
    // Placed after the unit test, so "one milligram" can be converted while "one" before a
    // frequency word stays as spoken.
    if (run.singleOneWord) return std::nullopt;
    const WordToken& t = tokens[k];
    if (containsWord(profile_.frequencyWords.words, t.lowerCore))
        return MeasureMatch{profile_.frequencyWords.joiner + t.core.toString() + t.trail.toString(), k + 1,
                            MeasureKind::frequency};
    return std::nullopt;
}

// Decides what happens at token i and how many tokens that uses up. A step has either replacement
// text or a null text with the spoken words to copy; the count is at least 1, so format always
// advances.
MeasurementFormatter::MeasureStep MeasurementFormatter::stepAt(const QList<WordToken>& tokens, int i) const
{
    const WordToken& token = tokens[i];
    const FrequencyWords& frequency = profile_.frequencyWords;
    if (frequency.glued && token.lead.isEmpty()) {
        const QStringView core = token.lowerCore;
        // Handles a number glued to a frequency word: with "mal" listed, "dreimal" leaves "drei"
        // and gives "3", the joiner and "mal". The size test demands a non-empty number part, so
        // "mal" alone is skipped.
        for (const QString& word : frequency.words) {
            if (word.size() >= core.size() || !core.endsWith(word)) continue;
            const std::optional<QList<NumberToken>> parsed = parseLowerCore(core.chopped(word.size()));
            if (!parsed) continue;
            const std::optional<qint64> value = evaluate(*parsed);
            if (!value) continue;
            return {QString::number(*value) + frequency.joiner + word + token.trail.toString(),
                    {},
                    1,
                    MeasureKind::frequency};
        }
    }

    const std::optional<NumberRun> run = numberRunAt(tokens, i);
    if (!run) return {QString(), token.text, 1, MeasureKind::none};
    if (run->text) {
        if (const std::optional<MeasureMatch> match = measureAfter(tokens, i, *run))
            return {*run->text + match->text, {}, match->end - i, match->kind};
    }
    // The words of the run and the whitespace between them, as spoken.
    const QStringView& lastWord = tokens[run->end - 1].text;
    // Spans from the first to the last word in the original text, including the whitespace
    // between. The run is consumed whole, so its tail cannot be read on the next step as a smaller
    // number.
    const QStringView spoken(token.text.data(), lastWord.data() + lastWord.size());
    return {QString(), spoken, run->end - i, MeasureKind::none};
}

// Replaces measures and keeps everything else, whitespace included, so a text without any comes
// out equal to the input. A profile without measurement support returns the text before it is
// split.
QString MeasurementFormatter::format(const QString& text) const
{
    if (!profile_.supportsMeasurements()) return text;
    const Words words = tokenize(text);
    const QList<WordToken>& tokens = words.tokens;
    if (tokens.isEmpty()) return text;

    QString out;
    out.reserve(text.size());
    std::optional<MeasureKind> previousKind;
    QString previousText;
    int i = 0;
    while (i < tokens.size()) {
        MeasureStep step = stepAt(tokens, i);
        const QStringView separator = tokens[i].separator;
        // Sets a comma between a dose and the frequency right after it, as in "5 mg, 3" plus the
        // frequency word. Punctuation at the end of the dose, a line feed or an ordinary word in
        // between prevents it; the last because previousKind is then none.
        const bool comma = previousKind == MeasureKind::unit && step.kind == MeasureKind::frequency
            && !separator.isEmpty() && !separator.contains(u'\n') && endsWithLetterDigitOrPercent(previousText);
        if (comma) out += u',';
        out += separator;
        // Tests for null, not empty: null is the mark stepAt uses for words to be copied.
        if (step.text.isNull()) {
            out += step.spoken;
        } else {
            out += step.text;
        }
        i += step.count;
        previousKind = step.kind;
        // Moved only after the text has been appended; a copied step leaves this null, which
        // cannot trigger the comma.
        previousText = std::move(step.text);
    }
    // Whitespace after the last token.
    const WordToken& last = tokens.last();
    const qsizetype tailStart = (last.text.data() - text.constData()) + last.text.size();
    out += QStringView(text).sliced(tailStart);
    return out;
}

// True when the word, stripped of outer punctuation and in either case, holds at least one real
// number token. Conjunctions and decimal words parse too, but do not count by themselves.
bool MeasurementFormatter::isNumberWord(QStringView word) const
{
    const QStringView rest = word.sliced(leadLength(word));
    const QStringView core = rest.first(rest.size() - trailLength(rest));
    const std::optional<QList<NumberToken>> parsed = parseCore(core);
    return parsed && std::any_of(parsed->cbegin(), parsed->cend(), [](const NumberToken& t) {
               return t.kind != NumberTokenKind::connector && t.kind != NumberTokenKind::decimalPoint;
           });
}

// Gives the position and length in `text` of each decimal word spoken between two numbers, in
// ascending order. "deux virgule cinq" gives (5, 7), which covers "virgule" alone.
QList<QPair<qsizetype, qsizetype>> MeasurementFormatter::spokenDecimalSpans(const QString& text) const
{
    QList<QPair<qsizetype, qsizetype>> spans;
    const QStringList& decimalWords = profile_.numberWords.decimalWords;
    if (decimalWords.isEmpty()) return spans;
    const Words words = tokenize(text);
    const QList<WordToken>& tokens = words.tokens;
    // Starts at 1 and stops before the last token, so both neighbours exist.
    for (int k = 1; k + 1 < tokens.size(); ++k) {
        const WordToken& point = tokens[k];
        const WordToken& before = tokens[k - 1];
        const WordToken& after = tokens[k + 1];
        if (!point.lead.isEmpty() || !point.trail.isEmpty() || !containsWord(decimalWords, point.lowerCore)) continue;
        // Only the sides facing the decimal word must be free of punctuation and line breaks; in
        // "(deux virgule cinq)." the outer marks do not matter.
        if (point.separatorBreaks || after.separatorBreaks || !before.trail.isEmpty() || !after.lead.isEmpty())
            continue;
        if (!isNumberWord(before.core) || !isNumberWord(after.core)) continue;
        spans.append({point.core.data() - text.constData(), point.core.size()});
    }
    return spans;
}

} // namespace parlavox::text
