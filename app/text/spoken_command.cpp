/*
 * Answers three questions about a command by switching on its value: the text it writes, whether
 * it counts as punctuation, and its name. The functions keep no state and do not call each other.
 * A new command needs a case in the text and name switches, and in the punctuation one if it
 * writes punctuation, besides its entry in kSpokenCommands.
 */
#include "app/text/spoken_command.h"

namespace parlavox::text {

QString spokenCommandOutput(SpokenCommand command)
{
    switch (command) {
    case SpokenCommand::fullStop: return QStringLiteral(".");
    case SpokenCommand::comma: return QStringLiteral(",");
    case SpokenCommand::colon: return QStringLiteral(":");
    case SpokenCommand::semicolon: return QStringLiteral(";");
    case SpokenCommand::questionMark: return QStringLiteral("?");
    case SpokenCommand::exclamationMark: return QStringLiteral("!");
    case SpokenCommand::openParenthesis: return QStringLiteral("(");
    case SpokenCommand::closeParenthesis: return QStringLiteral(")");
    // Quotation marks depend on the language, so SpokenCommandProfile::outputFor() answers these
    // two itself and passes the other commands on to this function.
    case SpokenCommand::openQuote:
    case SpokenCommand::closeQuote: return {};
    case SpokenCommand::newLine: return QStringLiteral("\n");
    case SpokenCommand::newParagraph: return QStringLiteral("\n\n");
    case SpokenCommand::fullStopNewLine: return QStringLiteral(".\n");
    case SpokenCommand::fullStopNewParagraph: return QStringLiteral(".\n\n");
    }
    // Reached only by a value outside the enumeration. With no default case, a compiler can warn
    // when a new command is left out.
    return {};
}

bool isPunctuationCommand(SpokenCommand command)
{
    switch (command) {
    case SpokenCommand::fullStop:
    case SpokenCommand::comma:
    case SpokenCommand::colon:
    case SpokenCommand::semicolon:
    case SpokenCommand::questionMark:
    case SpokenCommand::exclamationMark:
    case SpokenCommand::fullStopNewLine:
    case SpokenCommand::fullStopNewParagraph: return true;
    // Parentheses, quotes and plain line or paragraph breaks end here, and so would a new command
    // that is not listed above, without a compiler warning.
    default: return false;
    }
}

QString spokenCommandName(SpokenCommand command)
{
    switch (command) {
    case SpokenCommand::fullStop: return QStringLiteral("fullStop");
    case SpokenCommand::comma: return QStringLiteral("comma");
    case SpokenCommand::colon: return QStringLiteral("colon");
    case SpokenCommand::semicolon: return QStringLiteral("semicolon");
    case SpokenCommand::questionMark: return QStringLiteral("questionMark");
    case SpokenCommand::exclamationMark: return QStringLiteral("exclamationMark");
    case SpokenCommand::openParenthesis: return QStringLiteral("openParenthesis");
    case SpokenCommand::closeParenthesis: return QStringLiteral("closeParenthesis");
    case SpokenCommand::openQuote: return QStringLiteral("openQuote");
    case SpokenCommand::closeQuote: return QStringLiteral("closeQuote");
    case SpokenCommand::newLine: return QStringLiteral("newLine");
    case SpokenCommand::newParagraph: return QStringLiteral("newParagraph");
    case SpokenCommand::fullStopNewLine: return QStringLiteral("fullStopNewLine");
    case SpokenCommand::fullStopNewParagraph: return QStringLiteral("fullStopNewParagraph");
    }
    return {};
}

} // namespace parlavox::text
