/*
 * Derives a decoder's thread count from the machine: the affinity mask gives the usable CPUs, the
 * kernel's topology files group them into cores, and the number of groups is clamped.
 */
#include "app/speech/decoder_threads.h"

#include <QFile>
#include <QSet>
#include <QThread>

#include <algorithm>

#include <sched.h>

namespace parlavox::speech {

namespace {

// The logical CPUs this process may run on; empty when the mask cannot be read.
std::vector<int> allowedCpus()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof(mask), &mask) != 0) return {};
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &mask)) cpus.push_back(cpu);
    }
    return cpus;
}

QByteArray readTrimmed(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().trimmed();
}

} // namespace

int physicalCoreCount(const QString& cpuRoot, const std::vector<int>& cpus)
{
    QSet<QByteArray> cores;
    for (const int cpu : cpus) {
        const QString topology = QStringLiteral("%1/cpu%2/topology/").arg(cpuRoot).arg(cpu);
        // The sibling list itself is the set key: CPUs 0 and 4 on one core both read "0,4" and
        // leave one entry. The second file is the older kernel name for the same list.
        QByteArray siblings = readTrimmed(topology + QStringLiteral("core_cpus_list"));
        if (siblings.isEmpty()) siblings = readTrimmed(topology + QStringLiteral("thread_siblings_list"));
        // Without topology a CPU stands for itself.
        cores.insert(siblings.isEmpty() ? QByteArray("cpu") + QByteArray::number(cpu) : siblings);
    }
    return int(cores.size());
}

int physicalCoreCount()
{
    const std::vector<int> cpus = allowedCpus();
    // With an unreadable mask the logical CPUs are counted instead, so SMT siblings count
    // separately here.
    if (cpus.empty()) return QThread::idealThreadCount();
    return physicalCoreCount(QStringLiteral("/sys/devices/system/cpu"), cpus);
}

int decoderThreadCount(int physicalCores)
{
    // 0 becomes 1 and 12 becomes 8.
    return std::clamp(physicalCores, 1, 8);
}

int decoderThreadCount()
{
    return decoderThreadCount(physicalCoreCount());
}

} // namespace parlavox::speech
