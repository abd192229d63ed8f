/*
 * Chains the profile's corrections: each one works on the text left by the one before, so entry
 * order can change the result.
 */
#include "app/text/word_correction_stage.h"

#include "app/text/literal_replace.h"
#include "app/text/spoken_command_profile.h"

namespace parlavox::text {

QString WordCorrectionStage::process(const QString& text, QStringView language)
{
    QString out = text;
    for (const auto& entry : spokenCommandProfileFor(language).wordCorrections()) {
        out = replaceLiterally(out, entry.pattern, entry.replacement);
    }
    return out;
}

} // namespace parlavox::text
