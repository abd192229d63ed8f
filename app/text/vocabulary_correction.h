#pragma once

#include "app/text/lexicon_corrector.h"

namespace parlavox::text {

// The transcription job's lexicon step: the input unchanged and nothing logged when the
// correction is switched off; otherwise the corrector's result, with one log line giving the
// number of corrections and their confidences (never the dictated words).
QCoro::Task<LexiconCorrectionResult> correctVocabulary(LexiconCorrector& corrector, TranscriptionResult result,
                                                       QString language, bool enabled);

// "Vocabulary: 2 corrections applied (confidence 0.41, 0.55)."; empty for no correction.
QString vocabularyLogLine(const QList<core::LexiconCorrection>& corrections);

} // namespace parlavox::text
