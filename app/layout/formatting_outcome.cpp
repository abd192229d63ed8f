/*
 * Gives layout outcomes and paragraph decisions fixed English names for log text, and tells
 * whether an outcome holds more than whitespace.
 */
#include "formatting_outcome.h"

#include "layout_text.h"

namespace parlavox::layout {

QString kindName(FormattingOutcomeKind kind)
{
    switch (kind) {
    case FormattingOutcomeKind::model: return QStringLiteral("model");
    case FormattingOutcomeKind::local: return QStringLiteral("local");
    case FormattingOutcomeKind::deterministic: return QStringLiteral("deterministic");
    case FormattingOutcomeKind::noBoundaries: return QStringLiteral("noBoundaries");
    case FormattingOutcomeKind::failed: return QStringLiteral("failed");
    }
    // Reached only by a value outside the enumeration. With no default case, the compiler can warn
    // about an enumerator that has no name here.
    return {};
}

QString toString(FormattingOutcomeKind kind)
{
    return QStringLiteral("FormattingOutcomeKind.") + kindName(kind);
}

QString decisionName(ParagraphDecision decision)
{
    switch (decision) {
    case ParagraphDecision::continues: return QStringLiteral("continues");
    case ParagraphDecision::breaks: return QStringLiteral("breaks");
    case ParagraphDecision::bullets: return QStringLiteral("bullets");
    }
    return {};
}

bool FormattingOutcome::isEmpty() const
{
    return detail::trimmedWs(text).isEmpty();
}

QString FormattingOutcome::toString() const
{
    // The namespace is spelled out because this member hides the free toString(kind). The text and
    // the reason are not printed.
    return QStringLiteral("FormattingOutcome(%1, %2 paragraphs)").arg(layout::toString(kind)).arg(paragraphCount);
}

} // namespace parlavox::layout
