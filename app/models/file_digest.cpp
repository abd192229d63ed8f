#include "app/models/file_digest.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtConcurrent>

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace parlavox::models {

namespace {

struct DigestResult {
    QString digest;
    QString error;
};

std::runtime_error hashError(const QString& path, const QString& what)
{
    return std::runtime_error((what + QStringLiteral(" (") + path + QLatin1Char(')')).toStdString());
}

DigestResult digestOf(const QString& path);

} // namespace

QString hashFileSha256(const QString& path)
{
    const QByteArray nativePath = QFile::encodeName(path);
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw hashError(path, QString::fromLocal8Bit(std::strerror(errno)));
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        throw hashError(path, QStringLiteral("SHA-256 is not available"));
    }
    // 256 KiB reads: few system calls, and the buffer stays in the CPU's cache between the
    // kernel's copy and the hash (1 MiB measured several times slower).
    std::vector<unsigned char> buffer(256 << 10);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw hashError(path, QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (n == 0) break;
        if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(n)) != 1) {
            throw hashError(path, QStringLiteral("SHA-256 update failed"));
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
        throw hashError(path, QStringLiteral("SHA-256 final failed"));
    }
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), length).toHex());
}

namespace {

DigestResult digestOf(const QString& path)
{
    try {
        return {hashFileSha256(path), {}};
    } catch (const std::exception& e) {
        return {{}, QString::fromUtf8(e.what())};
    }
}

} // namespace

QCoro::Task<QString> hashFileSha256InBackground(QString path)
{
    // The future is a named local: GCC 12 mishandles lambda temporaries inside co_await.
    QFuture<DigestResult> future = QtConcurrent::run(&digestOf, path);
    const DigestResult result = co_await future;
    if (!result.error.isEmpty()) throw std::runtime_error(result.error.toStdString());
    co_return result.digest;
}

std::optional<QString> fileFingerprint(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) return std::nullopt;
    return QString::number(info.size()) + QLatin1Char(':')
        + QString::number(info.lastModified().toMSecsSinceEpoch());
}

} // namespace parlavox::models
