#pragma once

#include <QString>

#include <vector>

namespace parlavox::speech {

// Physical cores among the given logical CPUs: CPUs that share a core (SMT siblings, as the
// kernel's topology folder under `cpuRoot` lists them) count once. A CPU whose topology
// cannot be read counts as a core of its own.
int physicalCoreCount(const QString& cpuRoot, const std::vector<int>& cpus);
// The physical cores this process may run on (its CPU affinity).
int physicalCoreCount();

// Threads of each native decoder: one per physical core, 1..8.
int decoderThreadCount(int physicalCores);
int decoderThreadCount();

} // namespace parlavox::speech
