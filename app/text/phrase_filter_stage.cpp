/*
 * Applies the built-in phrase pattern and then the language profile's extra replacements, each
 * working on the text the previous one left.
 */
#include "app/text/phrase_filter_stage.h"

#include "app/text/literal_replace.h"

namespace parlavox::text {

// The empty replacement is what makes this entry a deletion; case is ignored.
PhraseFilterStage::PhraseFilterStage()
    : replacements_{{QRegularExpression(QStringLiteral("Sous-titrage Société Radio-Canada"),
                                        QRegularExpression::CaseInsensitiveOption),
                     QString()}}
{}

QString PhraseFilterStage::process(const QString& text, QStringView language)
{
    QString out = text;
    for (const auto& entry : replacements_) out = replaceLiterally(out, entry.pattern, entry.replacement);
    for (const auto& entry : spokenCommandProfileFor(language).extraReplacements()) {
        out = replaceLiterally(out, entry.pattern, entry.replacement);
    }
    return out;
}

} // namespace parlavox::text
