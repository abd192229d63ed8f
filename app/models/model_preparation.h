#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <optional>

class QNetworkReply;

namespace parlavox::models {

// How a running preparation was asked to stop.
enum class StopMode { pause, cancel };
QString stopModeName(StopMode mode);

// The one-shot outcome of a preparation, awaited by every caller that joined it.
class PreparationCompletion : public QObject {
    Q_OBJECT
public:
    // Resolves once the preparation ended; rethrows its error.
    QCoro::Task<> wait();
    void finish(std::exception_ptr error);
    bool isDone() const { return done_; }

signals:
    void finished();

private:
    bool done_ = false;
    std::exception_ptr error_;
};

// One model being prepared (download, verification, extraction).
struct ModelPreparation {
    std::optional<StopMode> stopMode;
    PreparationCompletion completion;
    QPointer<QNetworkReply> reply; // the running transfer, aborted on pause and cancel
};

} // namespace parlavox::models
