#pragma once

#include "app/models/model_descriptor.h"
#include "app/models/model_error.h"
#include "app/models/model_preparation.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFile>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace parlavox::models {

class GrowingFileDigest;

// One transfer of a model file from one source into its part file. It resumes from the part's
// length with a "range" request (a 200 answer starts over), makes one fresh request from byte 0
// when a 206 starts elsewhere, follows redirects but never from https to anything else, fails
// when nothing arrives for the idle time-out, stops when the preparation is paused or cancelled,
// and hashes the part as it grows so that its digest is known when the last byte is written.
// Failures are ModelErrors: network (the part kept for a resume), io, or cancelled.
class RangedDownload : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 progressStep = 4194304; // 4 MiB
    // Bytes in the part so far and the expected total.
    using Progress = std::function<void(qint64 received, qint64 expected)>;

    RangedDownload(QNetworkAccessManager& network, std::shared_ptr<ModelPreparation> preparation,
                   ModelDescriptor descriptor, QString partPath, QUrl source, std::chrono::milliseconds idleTimeout,
                   Progress progress);
    ~RangedDownload() override;

    // The part's SHA-256 when this transfer wrote it to its end; none when the server answered
    // that the part is already whole (416), or when the part could not be hashed on the way.
    QCoro::Task<std::optional<QString>> run();

    // Whether a redirect may be followed: never from https to anything but https.
    static bool isAllowedRedirect(const QUrl& from, const QUrl& to);

private:
    struct DeleteLater {
        void operator()(QObject* object) const { object->deleteLater(); }
    };
    enum class Ending { complete, partWhole, restart };

    void beginAttempt();
    void endAttempt();
    void onRedirected(const QUrl& target);
    void decide();
    bool openPart(int status);
    void consume();
    bool writeAvailable();
    void reportProgress();
    Ending conclude();
    [[noreturn]] void throwNetworkFailure();
    QCoro::Task<std::optional<QString>> partDigest();

    // The transfer.
    QNetworkAccessManager& network_;
    std::shared_ptr<ModelPreparation> preparation_;
    ModelDescriptor descriptor_;
    QString partPath_;
    QUrl source_;
    std::chrono::milliseconds idleTimeout_;
    Progress progress_;
    bool restartedFromZero_ = false;

    // The current attempt.
    std::unique_ptr<QNetworkReply, DeleteLater> reply_;
    QFile file_;
    std::unique_ptr<GrowingFileDigest> digest_;
    QByteArray buffer_;
    std::optional<ModelFailure> failure_;
    bool decided_ = false;
    bool discard_ = false;
    bool mismatchedRange_ = false;
    bool refusedRedirect_ = false;
    bool lengthAnnounced_ = false;
    qint64 start_ = 0;
    qint64 received_ = 0;
    qint64 expected_ = 0;
    qint64 lastReported_ = 0;
};

} // namespace parlavox::models
