#pragma once

#include <QString>

#include <optional>

namespace parlavox::layout {

// How a report's text was laid out. The order is relied on when outcomes are announced.
enum class FormattingOutcomeKind {
    model,         // decisions came from the language model
    local,         // laid out by the local rules (chosen mode, or no model available)
    deterministic, // the model path failed; the cue-phrase decisions were used
    noBoundaries,  // fewer than three sentences: nothing to lay out
    failed,        // empty text
};

// One decision per sentence.
enum class ParagraphDecision {
    continues, // joins the current paragraph
    breaks,    // starts a paragraph
    bullets,   // starts a paragraph rendered as a bulleted list
};

QString kindName(FormattingOutcomeKind kind);     // "model", "local", ...
QString toString(FormattingOutcomeKind kind);     // "FormattingOutcomeKind.model"
QString decisionName(ParagraphDecision decision); // "continues", "breaks", "bullets"

struct FormattingOutcome {
    QString text;
    FormattingOutcomeKind kind = FormattingOutcomeKind::failed;
    int paragraphCount = 0;
    std::optional<QString> reason; // absent for a normal layout

    // True when the text is empty after trimming whitespace.
    bool isEmpty() const;
    QString toString() const; // "FormattingOutcome(FormattingOutcomeKind.local, 3 paragraphs)"

    bool operator==(const FormattingOutcome&) const = default;
};

} // namespace parlavox::layout
