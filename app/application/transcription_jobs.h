#pragma once

#include "app/core/pending_operation.h"
#include "app/core/report.h"
#include "app/core/dictation_target_arming.h"
#include "app/models/model_engine.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace parlavox::audio {
class TakeAudioCache;
}
namespace parlavox::core {
class AppNotices;
}
namespace parlavox::speech {
class TranscriptionEngine;
}
namespace parlavox::storage {
class ReportService;
}
namespace parlavox::text {
class LexiconCorrector;
class TranscriptPostProcessor;
} // namespace parlavox::text

namespace parlavox::application {

class AppState;
// The bodies of the two speech jobs of the queue: a new take (a WAV file) becomes a take of its
// report, and a stored take is transcribed again. Both run the same chain: the engine of the
// selected model, loop detection, the lexicon, trimming, the text chain. A job whose report (or
// take) was deleted while it waited, or while the engine ran, writes nothing.
class TranscriptionJobs {
public:
    using EngineFor = std::function<speech::TranscriptionEngine&(models::ModelEngine)>;
    using EmitOutcome = std::function<void(core::TranscriptionPtr, std::optional<core::DictationTargetArming>)>;
    // Gives a capture token back to the Runner (started, not awaited).
    using ReleaseTarget = std::function<void(const core::DictationTargetArming&)>;

    static inline const QString retranscribeTitleKey = QStringLiteral("errorRetranscribeTitle");
    static inline const QString retranscribeNoAudioKey = QStringLiteral("errorRetranscribeNoAudioDescription");

    TranscriptionJobs(AppState& state, EngineFor engineFor, text::LexiconCorrector& corrector,
                      text::TranscriptPostProcessor& postProcessor, storage::ReportService& reports,
                      audio::TakeAudioCache& takeAudio, core::AppNotices& notices, EmitOutcome emitOutcome);

    void setTargetReleaser(ReleaseTarget release) { releaseTarget_ = std::move(release); }

    QCoro::Task<> runTranscription(std::shared_ptr<core::PendingTranscription> job);
    QCoro::Task<> runRetranscription(std::shared_ptr<core::PendingRetranscription> job);

    // The texts of one file through the whole chain, with the model that made them.
    QCoro::Task<core::RetranscriptionResult> transcribeFile(QString path, QString language,
                                                            bool enableSpecificAudioFormatting);

private:
    // Whether the report is still in the store's list (by id): a deleted one is never written.
    bool isListed(const core::ReportPtr& report) const;
    void release(const std::optional<core::DictationTargetArming>& target) const;

    AppState& state_;
    EngineFor engineFor_;
    text::LexiconCorrector& corrector_;
    text::TranscriptPostProcessor& postProcessor_;
    storage::ReportService& reports_;
    audio::TakeAudioCache& takeAudio_;
    core::AppNotices& notices_;
    EmitOutcome emitOutcome_;
    ReleaseTarget releaseTarget_;
};

} // namespace parlavox::application
