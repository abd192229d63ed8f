/*
 * Fetches a file into a part on disk over at most two attempts. run starts an attempt, sleeps
 * until the reply finishes, and lets conclude turn the collected flags into a result, a restart or
 * an exception. Meanwhile readyRead drives consume, whose first call has decide read the status
 * and open the part before bytes are written and hashed. The slots record failures in failure_ and
 * the flags instead of throwing, and the preparation's stopMode is read again at each step.
 */
#include "app/models/ranged_download.h"

#include "app/core/app_logger.h"
#include "app/models/file_digest.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QScopeGuard>

namespace parlavox::models {

namespace {

core::AppLogger& logger()
{
    return core::AppLogger::instance();
}

// "bytes 100-199/200" -> 100; none when the header is absent or malformed.
std::optional<qint64> contentRangeStart(const QByteArray& header)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(QString::fromLatin1(header));
    if (!match.hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 start = match.captured(1).toLongLong(&ok);
    // The pattern sets no limit on the digits, so a start too large for qint64 fails here and
    // counts as malformed.
    return ok ? std::optional<qint64>(start) : std::nullopt;
}

} // namespace

RangedDownload::RangedDownload(QNetworkAccessManager& network, std::shared_ptr<ModelPreparation> preparation,
                               ModelDescriptor descriptor, QString partPath, QUrl source,
                               std::chrono::milliseconds idleTimeout, Progress progress)
    : network_(network), preparation_(std::move(preparation)), descriptor_(std::move(descriptor)),
      partPath_(std::move(partPath)), source_(std::move(source)), idleTimeout_(idleTimeout),
      progress_(std::move(progress))
{}

RangedDownload::~RangedDownload()
{
    // Destroying the object in mid-transfer aborts the request and clears the preparation's
    // pointer to it.
    endAttempt();
}

bool RangedDownload::isAllowedRedirect(const QUrl& from, const QUrl& to)
{
    if (!to.isValid()) return false;
    const QString target = to.scheme().toLower();
    if (from.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0) return target == u"https";
    return target == u"https" || target == u"http";
}

QCoro::Task<std::optional<QString>> RangedDownload::run()
{
    // A second round happens only when conclude asks for a restart, and it cannot ask twice: with
    // restartedFromZero_ set, another mismatch throws.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // With the part gone, beginAttempt finds a length of 0 and sends no range header.
        if (restartedFromZero_) QFile::remove(partPath_);
        beginAttempt();
        // The guard runs on a return, on an exception and on the continue, so an old reply is
        // always released before the next attempt opens its own.
        const auto cleanup = qScopeGuard([this] { endAttempt(); });
        // A reply that has already finished will not emit the signal again, so waiting for it
        // would never end.
        if (!reply_->isFinished()) co_await qCoro(reply_.get(), &QNetworkReply::finished);
        if (!decided_ && reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) decide();
        consume();
        file_.close();
        const Ending ending = conclude();
        if (ending == Ending::restart) continue;
        if (ending == Ending::partWhole) co_return std::nullopt;
        QCoro::Task<std::optional<QString>> digest = partDigest();
        co_return co_await digest;
    }
    co_return std::nullopt;
}

void RangedDownload::beginAttempt()
{
    const QFileInfo part(partPath_);
    // The length on disk is the resume point: a part of 100 bytes asks for "bytes=100-".
    start_ = part.isFile() ? part.size() : 0;
    received_ = start_;
    expected_ = descriptor_.sizeBytes;
    lastReported_ = 0;
    failure_.reset();
    decided_ = discard_ = mismatchedRange_ = refusedRedirect_ = lengthAnnounced_ = false;
    file_.setFileName(partPath_);
    // One 1 MiB buffer serves both attempts. It is left unfilled because only bytes that were read
    // into it are written out.
    if (buffer_.isEmpty()) buffer_ = QByteArray(1 << 20, Qt::Uninitialized);

    QNetworkRequest request(source_);
    // Under this policy a redirect waits for redirectAllowed, which gives onRedirected its chance
    // to refuse.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    // Qt aborts the reply when no bytes move for this long; throwNetworkFailure recognises that by
    // the error code.
    request.setTransferTimeout(static_cast<int>(idleTimeout_.count()));
    // Byte ranges of the stored representation: no transfer compression.
    request.setRawHeader("accept-encoding", "identity");
    if (start_ > 0) request.setRawHeader("range", "bytes=" + QByteArray::number(start_) + '-');

    reply_.reset(network_.get(request));
    // At most 8 MiB wait in memory, so a slow disk holds back the network instead of growing the
    // buffer.
    reply_->setReadBufferSize(8 << 20);
    preparation_->reply = reply_.get();
    connect(reply_.get(), &QNetworkReply::redirected, this, &RangedDownload::onRedirected);
    connect(reply_.get(), &QNetworkReply::readyRead, this, &RangedDownload::consume);
}

void RangedDownload::endAttempt()
{
    digest_.reset();
    if (file_.isOpen()) file_.close();
    if (!reply_) return;
    // The reply is deleted later, not at once, so the QPointer would still point to it for a while
    // if it were not cleared here.
    preparation_->reply = nullptr;
    // Disconnecting comes before the abort, whose signals would otherwise call back into an
    // attempt that is being taken down.
    reply_->disconnect(this);
    if (reply_->isRunning()) reply_->abort();
    reply_.reset();
}

void RangedDownload::onRedirected(const QUrl& target)
{
    if (isAllowedRedirect(reply_->url(), target)) {
        emit reply_->redirectAllowed();
        return;
    }
    refusedRedirect_ = true;
    failure_ = ModelFailure{ModelFailureKind::network,
                            QStringLiteral("Refused a redirect from ") + reply_->url().toString()
                                + QStringLiteral(" to ") + target.toString()};
    reply_->abort();
}

void RangedDownload::decide()
{
    // Set first, so the answer is judged once per attempt although consume runs for every batch of
    // bytes.
    decided_ = true;
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The range asked for starts at or past the end of the file, so there is nothing to append and
    // the error body must not reach the part.
    if (status == 416) {
        discard_ = true;
        return;
    }
    if (status != 200 && status != 206) {
        failure_ = ModelFailure{ModelFailureKind::network, QStringLiteral("HTTP ") + QString::number(status)};
        return;
    }
    if (status == 206) {
        const auto rangeStart = contentRangeStart(reply_->rawHeader("content-range"));
        // Appending bytes from another offset would spoil the part. The file is not open yet, so
        // it is still intact at this point.
        if (!rangeStart || *rangeStart != start_) {
            mismatchedRange_ = true;
            return;
        }
    } else {
        // A 200 carries the whole file even if a range was asked for, so counting begins at 0 and
        // openPart truncates.
        start_ = 0;
    }
    received_ = start_;
    if (!openPart(status)) return;
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    lengthAnnounced_ = length.isValid();
    // A 206 announces only the remaining bytes: with 100 on disk and a length of 100, the expected
    // total is 200.
    expected_ = lengthAnnounced_ ? length.toLongLong() + start_ : descriptor_.sizeBytes;
}

bool RangedDownload::openPart(int status)
{
    const bool opened = status == 206 ? file_.open(QIODevice::WriteOnly | QIODevice::Append)
                                      : file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (!opened) {
        failure_ = ModelFailure{ModelFailureKind::io,
                                QStringLiteral("Could not write ") + partPath_ + QStringLiteral(": ")
                                    + file_.errorString()};
        return false;
    }
    // A resumed part is hashed from its first byte while the rest arrives.
    digest_ = std::make_unique<GrowingFileDigest>(partPath_);
    // On a 200 start_ is 0, so this adds nothing until the first bytes are written.
    digest_->advance(start_);
    return true;
}

void RangedDownload::consume()
{
    if (!decided_) decide();
    if (!reply_->isReadable()) return;
    if (discard_ || failure_ || mismatchedRange_ || preparation_->stopMode || !file_.isOpen()) {
        // The bytes are read and dropped so that an unwanted body cannot fill the limited read
        // buffer and hold up the finish.
        reply_->readAll();
        // A stop asked before this transfer began (say, during a digest test) ends it here too.
        if (failure_ || mismatchedRange_ || (preparation_->stopMode && !discard_)) reply_->abort();
        return;
    }
    if (writeAvailable()) reportProgress();
}

bool RangedDownload::writeAvailable()
{
    for (;;) {
        const qint64 n = reply_->read(buffer_.data(), buffer_.size());
        if (n <= 0) break;
        // A short write counts as a failure. failure_ is set before the abort because abort can
        // emit finished before it returns, and what runs then must find the cause.
        if (file_.write(buffer_.constData(), n) != n) {
            failure_ = ModelFailure{ModelFailureKind::io,
                                    QStringLiteral("Could not write ") + partPath_ + QStringLiteral(": ")
                                        + file_.errorString()};
            reply_->abort();
            return false;
        }
        received_ += n;
    }
    // The digest reads the part through its path, so bytes still in QFile's buffer must reach the
    // file before it is told of the new length.
    file_.flush();
    if (digest_) digest_->advance(received_);
    return true;
}

void RangedDownload::reportProgress()
{
    // lastReported_ starts at 0 even for a resumed part, so a part of 10 MiB is reported with its
    // first new bytes and then after each further 4 MiB.
    if (received_ - lastReported_ < progressStep) return;
    progress_(received_, expected_);
    lastReported_ = received_;
}

RangedDownload::Ending RangedDownload::conclude()
{
    // The stop is tested first because pausing aborts the reply, and the error left behind would
    // otherwise pass for a stall.
    if (preparation_->stopMode) {
        throw ModelError(ModelFailureKind::cancelled,
                         QStringLiteral("Download stopped by the user (") + stopModeName(*preparation_->stopMode)
                             + QStringLiteral(")."));
    }
    if (failure_) throw ModelError(*failure_);
    if (refusedRedirect_) throw ModelError(ModelFailureKind::network, QStringLiteral("Refused a redirect."));
    if (mismatchedRange_) {
        if (restartedFromZero_) {
            throw ModelError(ModelFailureKind::network,
                             QStringLiteral("The server answered another range than the one asked for."));
        }
        logger().warning(descriptor_.id + QStringLiteral(": ") + source_.toString()
                         + QStringLiteral(" answered another range than asked; restarting from byte 0."));
        restartedFromZero_ = true;
        return Ending::restart;
    }
    // Tested before the reply's error, since Qt reports a 416 as an error too.
    if (discard_) return Ending::partWhole;
    if (reply_->error() != QNetworkReply::NoError) throwNetworkFailure();
    // This last report ignores progressStep, so files under 4 MiB and the final bytes are reported
    // as well.
    progress_(received_, expected_);
    // A connection closed before the announced length is a cut, not the end: the part stays.
    if (lengthAnnounced_ && received_ < expected_) {
        throw ModelError(ModelFailureKind::network,
                         QStringLiteral("The connection closed after %1 of %2 bytes.").arg(received_).arg(expected_));
    }
    return Ending::complete;
}

void RangedDownload::throwNetworkFailure()
{
    // conclude has already dealt with the aborts this class makes itself, so a cancellation that
    // gets here comes from the transfer time-out.
    if (reply_->error() == QNetworkReply::OperationCanceledError) {
        throw ModelError(ModelFailureKind::network,
                         QStringLiteral("The transfer stalled: nothing received for %1 ms.").arg(idleTimeout_.count()));
    }
    if (decided_) progress_(received_, expected_);
    throw ModelError(ModelFailureKind::network, reply_->errorString());
}

QCoro::Task<std::optional<QString>> RangedDownload::partDigest()
{
    // Moved into the coroutine's frame, so endAttempt, which resets digest_, cannot destroy it
    // while the hashing finishes.
    std::unique_ptr<GrowingFileDigest> digest = std::move(digest_);
    if (!digest) co_return std::nullopt;
    try {
        QCoro::Task<QString> finishing = digest->finish(received_);
        const QString hex = co_await finishing;
        co_return hex;
    } catch (const std::exception& e) {
        logger().warning(descriptor_.id + QStringLiteral(": the part could not be hashed while it arrived (")
                         + QString::fromUtf8(e.what()) + QStringLiteral("); hashing it again."));
    }
    // A hashing error does not fail the transfer: the part is complete, and the caller only learns
    // that no digest is at hand.
    co_return std::nullopt;
}

} // namespace parlavox::models
