#pragma once

#include "formatting_outcome.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

// Layout of a dictated report into paragraphs and bulleted lists by French cue phrases, without
// any model. The same pieces clean up, render and check the decisions of the language model.
namespace parlavox::layout {

struct LayoutSentence {
    int start = 0; // offset of the first character in the input (UTF-16 code units)
    int end = 0;   // offset after the last character
    QString text;  // never empty, never starts or ends with whitespace
    int block = 0; // index of its blank-line block among the non-empty blocks
    bool startsBlock = false;
};

struct LayoutDocument {
    QString text; // the input, untouched
    std::vector<LayoutSentence> sentences;
};

struct BulletBlock {
    std::optional<QString> intro; // up to and including the first ":"
    QStringList items;            // three or more
};

using Decisions = std::vector<ParagraphDecision>;
using PartialDecisions = std::vector<std::optional<ParagraphDecision>>;

FormattingOutcome layOutLocally(const QString& text, bool allowBullets);

// The guard outcome (failed, noBoundaries) or a document with at least three sentences.
std::variant<FormattingOutcome, LayoutDocument> segmentForLayout(const QString& text);

// Sentences of a text, by the primary boundaries or, for few or long sentences, the finer ones.
std::vector<LayoutSentence> segmentText(const QString& text);

Decisions decideLocally(const LayoutDocument& document, bool allowBullets);
Decisions normaliseDecisions(const PartialDecisions& decisions, int count, const LayoutDocument& document);

QString renderLayout(const LayoutDocument& document, const Decisions& decisions);
FormattingOutcome buildOutcome(const LayoutDocument& document, const Decisions& decisions, FormattingOutcomeKind kind,
                               std::optional<QString> reason);
// buildOutcome, with the result checked by verifyLayoutKeepsText; a failed check is logged.
FormattingOutcome buildVerifiedOutcome(const LayoutDocument& document, const Decisions& decisions,
                                       FormattingOutcomeKind kind, std::optional<QString> reason);

bool startsWithCue(const QString& sentence);
std::optional<BulletBlock> makeBulletBlock(const QString& text);
QString renderBulletBlock(const BulletBlock& block);

bool verifyLayoutKeepsText(const QString& source, const QString& laidOut, bool hasBullets);

} // namespace parlavox::layout
