#pragma once

#include "app/text/spoken_command_profile.h"

namespace parlavox::text {

// The rule lists of the five dictation languages, in the order the spoken-command stage
// applies them, and the French word corrections. Each call compiles the patterns: the
// profiles call them once.
QList<SpokenCommandRule> frenchCommandRules();
QList<SpokenCommandRule> englishCommandRules();
QList<SpokenCommandRule> germanCommandRules();
QList<SpokenCommandRule> italianCommandRules();
QList<SpokenCommandRule> spanishCommandRules();
QList<TextReplacement> frenchWordCorrections();

} // namespace parlavox::text
