/*
 * Tests a digest that is computed while its file is still being written, as in a download. The
 * writer appends and flushes bytes, calls advance with the new total length, and at the end awaits
 * finish with the final length.
 */
#include "app/models/file_digest.h"

#include "model_fixtures.h"
#include "support/async.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace parlavox::models;
namespace pt = parlavox::testing;

TEST(GrowingFileDigestTest, HashesWhatIsOnDiskThenEveryWrittenPiece)
{
    // 786,449 bytes, a multiple of neither larger piece size, so the last write is a short one.
    const QByteArray content = pt::patternBytes(3 * (256 << 10) + 17);
    struct Case {
        const char* why;
        qsizetype before; // bytes in the file when the digest starts
        qsizetype piece;  // then written this many at a time
    };
    const Case cases[] = {
        {"a fresh file in pieces", 0, 100000},
        {"a resumed part: its bytes first, then the rest", 500000, 65536},
        {"everything on disk already", content.size(), 1},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QString path = dir.filePath("part");
        pt::writeFile(path, content.left(c.before));
        QFile file(path);
        // Append keeps the bytes already in the file, as resuming needs.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        GrowingFileDigest digest(path);
        digest.advance(c.before);
        for (qsizetype at = c.before; at < content.size(); at += c.piece) {
            file.write(content.mid(at, c.piece));
            // The digest opens the file by its path, so bytes must leave QFile's buffer before
            // advance announces them.
            file.flush();
            digest.advance(std::min(content.size(), at + c.piece));
        }
        file.close();
        EXPECT_EQ(pt::await(digest.finish(content.size())), pt::sha256Hex(content));
    }
}

TEST(GrowingFileDigestTest, AFileShorterThanItsFinalLengthFails)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("short");
    pt::writeFile(path, "abc");
    GrowingFileDigest digest(path);
    digest.advance(3);
    // Three bytes exist and four are promised: the future has to fail, not wait or return a digest
    // of the shorter content.
    EXPECT_THROW(pt::await(digest.finish(4)), std::runtime_error);

    // Dropped before the end: the worker stops on its own.
    auto dropped = std::make_unique<GrowingFileDigest>(path);
    dropped->advance(2);
    dropped.reset();
}
