#pragma once

#include "app/text/transcript_stage.h"

namespace parlavox::text {

// Applies the whole-word corrections of the language's profile, in order.
class WordCorrectionStage final : public TranscriptStage {
public:
    QString process(const QString& text, QStringView language) override;
};

} // namespace parlavox::text
