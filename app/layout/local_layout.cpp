/*
 * Splits a text into sentences, decides for each one whether it continues the paragraph, opens a
 * new one or becomes a bullet list, and joins the sentences again under those decisions.
 * segmentForLayout either ends early with a finished outcome or hands on a document of sentences.
 * decideLocally proposes decisions from cue phrases and list shape, normaliseDecisions completes
 * and adjusts them, and renderLayout writes the result. Decisions and sentences are matched by
 * index, so both lists must keep the same order. buildVerifiedOutcome also compares the result
 * with its source and logs a mismatch.
 */
#include "local_layout.h"

#include "layout_text.h"

#include "app/core/app_logger.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <functional>

namespace parlavox::layout {

using detail::foldLower;
using detail::isDigit;
using detail::isLowerLetter;
using detail::isWs;
using detail::trimmedWs;

namespace {

// Compared with foldLower output, so a new entry must be written in folded form and without its
// full stop.
constexpr std::array<QStringView, 19> kAbbreviations = {u"dr",  u"pr",   u"m",   u"st",  u"ste", u"av",  u"bd",
                                                        u"cf",  u"ex",   u"p",   u"env", u"etc", u"fig", u"art",
                                                        u"vol", u"chap", u"tel", u"obs", u"ref"};

// Also compared with foldLower output, so entries stay in folded form. A longer entry than the
// present ones needs a larger kLongestCue, or startsWithCue cuts the sentence too short to match
// it.
constexpr std::array<QStringView, 20> kCuePhrases = {u"antecedents",      u"histoire de la maladie",
                                                     u"a l'examen",       u"examen clinique",
                                                     u"a l'inspection",   u"a la palpation",
                                                     u"biologie",         u"imagerie",
                                                     u"radiographie",     u"au total",
                                                     u"en conclusion",    u"conclusion",
                                                     u"conduite a tenir", u"traitement",
                                                     u"pour rappel",      u"je prevois",
                                                     u"je revois",        u"je propose",
                                                     u"rendez-vous",      u"motif de consultation"};

constexpr std::array<QStringView, 3> kListJoiners = {u"et", u"ou", u"puis"};

constexpr int kLongestCue = 22; // "histoire de la maladie"
constexpr int kMaxSentencesPerParagraph = 5;
constexpr double kMaxMeanWordsPerSentence = 45.0;

const QRegularExpression& blankLineSeparator()
{
    // The tail also takes in further blank lines and the indent of the next line, so several empty
    // lines in a row make one separator.
    static const QRegularExpression re(QStringLiteral("\n[ \t]*\n[ \t\n]*"));
    return re;
}

const QRegularExpression& bulletLinePattern()
{
    // Without the multiline option ^ matches only at the start of the text; the \n alternative
    // finds the later lines.
    static const QRegularExpression re(QStringLiteral("(?:^|\n)[ \t]*- "));
    return re;
}

// Half-open range [start, end) of positions in the whole text, so a Block can index the text
// directly.
struct Block {
    int start;
    int end;
};

using BoundaryFinder = std::function<void(const QString&, Block, std::vector<int>&)>;

std::vector<Block> textBlocks(const QString& text)
{
    std::vector<Block> blocks;
    auto add = [&](int start, int end) {
        // Whitespace before the first or after the last separator must not become a block, as
        // blocks are numbered for their sentences.
        if (!trimmedWs(QStringView(text).mid(start, end - start)).isEmpty()) blocks.push_back({start, end});
    };
    int position = 0;
    auto it = blankLineSeparator().globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        add(position, static_cast<int>(match.capturedStart()));
        position = static_cast<int>(match.capturedEnd());
    }
    add(position, static_cast<int>(text.size()));
    return blocks;
}

bool isAbbreviation(QStringView word)
{
    if (word.isEmpty()) return false;
    const QString folded = foldLower(word);
    // A single letter counts as an initial, so "J. Martin" stays in one sentence.
    if (folded.size() == 1 && folded[0].isLetter()) return true;
    return std::find(kAbbreviations.begin(), kAbbreviations.end(), QStringView(folded)) != kAbbreviations.end();
}

// Whether the run of ".", "!", "?" over [runStart, runEnd) ends a sentence.
bool endsSentence(const QString& text, Block block, int runStart, int runEnd)
{
    // A run at the block's end needs no cut, because splitIntoSentences adds that end itself.
    // Without whitespace after it the mark is inside a token, as in "3.5".
    if (runEnd >= block.end || !isWs(text[runEnd])) return false;
    int next = runEnd;
    while (next < block.end && isWs(text[next])) ++next;
    if (next >= block.end) return false;
    const QChar nextChar = text[next];
    // A digit on both sides, as in "12. 5", is read as one number or numbering and not as two
    // sentences.
    if (runStart > block.start && isDigit(text[runStart - 1]) && isDigit(nextChar)) return false;
    if (isLowerLetter(nextChar)) return false;
    // The walk back also stops at a full stop, so in "p.ex. Repos" the word tested is "ex", which
    // is in the list. A mark standing alone gives an empty word, which is no abbreviation, so it
    // does end a sentence.
    int wordStart = runStart;
    while (wordStart > block.start && !isWs(text[wordStart - 1]) && text[wordStart - 1] != u'.') --wordStart;
    return !isAbbreviation(QStringView(text).mid(wordStart, runStart - wordStart));
}

bool isTerminal(QChar c)
{
    return c == u'.' || c == u'!' || c == u'?';
}

void sentenceBoundaries(const QString& text, Block block, std::vector<int>& cuts)
{
    int i = block.start;
    while (i < block.end) {
        const QChar c = text[i];
        if (c == u'\n') {
            cuts.push_back(i);
            ++i;
        } else if (isTerminal(c)) {
            // The whole run is taken at once, so "?!" or "..." gives at most one cut, placed after
            // its last mark.
            int runEnd = i + 1;
            while (runEnd < block.end && isTerminal(text[runEnd])) ++runEnd;
            if (endsSentence(text, block, i, runEnd)) cuts.push_back(runEnd);
            i = runEnd;
        } else {
            ++i;
        }
    }
}

// foldLower of text[position, position + cue length) equals the cue.
bool foldedMatchAt(const QString& text, int position, QStringView cue)
{
    if (position + cue.size() > text.size()) return false;
    return foldLower(QStringView(text).mid(position, cue.size())) == cue;
}

bool cueStartsAt(const QString& text, Block block, int position)
{
    // A cue at the block's start needs no cut, and one inside a word is no cue. The first test
    // also keeps text[position - 1] within the block.
    if (position <= block.start || !isWs(text[position - 1])) return false;
    for (QStringView cue : kCuePhrases) {
        const int after = position + static_cast<int>(cue.size());
        if (after > block.end) continue;
        // Cheap first-letter test before folding.
        const QChar first = text[position];
        // Only an ASCII letter can be ruled out here; a non-ASCII one may still match once folded,
        // so it goes on to the full comparison.
        if (first.isLetter() && first.unicode() < 128 && first.toLower() != cue[0]) continue;
        if (!foldedMatchAt(text, position, cue)) continue;
        // The cue must end as a whole word: "traitement" does not match inside "traitements". On a
        // failure the loop goes on, since another cue may still fit.
        if (after == block.end || isWs(text[after]) || text[after] == u',') return true;
    }
    return false;
}

void fineBoundaries(const QString& text, Block block, std::vector<int>& cuts)
{
    sentenceBoundaries(text, block, cuts);
    for (int i = block.start; i < block.end; ++i) {
        const QChar c = text[i];
        if (c == u',' || c == u';') {
            // Guards the reads of both neighbours. A mark between two digits, as in "12,5", stays
            // inside its number.
            const bool inside = i > block.start && i + 1 < block.end;
            if (inside && isDigit(text[i - 1]) && isDigit(text[i + 1])) continue;
            // The cut falls after the mark, so it stays with the left piece, whereas a cue is cut
            // before its first letter and opens the next piece.
            cuts.push_back(i + 1);
        } else if (cueStartsAt(text, block, i)) {
            cuts.push_back(i);
        }
    }
}

std::vector<LayoutSentence> splitIntoSentences(const QString& text, const BoundaryFinder& finder)
{
    std::vector<LayoutSentence> sentences;
    const auto blocks = textBlocks(text);
    std::vector<int> cuts;
    for (int b = 0; b < static_cast<int>(blocks.size()); ++b) {
        const Block block = blocks[b];
        cuts.clear();
        finder(text, block, cuts);
        // fineBoundaries adds the sentence cuts first and the others in a second pass, so the list
        // may be out of order and hold the same cut twice. The pairs formed below need strictly
        // rising positions.
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        std::erase_if(cuts, [&](int cut) { return cut <= block.start || cut >= block.end; });
        // With both block ends added, each neighbouring pair of cuts bounds one piece, and a block
        // without cuts gives a single piece.
        cuts.insert(cuts.begin(), block.start);
        cuts.push_back(block.end);
        bool first = true;
        for (size_t k = 0; k + 1 < cuts.size(); ++k) {
            int start = cuts[k];
            int end = cuts[k + 1];
            while (start < end && isWs(text[start])) ++start;
            while (end > start && isWs(text[end - 1])) --end;
            // Neighbouring cuts can enclose only whitespace. In ", traitement" with the comma at
            // 10, the cuts are 11 and 12 and the piece between them is one space. The first flag
            // stays set until a real sentence is stored.
            if (start == end) continue;
            sentences.push_back({start, end, text.mid(start, end - start), b, first});
            first = false;
        }
    }
    return sentences;
}

double meanWordsPerSentence(const std::vector<LayoutSentence>& sentences)
{
    if (sentences.empty()) return 0;
    int words = 0;
    for (const auto& s : sentences) words += detail::wordCount(s.text);
    return static_cast<double>(words) / static_cast<double>(sentences.size());
}

QStringList splitListItems(QStringView text)
{
    QStringList items;
    auto add = [&](QStringView piece) {
        const QStringView item = trimmedWs(piece);
        if (!item.isEmpty()) items << item.toString();
    };
    qsizetype pieceStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u',') continue;
        const bool edge = i == 0 || i == text.size() - 1;
        // A decimal comma does not separate items: "2,5 mg, repos" gives "2,5 mg" and "repos".
        if (!edge && isDigit(text[i - 1]) && isDigit(text[i + 1])) continue;
        add(text.mid(pieceStart, i - pieceStart));
        pieceStart = i + 1;
    }
    add(text.mid(pieceStart));
    return items;
}

QString stripJoiner(const QString& item)
{
    // Five characters hold the longest joiner, "puis", and the space that must follow it; a longer
    // joiner needs a longer prefix here.
    const QString folded = foldLower(QStringView(item).left(5));
    for (QStringView joiner : kListJoiners) {
        if (folded.startsWith(joiner) && folded.size() > joiner.size() && folded[joiner.size()] == u' ')
            return trimmedWs(QStringView(item).mid(joiner.size() + 1)).toString();
    }
    return item;
}

// Looks for a sentence that opens with a cue at the target, then one and two places away, the
// earlier one first at equal distance. Without a cue it gives the target moved into [lowest,
// highest], and nothing when that range is empty.
std::optional<int> pickBreak(const LayoutDocument& document, int target, int lowest, int highest)
{
    if (highest < lowest) return std::nullopt;
    const int clamped = std::clamp(target, lowest, highest);
    const int count = static_cast<int>(document.sentences.size());
    for (int k = 0; k <= 2; ++k) {
        for (int candidate : {clamped - k, clamped + k}) {
            if (candidate < lowest || candidate > highest || candidate < 0 || candidate >= count) continue;
            if (startsWithCue(document.sentences[candidate].text)) return candidate;
        }
    }
    return clamped;
}

// Lets a paragraph of one sentence, other than the first, take in the next plain paragraph unless
// that one starts a block of the source. With breaks at 0, 1 and 2 and sentence 3 continuing, the
// break at 2 is removed, leaving paragraphs {0} and {1, 2, 3}.
void mergeSingleSentenceParagraphs(Decisions& decisions, const LayoutDocument& document)
{
    const int count = static_cast<int>(decisions.size());
    int a = 0;
    for (int j = 1; j <= count; ++j) {
        const bool boundary = j == count || decisions[j] != ParagraphDecision::continues;
        if (!boundary) continue;
        if (j - a == 1 && a >= 1 && j < count && decisions[j] == ParagraphDecision::breaks
            && !document.sentences[j].startsBlock) {
            // The start a is left where it is, so the grown paragraph is measured from its first
            // sentence at the next boundary and takes in no more.
            decisions[j] = ParagraphDecision::continues;
        } else {
            a = j;
        }
    }
}

void splitLongParagraphs(Decisions& decisions, const LayoutDocument& document)
{
    const int count = static_cast<int>(decisions.size());
    std::vector<int> starts{0};
    for (int j = 1; j < count; ++j)
        if (decisions[j] != ParagraphDecision::continues) starts.push_back(j);
    starts.push_back(count);
    for (size_t k = 0; k + 1 < starts.size(); ++k) {
        int a = starts[k];
        const int d = starts[k + 1];
        if (d - a <= kMaxSentencesPerParagraph) continue;
        // Both divisions round up to get even parts: 12 sentences give 3 parts of 4, and 6 give 2
        // parts of 3, where cutting at the maximum would leave 5 and 1.
        const int parts = (d - a + kMaxSentencesPerParagraph - 1) / kMaxSentencesPerParagraph;
        const int size = (d - a + parts - 1) / parts;
        while (d - a > kMaxSentencesPerParagraph) {
            // The range keeps at least two sentences on each side of the break. As more than five
            // remain here, it is not empty, and each pass moves a forward.
            const auto chosen = pickBreak(document, a + size, a + 2, d - 2);
            if (!chosen || *chosen <= a) break;
            decisions[*chosen] = ParagraphDecision::breaks;
            a = *chosen;
        }
    }
}

int countOf(QStringView text, QChar c)
{
    return static_cast<int>(text.count(c));
}

// Reduces a text to its folded letters and digits, so changes of spacing, case or punctuation do
// not count as changed words.
QString layoutKey(const QString& text)
{
    const QString folded = foldLower(text);
    QString key;
    key.reserve(folded.size());
    for (QChar c : folded)
        if (c.isLetterOrNumber()) key += c;
    return key;
}

} // namespace

std::vector<LayoutSentence> segmentText(const QString& text)
{
    auto sentences = splitIntoSentences(text, sentenceBoundaries);
    // Three sentences is also the least that segmentForLayout accepts, so a sparsely punctuated
    // text gets a second try at commas and cues. The finer split is used only if it yields more
    // pieces.
    if (sentences.size() < 3 || meanWordsPerSentence(sentences) > kMaxMeanWordsPerSentence) {
        auto finer = splitIntoSentences(text, fineBoundaries);
        if (finer.size() > sentences.size()) return finer;
    }
    return sentences;
}

// A FormattingOutcome in the result means there is nothing to lay out and the caller returns it as
// it is; only a LayoutDocument goes on to the decisions.
std::variant<FormattingOutcome, LayoutDocument> segmentForLayout(const QString& text)
{
    if (trimmedWs(text).isEmpty())
        return FormattingOutcome{QString(), FormattingOutcomeKind::failed, 0, QStringLiteral("empty report")};
    auto sentences = segmentText(text);
    if (sentences.size() < 3) {
        return FormattingOutcome{
            text, FormattingOutcomeKind::noBoundaries, 1,
            QStringLiteral("only %1 segment(s) in %2 characters").arg(sentences.size()).arg(text.size())};
    }
    return LayoutDocument{text, std::move(sentences)};
}

FormattingOutcome layOutLocally(const QString& text, bool allowBullets)
{
    auto segmented = segmentForLayout(text);
    if (auto* guard = std::get_if<FormattingOutcome>(&segmented)) return *guard;
    const auto& document = std::get<LayoutDocument>(segmented);
    return buildOutcome(document, decideLocally(document, allowBullets), FormattingOutcomeKind::local, std::nullopt);
}

bool startsWithCue(const QString& sentence)
{
    // One character beyond the longest cue is kept so that the follower of that cue can still be
    // checked.
    const QString folded = foldLower(QStringView(sentence).left(kLongestCue + 1));
    for (QStringView cue : kCuePhrases) {
        if (!folded.startsWith(cue)) continue;
        // A prefix longer than every cue folds longer than every cue: ending here means the
        // sentence ends with the cue.
        if (folded.size() == cue.size()) return true;
        const QChar follower = folded[cue.size()];
        if (follower == u' ' || follower == u',' || follower == u':') return true;
    }
    return false;
}

// Accepts a sentence as a list only with at least three comma-separated items of two words or
// more. "Soins : repos strict, glace locale, et marche douce" gives the intro "Soins :" and three
// items, the last being "marche douce".
std::optional<BulletBlock> makeBulletBlock(const QString& text)
{
    const QStringView trimmed = trimmedWs(text);
    if (trimmed.isEmpty()) return std::nullopt;
    BulletBlock block;
    QStringView body = trimmed;
    const qsizetype colon = trimmed.indexOf(u':');
    if (colon >= 0) {
        block.intro = trimmedWs(trimmed.left(colon + 1)).toString();
        body = trimmedWs(trimmed.mid(colon + 1));
    }
    const QStringList items = splitListItems(body);
    if (items.size() < 3) return std::nullopt;
    for (const QString& item : items) {
        QString stripped = stripJoiner(item);
        // Words are counted after the joiner is removed, so "et repos" counts as one word and
        // rejects the whole list.
        if (detail::wordCount(stripped) < 2) return std::nullopt;
        block.items << std::move(stripped);
    }
    return block;
}

QString renderBulletBlock(const BulletBlock& block)
{
    QString out;
    if (block.intro) out += *block.intro + u'\n';
    for (qsizetype i = 0; i < block.items.size(); ++i) {
        if (i > 0) out += u'\n';
        out += QStringLiteral("- ") + block.items[i];
    }
    return out;
}

Decisions decideLocally(const LayoutDocument& document, bool allowBullets)
{
    PartialDecisions decisions;
    decisions.reserve(document.sentences.size());
    for (const auto& sentence : document.sentences) {
        ParagraphDecision decision = ParagraphDecision::continues;
        if (startsWithCue(sentence.text)) decision = ParagraphDecision::breaks;
        // Tested after the cue, so a sentence that both opens with a cue and forms a list becomes
        // bullets.
        if (allowBullets && makeBulletBlock(sentence.text)) decision = ParagraphDecision::bullets;
        decisions.push_back(decision);
    }
    return normaliseDecisions(decisions, static_cast<int>(document.sentences.size()), document);
}

Decisions normaliseDecisions(const PartialDecisions& given, int count, const LayoutDocument& document)
{
    Decisions decisions(std::max(count, 0), ParagraphDecision::continues);
    if (count <= 0) return decisions;
    const int known = std::min(count, static_cast<int>(document.sentences.size()));
    for (int i = 0; i < count; ++i) {
        // A missing or empty entry leaves the sentence continuing its paragraph, so a partial list
        // of decisions is accepted.
        if (i < static_cast<int>(given.size()) && given[i]) decisions[i] = *given[i];
    }
    for (int i = 0; i < known; ++i) {
        const auto& sentence = document.sentences[i];
        if (sentence.startsBlock && decisions[i] == ParagraphDecision::continues)
            decisions[i] = ParagraphDecision::breaks;
        if (decisions[i] == ParagraphDecision::bullets && !makeBulletBlock(sentence.text))
            decisions[i] = ParagraphDecision::continues;
    }
    // The text has to open a paragraph, whatever was given; this also replaces bullets on the
    // first sentence.
    decisions[0] = ParagraphDecision::breaks;
    // The merge indexes the sentences by decision, so it needs a sentence for each one. Merging
    // comes first because it can make a paragraph too long, which the split then divides.
    if (known == count) {
        mergeSingleSentenceParagraphs(decisions, document);
        splitLongParagraphs(decisions, document);
    }
    return decisions;
}

QString renderLayout(const LayoutDocument& document, const Decisions& decisions)
{
    if (document.sentences.empty()) return document.text;
    QString out;
    out.reserve(document.text.size() + document.text.size() / 8);
    for (size_t i = 0; i < document.sentences.size(); ++i) {
        const ParagraphDecision decision = i < decisions.size() ? decisions[i] : ParagraphDecision::continues;
        // Line breaks between sentences of one paragraph become a single space here, as the stored
        // sentences are trimmed.
        if (i > 0) out += decision == ParagraphDecision::continues ? QStringLiteral(" ") : QStringLiteral("\n\n");
        const QString& text = document.sentences[i].text;
        if (decision == ParagraphDecision::bullets) {
            if (const auto block = makeBulletBlock(text)) {
                out += renderBulletBlock(*block);
                continue;
            }
        }
        out += text;
    }
    return out;
}

FormattingOutcome buildOutcome(const LayoutDocument& document, const Decisions& decisions, FormattingOutcomeKind kind,
                               std::optional<QString> reason)
{
    // Each decision other than continues opens one paragraph, so a bullet list with its intro
    // counts once.
    const auto paragraphs = std::count_if(decisions.begin(), decisions.end(),
                                          [](ParagraphDecision d) { return d != ParagraphDecision::continues; });
    return {renderLayout(document, decisions), kind, static_cast<int>(paragraphs), std::move(reason)};
}

FormattingOutcome buildVerifiedOutcome(const LayoutDocument& document, const Decisions& decisions,
                                       FormattingOutcomeKind kind, std::optional<QString> reason)
{
    FormattingOutcome outcome = buildOutcome(document, decisions, kind, std::move(reason));
    const bool hasBullets = std::find(decisions.begin(), decisions.end(), ParagraphDecision::bullets)
        != decisions.end();
    // A mismatch is only logged, with the kind and the sizes but not the text itself; the caller
    // gets the same outcome either way.
    if (!verifyLayoutKeepsText(document.text, outcome.text, hasBullets)) {
        core::AppLogger::instance().error(
            QStringLiteral("The %1 layout does not keep the words and punctuation of its source "
                           "(%2 characters in, %3 out); it is kept as it is.")
                .arg(kindName(kind))
                .arg(document.text.size())
                .arg(outcome.text.size()));
    }
    return outcome;
}

// Without bullets the words may differ slightly and no punctuation mark may become rarer. Bullets
// drop commas and joiners, so that case allows losses but no added or reordered letters.
bool verifyLayoutKeepsText(const QString& source, const QString& laidOut, bool hasBullets)
{
    if (trimmedWs(laidOut).isEmpty()) return false;
    const QString sourceKey = layoutKey(source);
    const QString laidOutKey = layoutKey(laidOut);
    if (!hasBullets) {
        // One edit per hundred characters, and at least two: a key of 1000 allows 10, one of 150
        // allows 2.
        const int bound = std::max(2, static_cast<int>(sourceKey.size() / 100));
        if (detail::boundedEditDistance(sourceKey, laidOutKey, bound) > bound) return false;
        for (QChar mark : {u'.', u',', u':', u';', u'?', u'!'}) {
            if (countOf(laidOut, mark) < countOf(source, mark)) return false;
        }
        return true;
    }
    // Walks the source once and advances in the result on each match. Reaching the end of the
    // result's key proves that it is the source's key with some characters left out.
    qsizetype k = 0;
    for (qsizetype i = 0; i < sourceKey.size() && k < laidOutKey.size(); ++i) {
        if (sourceKey[i] == laidOutKey[k]) ++k;
    }
    if (k < laidOutKey.size()) return false;
    // Limits what may be left out: a source key of 200 characters needs at least 190 in the
    // result.
    if (laidOutKey.size() < 0.95 * sourceKey.size()) return false;
    const auto terminals = [](const QString& text) {
        return countOf(text, u'.') + countOf(text, u'?') + countOf(text, u'!');
    };
    int bulletLines = 0;
    auto it = bulletLinePattern().globalMatch(laidOut);
    while (it.hasNext()) {
        it.next();
        ++bulletLines;
    }
    // Each bullet line may account for one lost sentence mark; commas are not compared, since they
    // separated the items.
    return terminals(laidOut) >= terminals(source) - bulletLines;
}

} // namespace parlavox::layout
