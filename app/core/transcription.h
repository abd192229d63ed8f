#pragma once

#include "app/core/take_audio_state.h"
#include "app/core/lexicon_correction.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace parlavox::core {

// One dictated take of a report. Mutable and shared: the report and the editor hold the
// same object.
class Transcription {
public:
    Transcription(QString rawContent, QString content, std::optional<std::chrono::microseconds> duration,
                  QList<core::LexiconCorrection> lexiconCorrections, std::optional<QString> modelId,
                  std::optional<std::chrono::microseconds> repetitionCollapsed,
                  std::optional<QString> id = std::nullopt, std::optional<QDateTime> createdAt = std::nullopt,
                  bool isEdited = false, TakeAudioState audioState = TakeAudioState::unknown);

    QString id;
    QDateTime createdAt;
    QString rawContent;
    QString content;
    bool isEdited = false;
    std::optional<std::chrono::microseconds> duration;
    TakeAudioState audioState = TakeAudioState::unknown;
    int revision = 0; // in memory only: +1 per applied retranscription
    std::optional<QString> modelId;
    std::optional<std::chrono::microseconds> repetitionCollapsed;
    QList<core::LexiconCorrection> lexiconCorrections;

    QString toString() const;
};

using TranscriptionPtr = std::shared_ptr<Transcription>;

// The texts of one retranscription.
struct RetranscriptionResult {
    QString rawContent;
    QString content;
    std::optional<QString> modelId;
    std::optional<std::chrono::microseconds> repetitionCollapsed;
    QList<core::LexiconCorrection> lexiconCorrections;
};

} // namespace parlavox::core
