#include "app/text/lexicon_corrector.h"

#include "app/text/lexicon_stemmer.h"
#include "app/text/phonetic_encoder.h"
#include "app/text/text_folding.h"

#include <QCoroFuture>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace parlavox::text {
namespace {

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

// What the window tests need of each word, computed once per segment.
struct WordFacts {
    bool common = false;
    std::optional<QString> key; // encoded on first use
};

class SegmentMatcher {
public:
    SegmentMatcher(const QString& text, const QList<ScoredWord>& words, const LexiconIndex& index,
                   const PhoneticEncoder& encoder, const Stemmer& stemmer)
        : m_text(text), m_words(words), m_index(index), m_encoder(encoder), m_stemmer(stemmer)
    {
        m_facts.resize(words.size());
        for (qsizetype i = 0; i < words.size(); ++i)
            m_facts[i].common = index.commonWords.contains(foldLower(words.at(i).text));
    }

    QList<LexiconMatch> run()
    {
        QList<LexiconMatch> matches;
        const int count = int(m_words.size());
        int i = 0;
        while (i < count) {
            int advance = 1;
            for (int n = std::min(m_index.maxWords, count - i); n >= 1; --n) {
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
    bool contiguous(int first, int n) const
    {
        for (int k = first; k + 1 < first + n; ++k) {
            const int gapStart = m_words.at(k).end;
            const int gapEnd = m_words.at(k + 1).start;
            if (gapEnd < gapStart || !onlySpaces(QStringView(m_text).mid(gapStart, gapEnd - gapStart)))
                return false;
        }
        return true;
    }

    const QString& keyOf(int word)
    {
        auto& key = m_facts[word].key;
        if (!key) key = m_encoder.encode(m_words.at(word).text);
        return *key;
    }

    std::optional<LexiconMatch> test(int first, int n)
    {
        const int start = m_words.at(first).start;
        const int end = m_words.at(first + n - 1).end;
        double confidence = 1.0;
        for (int k = first; k < first + n; ++k) confidence = std::min(confidence, m_words.at(k).confidence);
        if (!(confidence < kLexiconConfidenceThreshold)) return std::nullopt;
        if (end - start < kLexiconShortestSpan) return std::nullopt;
        const QStringView span = QStringView(m_text).mid(start, end - start);
        if (hasAsciiDigit(span)) return std::nullopt;
        const QString folded = foldLower(span.toString());
        if (m_index.terms.contains(folded)) return std::nullopt;
        for (int k = first; k < first + n; ++k) {
            if (m_facts.at(k).common) return std::nullopt;
        }
        if (start != 0 && isUpperLetter(span.front())) return std::nullopt;
        QString key;
        for (int k = first; k < first + n; ++k) key += keyOf(k);
        if (key.isEmpty()) return std::nullopt;
        const auto group = m_index.byKey.constFind(key);
        if (group == m_index.byKey.cend()) return std::nullopt;

        const int bound = std::max(2, int(folded.size() / 3));
        int bestDistance = bound + 1;
        const LexiconEntry* best = nullptr;
        bool tie = false;
        bool anyCandidate = false;
        for (const LexiconEntry& candidate : *group) {
            if (candidate.wordCount != n) continue;
            anyCandidate = true;
            if (candidate.folded == folded) return std::nullopt;
            if (sameStems(folded, candidate.folded, m_stemmer)) return std::nullopt;
            const int distance = boundedEditDistance(folded, candidate.folded, bound);
            if (distance > bound) continue;
            if (distance < bestDistance) {
                best = &candidate;
                bestDistance = distance;
                tie = false;
            } else if (distance == bestDistance) {
                tie = true;
            }
        }
        if (!anyCandidate || !best || tie) return std::nullopt;
        return LexiconMatch{start, end, span.toString(), keepCase(span, best->term), confidence};
    }

    const QString& m_text;
    const QList<ScoredWord>& m_words;
    const LexiconIndex& m_index;
    const PhoneticEncoder& m_encoder;
    const Stemmer& m_stemmer;
    std::vector<WordFacts> m_facts;
};

LexiconCorrectionResult unchanged(const TranscriptionResult& result)
{
    return LexiconCorrectionResult{result, {}};
}

} // namespace

QString keepCase(QStringView span, const QString& term)
{
    if (span.size() >= 2 && span == span.toString().toUpper()) return term.toUpper();
    if (!span.isEmpty() && isUpperLetter(span.front()) && !term.isEmpty())
        return term.left(1).toUpper() + term.mid(1);
    return term;
}

QList<ScoredWord> scoredWords(const TranscriptSegment& segment)
{
    static const QRegularExpression wordPattern(
        QStringLiteral("[\\p{L}\\p{N}](?:[\\p{L}\\p{N}\\-]*[\\p{L}\\p{N}])?"),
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
        if (joined.trimmed() != segment.text.trimmed()) return {};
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
        wordTotal += words.size();
    }
    if (matchCount == 0) return unchanged(result);
    const qsizetype cap = std::max<qsizetype>(kLexiconMinimumCap, qsizetype(double(wordTotal) * 0.1));
    if (matchCount > cap) return unchanged(result);

    LexiconCorrectionResult corrected;
    corrected.result.segments = result.segments;
    for (const auto& [position, matches] : found) {
        TranscriptSegment& segment = corrected.result.segments[position];
        for (auto it = matches.crbegin(); it != matches.crend(); ++it)
            segment.text.replace(it->start, it->end - it->start, it->replacement);
        for (const LexiconMatch& match : matches)
            corrected.corrections.append(core::LexiconCorrection{match.original, match.replacement, match.confidence});
    }
    corrected.result.text = joinSegmentTexts(corrected.result.segments);
    return corrected;
}

LexiconCorrector::LexiconCorrector(std::shared_ptr<LexiconCache> cache) : m_cache(std::move(cache)) {}

QCoro::Task<LexiconCorrectionResult> LexiconCorrector::correct(TranscriptionResult result, QString language)
{
    const PhoneticEncoder* encoder = phoneticEncoderFor(language);
    if (!encoder) co_return unchanged(result);
    QFuture<LexiconIndexPtr> pending = m_cache->indexFor(language);
    const LexiconIndexPtr index = co_await pending;
    if (!index || index->isEmpty()) co_return unchanged(result);
    co_return correctWithIndex(result, *index, *encoder, stemmerFor(language));
}

} // namespace parlavox::text
