/*
 * Carries a take's recording from its WAV into the repository in one coroutine, each step starting
 * when the one before has finished.
 */
#include "app/storage/store_take_audio.h"

#include "app/audio/take_audio_payload.h"

namespace parlavox::storage {

QCoro::Task<> storeTakeAudio(ReportRepository& repository, QString wavPath, core::ReportPtr report,
    core::TranscriptionPtr take)
{
    auto read = audio::readTakeAudioPayload(wavPath);
    audio::TakeAudioPayload payload = co_await std::move(read);
    // Set before the save, which is handed this same take.
    take->audioState = payload.audioState;
    auto write = repository.saveTranscription(std::move(payload.bytes), report, take);
    co_await std::move(write);
}

// The repository is held by reference and must outlive the returned function.
StoreTakeAudio takeAudioStore(ReportRepository& repository)
{
    return [&repository](QString wavPath, core::ReportPtr report, core::TranscriptionPtr take) {
        return storeTakeAudio(repository, std::move(wavPath), std::move(report), std::move(take));
    };
}

} // namespace parlavox::storage
