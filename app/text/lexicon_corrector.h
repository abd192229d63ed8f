#pragma once

#include "app/text/lexicon_cache.h"
#include "app/core/lexicon_correction.h"
#include "app/text/vocabulary_transcript.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace parlavox::text {

class PhoneticEncoder;
class Stemmer;

// A word of a segment with the engine's confidence in it; offsets are in the segment's text.
struct ScoredWord {
    QString text;
    int start = 0;
    int end = 0; // exclusive
    double confidence = 0.0;

    bool operator==(const ScoredWord&) const = default;
};

// A run of words of one segment to be replaced by a lexicon term.
struct LexiconMatch {
    int start = 0;
    int end = 0;
    QString original;
    QString replacement;
    double confidence = 0.0;

    bool operator==(const LexiconMatch&) const = default;
};

struct LexiconCorrectionResult {
    TranscriptionResult result;
    QList<core::LexiconCorrection> corrections;
};

// Corrections apply only below this word confidence, to spans of at least this length, and
// at most to the larger of the minimum cap and a tenth of the scored words.
inline constexpr double kLexiconConfidenceThreshold = 0.6;
inline constexpr int kLexiconShortestSpan = 5;
inline constexpr int kLexiconMinimumCap = 3;

// The term in capitals for an all-capital span of two characters or more, with a capital
// first letter for a span starting with one, else unchanged.
QString keepCase(QStringView span, const QString& term);

// The words of a segment scored by the lowest probability of the tokens they overlap; none
// when the tokens do not spell the segment's text.
QList<ScoredWord> scoredWords(const TranscriptSegment& segment);

// Greedy, longest run first, left to right.
QList<LexiconMatch> findLexiconMatches(const QString& segmentText, const QList<ScoredWord>& words,
                                       const LexiconIndex& index, const PhoneticEncoder& encoder,
                                       const Stemmer& stemmer);

// The whole correction against a built index, in the calling thread.
LexiconCorrectionResult correctWithIndex(const TranscriptionResult& result, const LexiconIndex& index,
                                         const PhoneticEncoder& encoder, const Stemmer& stemmer);

// Replaces uncertain words by the medical term of the language's lexicon they sound like.
class LexiconCorrector {
public:
    explicit LexiconCorrector(std::shared_ptr<LexiconCache> cache);

    // The input unchanged, with no corrections, when the language has no encoder or lexicon,
    // nothing matches, or more words would change than the cap allows.
    QCoro::Task<LexiconCorrectionResult> correct(TranscriptionResult result, QString language);

    [[nodiscard]] LexiconCache& cache() const { return *cache_; }

private:
    std::shared_ptr<LexiconCache> cache_;
};

} // namespace parlavox::text
