/*
 * Checks how many decoder threads are chosen for a machine. The first test feeds core counts
 * straight to the clamp, the second counts physical cores from made-up topology folders and passes
 * the result on to that clamp, and the last asks about the CPUs the test itself may run on. That
 * one changes its own CPU affinity, so it must put the old mask back before it ends.
 */
#include "app/speech/decoder_threads.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sched.h>

using namespace parlavox::speech;

namespace {

// A topology folder like /sys/devices/system/cpu: for each CPU, the list of the CPUs of its
// core (empty text: the CPU has no topology files).
QString writeTopology(const QTemporaryDir& dir, const QString& name, const std::vector<QByteArray>& coreOfCpu)
{
    const QString root = dir.filePath(name);
    for (std::size_t cpu = 0; cpu < coreOfCpu.size(); ++cpu) {
        const QString folder = QStringLiteral("%1/cpu%2/topology").arg(root).arg(cpu);
        QDir().mkpath(folder);
        // The folder already exists here, so a CPU with empty text has a topology folder without a
        // list in it. The case with a missing root covers the other way to have no topology.
        if (coreOfCpu[cpu].isEmpty()) continue;
        QFile file(folder + QStringLiteral("/core_cpus_list"));
        file.open(QIODevice::WriteOnly);
        file.write(coreOfCpu[cpu] + '\n');
    }
    return root;
}

} // namespace

TEST(DecoderThreads, OneThreadPerPhysicalCoreWithinOneToEight)
{
    // No cores still gives one thread, and 12 or 64 cores stop at 8.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {8, 8}, {12, 8}, {64, 8}};
    for (const auto& [cores, threads] : cases) EXPECT_EQ(decoderThreadCount(cores), threads) << cores;
}

TEST(DecoderThreads, SmtSiblingsCountOnceAmongTheAllowedCpus)
{
    QTemporaryDir dir;
    const QString plain = writeTopology(dir, QStringLiteral("plain"), {"0", "1", "2", "3", "4", "5", "6", "7"});
    // Four cores with two threads each, numbered as the kernel does: core n holds n and n + 4.
    const QString smt = writeTopology(dir, QStringLiteral("smt"),
                                      {"0,4", "1,5", "2,6", "3,7", "0,4", "1,5", "2,6", "3,7"});
    // Ranges, as on larger machines: 16 cores, threads n and n + 16.
    std::vector<QByteArray> big;
    // CPUs 5 and 21 both get "5,21": siblings share the same text, which makes 16 different lists
    // for 32 CPUs.
    for (int cpu = 0; cpu < 32; ++cpu)
        big.push_back(QByteArray::number(cpu % 16) + ',' + QByteArray::number(cpu % 16 + 16));
    const QString large = writeTopology(dir, QStringLiteral("large"), big);
    const QString bare = writeTopology(dir, QStringLiteral("bare"), {"", "", "", ""});

    struct Case {
        const char* why;
        QString root;
        std::vector<int> cpus;
        int cores;
        int threads;
    };
    const Case cases[] = {
        {"eight cores without SMT", plain, {0, 1, 2, 3, 4, 5, 6, 7}, 8, 8},
        {"two of them (taskset -c 0,1)", plain, {0, 1}, 2, 2},
        {"four cores of two threads", smt, {0, 1, 2, 3, 4, 5, 6, 7}, 4, 4},
        {"two siblings of one core", smt, {0, 4}, 1, 1},
        {"one thread of each of two cores", smt, {0, 1}, 2, 2},
        {"sixteen cores of two threads", large,
         std::vector<int>{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                          16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
         16, 8},
        {"no topology: every CPU counts", bare, {0, 1, 2, 3}, 4, 4},
        {"no such CPU folder at all", dir.filePath(QStringLiteral("missing")), {0, 1}, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(physicalCoreCount(c.root, c.cpus), c.cores);
        EXPECT_EQ(decoderThreadCount(physicalCoreCount(c.root, c.cpus)), c.threads);
    }
}

TEST(DecoderThreads, FollowTheCpusThisProcessMayUse)
{
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof(original), &original), 0);
    // CPU 0 may be outside the allowed set, for example in a container, so the first allowed one
    // is looked up.
    int first = 0;
    while (!CPU_ISSET(first, &original)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    // The count is kept and the mask restored before anything is compared, so a wrong count cannot
    // leave later tests on one CPU.
    const int confined = decoderThreadCount();
    ASSERT_EQ(sched_setaffinity(0, sizeof(original), &original), 0);
    EXPECT_EQ(confined, 1);
    // The expected value is computed, as the number of cores differs between machines.
    EXPECT_EQ(decoderThreadCount(), std::min(physicalCoreCount(), 8));
}
