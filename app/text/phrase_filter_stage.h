#pragma once

#include "app/text/spoken_command_profile.h"
#include "app/text/transcript_stage.h"

namespace parlavox::text {

// Deletes phrases that speech engines hallucinate on silence, then the profile's extra phrases.
class PhraseFilterStage final : public TranscriptStage {
public:
    PhraseFilterStage();
    QString process(const QString& text, QStringView language) override;

private:
    QList<TextReplacement> replacements_;
};

} // namespace parlavox::text
