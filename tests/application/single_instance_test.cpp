/*
 * Checks how one run comes to own a data folder: a lock file beside the folder, a local socket on
 * which a later start asks the holder to raise itself, and claim(), which combines the two. Lock
 * and socket are tested alone first, then claim() is led through Owner, HandedOver and Unanswered.
 * The holder answers from the event loop of the test thread, so requests come from a worker thread
 * while waitUntil runs that loop. Each test has its own temporary home, and so its own lock and
 * socket.
 */
#include "app/application/hand_over_channel.h"
#include "app/application/instance_lock.h"
#include "app/application/single_instance.h"
#include "app/core/error.h"
#include "support/async.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace parlavox::application;
using parlavox::testing::waitUntil;
using namespace std::chrono_literals;

namespace {

// A data folder of its own under a temporary home (its parent made, as the lock makes it), and
// the channel's socket for it.
struct DataFolder {
    // The members are initialised in this order and each uses earlier ones: the paths need the
    // temporary home, and the parent folder is made before the socket path is derived.
    QTemporaryDir home;
    QString support = home.filePath("share/Parlavox/parlavox");
    bool made = QDir().mkpath(home.filePath("share/Parlavox"));
    QString socket = handOverSocketPath(support);
};

// Binds a socket at `path` and closes it without removing it: what a killed run leaves.
void leaveDeadSocket(const QString& path)
{
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    // sun_path is a short array of fixed size. Strictly less leaves room for the closing zero that
    // the empty initialisation put there.
    ASSERT_LT(size_t(native.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));
}

} // namespace

TEST(InstanceLock, IsHeldByOneAtATimeAndFreedWithItsHolder)
{
    DataFolder data;
    const QString path = instanceLockPath(data.support);
    EXPECT_EQ(path, data.home.filePath("share/Parlavox/parlavox.lock")) << "beside the folder the wipe removes";
    auto first = std::make_unique<InstanceLock>(path);
    ASSERT_TRUE(first->tryLock());
    // The mask keeps the owner, group and other bits and leaves out the ones Qt reports for the
    // current user. What remains must be read and write for the owner alone.
    EXPECT_EQ(QFile::permissions(path) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // In the same process as the first on purpose: a lock that belonged to the whole process would
    // let this one in.
    InstanceLock second(path);
    EXPECT_FALSE(second.tryLock());
    first.reset();
    // The object that was refused succeeds now, so a failed try leaves it usable.
    EXPECT_TRUE(second.tryLock());
}

// The application starts helpers (servers, converters) that may outlive it after a kill: they
// must not keep the data folder locked.
TEST(InstanceLock, AChildProcessDoesNotInheritIt)
{
    DataFolder data;
    const QString path = instanceLockPath(data.support);
    auto holder = std::make_unique<InstanceLock>(path);
    ASSERT_TRUE(holder->tryLock());
    QProcess child;
    // Started while the lock is held, when an open descriptor could pass to the child. The ten
    // minutes only have to outlast the test.
    child.start("sleep", {"600"});
    ASSERT_TRUE(child.waitForStarted()) << "sleep is needed";
    // Frees the lock while the child is still running. A descriptor inherited by the child would
    // keep the file locked beyond this point.
    holder.reset();
    InstanceLock next(path);
    EXPECT_TRUE(next.tryLock()) << "the child holds the lock";
    child.kill();
    child.waitForFinished();
}

TEST(InstanceLock, ALinkInItsPlaceIsRefused)
{
    DataFolder data;
    const QString path = instanceLockPath(data.support);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    const QString elsewhere = data.home.filePath("elsewhere");
    // The target does not exist, so opening the lock file with creation through the link would
    // make it appear.
    ASSERT_TRUE(QFile::link(elsewhere, path));
    InstanceLock lock(path);
    // An exception and not false, because false means that another holder has the lock.
    EXPECT_THROW(lock.tryLock(), parlavox::core::Error);
    EXPECT_FALSE(QFileInfo::exists(elsewhere)) << "nothing created through the link";
}

TEST(HandOverChannel, IsNamedAfterTheDataFolderWhateverPathLeadsThere)
{
    DataFolder data;
    const QString link = data.home.filePath("link");
    ASSERT_TRUE(QFile::link(data.home.filePath("share/Parlavox"), link));
    // Two starts that reach one folder by different paths have to meet on one socket, or the
    // second could not ask the first.
    EXPECT_EQ(handOverSocketPath(link + "/parlavox"), data.socket);
    EXPECT_NE(handOverSocketPath(data.home.filePath("share/Parlavox/other")), data.socket);
    EXPECT_TRUE(data.socket.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/parlavox_instances/"));
}

TEST(HandOverChannel, ARaiseRequestIsAnsweredInPlaceOfASocketLeftByAKilledRun)
{
    DataFolder data;
    leaveDeadSocket(data.socket);
    EXPECT_FALSE(requestRaise(data.socket, 5s)) << "nobody listens there";
    int raised = 0;
    HandOverServer server(data.socket, [&raised] {
        ++raised;
        return true;
    });
    // The dead socket file is still there, and binding to an existing path fails, so listen has to
    // replace it.
    server.listen();
    EXPECT_EQ(QFile::permissions(QFileInfo(data.socket).path()) & 0x0077, 0) << "a folder private to the user";

    // The request blocks its thread until it is answered, so made on this thread it would wait for
    // itself. The 15 seconds below exceed its own 10, so a request that times out shows as a false
    // result.
    QFuture<bool> asked = QtConcurrent::run([&data] { return requestRaise(data.socket, 10s); });
    ASSERT_TRUE(waitUntil([&] { return asked.isFinished(); }, 15000));
    EXPECT_TRUE(asked.result());
    EXPECT_EQ(raised, 1);
}

TEST(HandOverChannel, AnythingButTheOneRequestIsDroppedUnanswered)
{
    DataFolder data;
    int raised = 0;
    HandOverServer server(data.socket, [&raised] {
        ++raised;
        return true;
    });
    server.listen();
    struct Case {
        const char* why;
        QByteArray sent;
    };
    // Each case misses the request in one way. The third begins with a valid line, so the server
    // has to consider what follows it too.
    const Case cases[] = {
        {"another word", "quit\n"},           {"another case", "RAISE\n"}, {"more after the request", "raise\nraise\n"},
        {"a long line", QByteArray(64, 'a')}, {"never finished", "raise"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QLocalSocket peer;
        peer.connectToServer(data.socket);
        ASSERT_TRUE(peer.waitForConnected(5000));
        peer.write(c.sent);
        peer.flush();
        QByteArray answer;
        // Collects whatever arrives until the server hangs up. The unfinished request has no line
        // end, so there the server must close the connection by itself within these ten seconds.
        EXPECT_TRUE(waitUntil(
            [&] {
                answer += peer.readAll();
                return peer.state() == QLocalSocket::UnconnectedState;
            },
            10000));
        EXPECT_TRUE(answer.isEmpty()) << answer.toStdString();
    }
    EXPECT_EQ(raised, 0);
}

// A start while the data folder is held: handed over when the holder answers, refused when it
// does not, and the owner itself once the holder has ended, also when the holder was already
// ending (its window gone) when asked.
TEST(SingleInstance, ALaterStartHandsOverOrWaitsForTheHolderToEnd)
{
    DataFolder data;
    std::atomic<int> raised = 0;
    std::atomic<bool> ending = false;
    auto running = std::make_unique<SingleInstance>(data.support);
    ASSERT_EQ(running->claim(
                  [&] {
                      // The holder is reached but declines, so the later start gets no hand-over
                      // and keeps trying.
                      if (ending) return false;
                      ++raised;
                      return true;
                  },
                  1s),
              SingleInstance::Claim::Owner);

    const auto laterStart = [&data](std::chrono::milliseconds patience) {
        // The instance is a temporary of the worker, so a folder it comes to own is free again
        // when the call returns. The patience is captured by value because the worker may run
        // after this lambda has returned.
        return QtConcurrent::run(
            [&data, patience] { return SingleInstance(data.support).claim([] { return true; }, patience); });
    };
    QFuture<SingleInstance::Claim> later = laterStart(10s);
    ASSERT_TRUE(waitUntil([&] { return later.isFinished(); }, 15000));
    EXPECT_EQ(later.result(), SingleInstance::Claim::HandedOver);
    EXPECT_EQ(raised, 1);

    // A holder that does not answer (its loop busy, or hung).
    later = laterStart(500ms);
    // Blocks this thread without running its event loop, so the holder cannot answer: that is how
    // the hung holder is played.
    later.waitForFinished();
    EXPECT_EQ(later.result(), SingleInstance::Claim::Unanswered);

    // The holder ends while the later start waits for it, asking in vain meanwhile.
    ending = true;
    later = laterStart(20s);
    // For one second the loop runs and the holder declines. The later start must neither count
    // that as handed over nor give up.
    ASSERT_FALSE(waitUntil([&] { return later.isFinished(); }, 1000));
    running.reset();
    ASSERT_TRUE(waitUntil([&] { return later.isFinished(); }, 25000));
    EXPECT_EQ(later.result(), SingleInstance::Claim::Owner);
    // Still one: ending was set before the loop ran again, so neither the request left over from
    // the hung case nor the repeated ones are counted.
    EXPECT_EQ(raised, 1);
}
