#pragma once

#include <QString>

#include <array>

namespace parlavox::text {

// A punctuation or layout command the user can dictate. Declaration order is the display
// order of the spoken-command help.
enum class SpokenCommand {
    fullStop,
    comma,
    colon,
    semicolon,
    questionMark,
    exclamationMark,
    openParenthesis,
    closeParenthesis,
    openQuote,
    closeQuote,
    newLine,
    newParagraph,
    fullStopNewLine,
    fullStopNewParagraph,
};

inline constexpr std::array<SpokenCommand, 14> kSpokenCommands = {
    SpokenCommand::fullStop,        SpokenCommand::comma,
    SpokenCommand::colon,           SpokenCommand::semicolon,
    SpokenCommand::questionMark,    SpokenCommand::exclamationMark,
    SpokenCommand::openParenthesis, SpokenCommand::closeParenthesis,
    SpokenCommand::openQuote,       SpokenCommand::closeQuote,
    SpokenCommand::newLine,         SpokenCommand::newParagraph,
    SpokenCommand::fullStopNewLine, SpokenCommand::fullStopNewParagraph,
};

// The text a command writes. The two quotation commands write the profile's quote pair
// instead and give an empty text here.
QString spokenCommandOutput(SpokenCommand command);

// True for the commands that write punctuation: full stop, comma, colon, semicolon, question
// and exclamation marks, and a full stop with a line or paragraph break.
bool isPunctuationCommand(SpokenCommand command);

// The enumeration value's name ("fullStop", "newParagraph", ...).
QString spokenCommandName(SpokenCommand command);

} // namespace parlavox::text
