/*
 * Keeps the state shared by the speech engines: which model is loaded, whose turn it is to load,
 * and how decodes are stopped. Models are reference counted, so dropping one here frees it only
 * when no decode holds it; release() watches the dropped ones through weak pointers.
 */
#include "app/speech/transcription_engine.h"

#include "app/core/app_logger.h"
#include "app/speech/transcription_error.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <QCoroSignal>
#include <QCoroTimer>

namespace parlavox::speech {

namespace {
std::atomic<int> liveModels{0};
}

LoadedModel::LoadedModel(NativeLibrary library, quintptr handle, QString path, Free free)
    : library_(std::move(library)), handle_(handle), path_(std::move(path)), free_(std::move(free))
{
    ++liveModels;
}

LoadedModel::~LoadedModel()
{
    if (handle_ != 0 && free_) free_(library_, handle_);
    --liveModels;
}

int LoadedModel::liveCount()
{
    return liveModels;
}

TranscriptionEngine::~TranscriptionEngine() = default;

void TranscriptionEngine::unload()
{
    if (!model_) return;
    // The weak pointer is taken before the reset, so it can show afterwards whether a decode still
    // holds the model.
    std::weak_ptr<LoadedModel> watch = model_;
    model_.reset();
    if (!watch.expired()) dropped_.push_back(std::move(watch));
}

QCoro::Task<bool> TranscriptionEngine::release(std::chrono::milliseconds limit)
{
    unload();
    QDeadlineTimer deadline(limit);
    const auto pending = [this] {
        std::erase_if(dropped_, [](const auto& model) { return model.expired(); });
        return !dropped_.empty();
    };
    // Polls every 10 ms. Awaiting the timer returns to the event loop, so the thread is not
    // blocked meanwhile.
    while (pending() && !deadline.hasExpired()) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(std::chrono::milliseconds(10));
        co_await timer;
    }
    if (pending()) {
        core::AppLogger::instance().warning(
            QStringLiteral("A decode still holds a speech model after %1 ms; it is freed when that decode returns.")
                .arg(limit.count()));
        co_return false;
    }
    co_return true;
}

void TranscriptionEngine::stopRunningDecodes()
{
    stop_->store(true);
    // Running decodes keep the old flag, now true, while later ones receive this fresh one.
    stop_ = std::make_shared<std::atomic<bool>>(false);
}

TranscriptionRequest TranscriptionEngine::withStop(TranscriptionRequest request) const
{
    request.stop = stop_;
    return request;
}

std::optional<QString> TranscriptionEngine::loadedPath() const
{
    if (!model_) return std::nullopt;
    return model_->path();
}

std::optional<NativeLibrary> TranscriptionEngine::library() const
{
    if (!model_) return std::nullopt;
    return model_->library();
}

QCoro::Task<quint64> TranscriptionEngine::beginLoad()
{
    // The newest ticket wins: if load 1 is running and requests 2 and 3 wait, the signal makes 2
    // throw, because the counter is at 3, and 3 goes on.
    const quint64 ticket = ++loadRequests_;
    while (loading_) {
        auto settled = qCoro(this, &TranscriptionEngine::loadSettled);
        co_await settled;
        if (superseded(ticket)) throwSuperseded();
    }
    loading_ = true;
    co_return ticket;
}

void TranscriptionEngine::endLoad()
{
    loading_ = false;
    // Waiting loads resume from the event loop, never inside this call.
    QTimer::singleShot(0, this, [this] { Q_EMIT loadSettled(); });
}

void TranscriptionEngine::throwSuperseded()
{
    throw TranscriptionError(QStringLiteral("The model load was replaced by a newer load request."));
}

void TranscriptionEngine::setModel(std::shared_ptr<LoadedModel> model)
{
    // Going through unload() records a replaced model that is still in use, so release() can wait
    // for it.
    unload();
    model_ = std::move(model);
}

} // namespace parlavox::speech
