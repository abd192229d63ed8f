/*
 * Replaces words the recogniser was unsure of by lexicon terms with the same phonetic key. In each
 * segment the tokens are joined and split into scored words, windows of neighbouring words are
 * tested against the index, and accepted windows become matches with offsets in the segment's
 * text. Text is changed only after all segments have been searched, because the cap on corrections
 * is judged over the whole transcript; above it, nothing is changed.
 */
#include "app/text/lexicon_corrector.h"

#include "app/text/lexicon_stemmer.h"
#include "app/text/phonetic_encoder.h"
#include "app/text/text_folding.h"

#include <QCoroFuture>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <vector>

namespace parlavox::text {
namespace {

// A character without case, such as a digit, equals its own lower form and does not count.
bool isUpperLetter(QChar c)
{
    return c.toLower() != c && c.toUpper() == c;
}

qsizetype leadingSpaces(QStringView text)
{
    qsizetype count = 0;
    while (count < text.size() && text.at(count).isSpace()) ++count;
    return count;
}

bool onlySpaces(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

bool hasAsciiDigit(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QStringList splitAtSpaces(const QString& text)
{
    // Unicode whitespace, as the index splits its terms (a no-break space included).
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return text.split(spaces, Qt::SkipEmptyParts);
}

// Compares word by word, so that an inflected form of a term can be told from a misheard one; a
// different number of words is never the same.
bool sameStems(const QString& folded, const QString& candidate, const Stemmer& stemmer)
{
    const QStringList a = splitAtSpaces(folded);
    const QStringList b = splitAtSpaces(candidate);
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (stemmer.stem(a.at(i)) != stemmer.stem(b.at(i))) return false;
    }
    return true;
}

// Finds the matches of one segment. What the window tests need of each word is computed once;
// the tests that look at single words then cost one comparison per window, so that only the
// few windows that pass them fold their text, look up terms and compute phonetic keys. Every
// test only refuses, so their order does not change which window matches.
class SegmentMatcher {
public:
    // Keeps references to all its arguments, which must outlive the matcher.
    SegmentMatcher(const QString& text, const QList<ScoredWord>& words, const LexiconIndex& index,
                   const PhoneticEncoder& encoder, const Stemmer& stemmer)
        : text_(text), words_(words), index_(index), encoder_(encoder), stemmer_(stemmer)
    {
        const qsizetype count = words.size();
        keys_.resize(count);
        nextUncertain_.resize(count + 1);
        nextCommon_.resize(count + 1);
        nextDigit_.resize(count + 1);
        nextBreak_.resize(count + 1);
        // The extra slot past the last word means "none from here on" and lets the loop read k + 1
        // for every word.
        nextUncertain_[count] = nextCommon_[count] = nextDigit_[count] = nextBreak_[count] = int(count);
        for (qsizetype k = count - 1; k >= 0; --k) {
            const ScoredWord& word = words.at(k);
            const int here = int(k);
            // Filled from the back: confidences 0.9, 0.4, 0.8 give 1, 1, 3, 3. A window of one
            // word from 0 then holds no uncertain word, since 1 >= 0 + 1, while a window of two
            // does.
            nextUncertain_[k] = word.confidence < kLexiconConfidenceThreshold ? here : nextUncertain_[k + 1];
            nextCommon_[k] = index.commonWords.contains(foldLower(word.text)) ? here : nextCommon_[k + 1];
            nextDigit_[k] = hasAsciiDigit(word.text) ? here : nextDigit_[k + 1];
            // Between each two words of a window the text may hold only whitespace.
            const bool breaks = k + 1 == count || words.at(k + 1).start < word.end
                || !onlySpaces(QStringView(text).mid(word.end, words.at(k + 1).start - word.end));
            // The last word counts as a break, which keeps windows inside the segment.
            nextBreak_[k] = breaks ? here : nextBreak_[k + 1];
        }
    }

    QList<LexiconMatch> run()
    {
        QList<LexiconMatch> matches;
        const int count = int(words_.size());
        int i = 0;
        while (i < count) {
            // A match skips its whole window, so matches never overlap and come in ascending
            // order, on which the replacement in correctWithIndex relies.
            int advance = 1;
            for (int n = std::min(index_.maxWords, count - i); n >= 1; --n) {
                if (!contiguous(i, n)) continue;
                if (auto match = test(i, n)) {
                    matches.append(*match);
                    advance = n;
                    break;
                }
            }
            i += advance;
        }
        return matches;
    }

private:
    // The window of n words from `first` holds no word of the kind `next` marks.
    static bool without(const std::vector<int>& next, int first, int n) { return next[first] >= first + n; }

    // A break after the window's last word lies outside it and is allowed, hence the n - 1.
    bool contiguous(int first, int n) const { return nextBreak_[first] >= first + n - 1; }

    const QString& keyOf(int word)
    {
        // The optional tells a word not yet encoded from one whose key is empty.
        auto& key = keys_[word];
        if (!key) key = encoder_.encode(words_.at(word).text);
        return *key;
    }

    std::optional<LexiconMatch> test(int first, int n)
    {
        // One uncertain word is enough to consider a window, but a single common word or digit
        // rules it out.
        if (without(nextUncertain_, first, n)) return std::nullopt;
        if (!without(nextCommon_, first, n) || !without(nextDigit_, first, n)) return std::nullopt;
        const int start = words_.at(first).start;
        const int end = words_.at(first + n - 1).end;
        if (end - start < kLexiconShortestSpan) return std::nullopt;
        // At the start of the segment a capital may only mark the sentence; anywhere else it rules
        // the window out.
        if (start != 0 && isUpperLetter(text_.at(start))) return std::nullopt;
        const QStringView span = QStringView(text_).mid(start, end - start);
        const QString folded = foldLower(span.toString());
        if (index_.terms.contains(folded)) return std::nullopt;
        QString key;
        // Joined without a separator, exactly as buildLexiconIndex joins the key of a term;
        // otherwise the lookup would miss terms of several words.
        for (int k = first; k < first + n; ++k) key += keyOf(k);
        if (key.isEmpty()) return std::nullopt;
        const auto group = index_.byKey.constFind(key);
        if (group == index_.byKey.cend()) return std::nullopt;

        // A third of the length, but at least 2: a span of 5 characters allows 2 edits, one of 12
        // allows 4.
        const int bound = std::max(2, int(folded.size() / 3));
        // Starts one above the bound, so the first candidate within it becomes the best.
        int bestDistance = bound + 1;
        const LexiconEntry* best = nullptr;
        bool tie = false;
        bool anyCandidate = false;
        for (const LexiconEntry& candidate : *group) {
            // Joined keys hide where words end, so terms with another number of words can share
            // the group.
            if (candidate.wordCount != n) continue;
            anyCandidate = true;
            if (candidate.folded == folded) return std::nullopt;
            // The text is already a form of a known term, so the whole window is refused, even if
            // another candidate is closer.
            if (sameStems(folded, candidate.folded, stemmer_)) return std::nullopt;
            const int distance = boundedEditDistance(folded, candidate.folded, bound);
            if (distance > bound) continue;
            if (distance < bestDistance) {
                best = &candidate;
                bestDistance = distance;
                tie = false;
            } else if (distance == bestDistance) {
                // Stands unless a closer candidate follows: distances 2, 2, 1 choose the last,
                // while 1, 1 choose none.
                tie = true;
            }
        }
        if (!anyCandidate || !best || tie) return std::nullopt;
        // The window is as certain as its least certain word.
        double confidence = 1.0;
        for (int k = first; k < first + n; ++k) confidence = std::min(confidence, words_.at(k).confidence);
        return LexiconMatch{start, end, span.toString(), keepCase(span, best->term), confidence};
    }

    const QString& text_;
    const QList<ScoredWord>& words_;
    const LexiconIndex& index_;
    const PhoneticEncoder& encoder_;
    const Stemmer& stemmer_;
    std::vector<std::optional<QString>> keys_; // phonetic keys, encoded on first use
    // For each word, the index of the first word from it on that is uncertain, common, holds a
    // digit, or is not followed by whitespace alone (the word count when there is none).
    std::vector<int> nextUncertain_;
    std::vector<int> nextCommon_;
    std::vector<int> nextDigit_;
    std::vector<int> nextBreak_;
};

LexiconCorrectionResult unchanged(const TranscriptionResult& result)
{
    return LexiconCorrectionResult{result, {}};
}

} // namespace

QString keepCase(QStringView span, const QString& term)
{
    // A single capital is not taken as all capitals, or a span "A" would put the whole term in
    // capitals.
    if (span.size() >= 2 && span == span.toString().toUpper()) return term.toUpper();
    if (!span.isEmpty() && isUpperLetter(span.front()) && !term.isEmpty()) return term.left(1).toUpper() + term.mid(1);
    return term;
}

QList<ScoredWord> scoredWords(const TranscriptSegment& segment)
{
    // A hyphen belongs to a word only between letters or digits, so "x-ray" is one word and a
    // trailing dash is left out.
    static const QRegularExpression wordPattern(QStringLiteral("[\\p{L}\\p{N}](?:[\\p{L}\\p{N}\\-]*[\\p{L}\\p{N}])?"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    if (segment.tokens.isEmpty()) return {};

    QString joined;
    QList<std::pair<int, int>> ranges;
    ranges.reserve(segment.tokens.size());
    for (const TranscriptToken& token : segment.tokens) {
        const int from = int(joined.size());
        joined += token.text;
        ranges.append({from, int(joined.size())});
    }

    int shift = 0;
    if (joined != segment.text) {
        // Only white space at the ends may differ; any other difference would put the words at
        // wrong offsets.
        if (joined.trimmed() != segment.text.trimmed()) return {};
        // Moves offsets from the joined tokens to the segment's text: with " dose" joined and
        // "dose" in the segment, the shift is -1 and the word found at 1 starts at 0.
        shift = int(leadingSpaces(segment.text) - leadingSpaces(joined));
    }

    QList<ScoredWord> words;
    qsizetype firstToken = 0;
    auto found = wordPattern.globalMatch(joined);
    while (found.hasNext()) {
        const auto match = found.next();
        const int s = int(match.capturedStart());
        const int e = int(match.capturedEnd());
        // Tokens ending at or before s can overlap no later word either.
        while (firstToken < ranges.size() && ranges.at(firstToken).second <= s) ++firstToken;
        std::optional<double> confidence;
        // firstToken stays put here because one token can reach into the next word. A word made of
        // tokens with probabilities 0.9 and 0.5 scores 0.5.
        for (qsizetype k = firstToken; k < ranges.size() && ranges.at(k).first < e; ++k) {
            if (s < ranges.at(k).second) {
                const double probability = segment.tokens.at(k).probability;
                confidence = confidence ? std::min(*confidence, probability) : probability;
            }
        }
        if (!confidence) continue;
        words.append(ScoredWord{match.captured(), shift + s, shift + e, *confidence});
    }
    return words;
}

QList<LexiconMatch> findLexiconMatches(const QString& segmentText, const QList<ScoredWord>& words,
                                       const LexiconIndex& index, const PhoneticEncoder& encoder,
                                       const Stemmer& stemmer)
{
    if (words.isEmpty() || index.maxWords <= 0) return {};
    return SegmentMatcher(segmentText, words, index, encoder, stemmer).run();
}

LexiconCorrectionResult correctWithIndex(const TranscriptionResult& result, const LexiconIndex& index,
                                         const PhoneticEncoder& encoder, const Stemmer& stemmer)
{
    if (index.isEmpty()) return unchanged(result);
    QList<std::pair<qsizetype, QList<LexiconMatch>>> found;
    qsizetype matchCount = 0;
    qsizetype wordTotal = 0;
    for (qsizetype i = 0; i < result.segments.size(); ++i) {
        const TranscriptSegment& segment = result.segments.at(i);
        const QList<ScoredWord> words = scoredWords(segment);
        if (words.isEmpty()) continue;
        QList<LexiconMatch> matches = findLexiconMatches(segment.text, words, index, encoder, stemmer);
        if (!matches.isEmpty()) {
            matchCount += matches.size();
            found.append({i, std::move(matches)});
        }
        // Counts the scored words of segments without matches too, since the cap is a share of the
        // whole transcript.
        wordTotal += words.size();
    }
    if (matchCount == 0) return unchanged(result);
    // With 20 words the cap is 3, with 57 it is 5. A match of several words counts once.
    const qsizetype cap = std::max<qsizetype>(kLexiconMinimumCap, qsizetype(double(wordTotal) * 0.1));
    if (matchCount > cap) return unchanged(result);

    LexiconCorrectionResult corrected;
    corrected.result.segments = result.segments;
    for (const auto& [position, matches] : found) {
        TranscriptSegment& segment = corrected.result.segments[position];
        // From back to front, since a replacement of another length would shift the offsets of the
        // matches after it.
        for (auto it = matches.crbegin(); it != matches.crend(); ++it)
            segment.text.replace(it->start, it->end - it->start, it->replacement);
        for (const LexiconMatch& match : matches)
            corrected.corrections.append(core::LexiconCorrection{match.original, match.replacement, match.confidence});
    }
    // The full text is rebuilt from the segments, so the two agree after the replacements.
    corrected.result.text = joinSegmentTexts(corrected.result.segments);
    return corrected;
}

LexiconCorrector::LexiconCorrector(std::shared_ptr<LexiconCache> cache) : cache_(std::move(cache)) {}

// Takes its arguments by value so that they live in the coroutine while it waits for the index.
QCoro::Task<LexiconCorrectionResult> LexiconCorrector::correct(TranscriptionResult result, QString language)
{
    const PhoneticEncoder* encoder = phoneticEncoderFor(language);
    // Leaving here avoids starting a build for a language that cannot be matched.
    if (!encoder) co_return unchanged(result);
    QFuture<LexiconIndexPtr> pending = cache_->indexFor(language);
    const LexiconIndexPtr index = co_await pending;
    if (!index || index->isEmpty()) co_return unchanged(result);
    co_return correctWithIndex(result, *index, *encoder, stemmerFor(language));
}

} // namespace parlavox::text
