#pragma once

// Which instruction-set features the build of ggml's CPU back-end that suits this processor
// best has, among the shipped builds (x64, haswell, alderlake, skylakex, icelake, zen4).

#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <map>

namespace parlavox::testing {

// The instruction-set features /proc/cpuinfo lists for this processor.
inline QSet<QString> processorFlags()
{
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (!cpuinfo.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : cpuinfo.readAll().split('\n')) {
        if (!line.startsWith("flags")) continue;
        const QStringList flags = QString::fromLatin1(line.mid(line.indexOf(':') + 1)).split(u' ', Qt::SkipEmptyParts);
        return QSet<QString>(flags.begin(), flags.end());
    }
    return {};
}

// ggml's feature names, each with whether the best shipped build for this processor has it.
inline std::map<QString, bool> expectedCpuBackendFeatures()
{
    const QSet<QString> flags = processorFlags();
    const auto has = [&](std::initializer_list<const char*> names) {
        return std::all_of(names.begin(), names.end(), [&](const char* name) { return flags.contains(name); });
    };
    const bool avx2 = has({"avx", "avx2", "fma", "f16c", "bmi2", "sse4_2"});
    const bool avx512 = avx2 && has({"avx512f", "avx512cd", "avx512vl", "avx512dq", "avx512bw"});
    const bool icelake = avx512 && has({"avx512vbmi", "avx512_vnni"});
    const bool zen4 = icelake && has({"avx512_bf16"});
    const bool alderlake = avx2 && !avx512 && has({"avx_vnni"});
    return {{QStringLiteral("AVX2"), avx2},
            {QStringLiteral("AVX512"), avx512},
            {QStringLiteral("AVX512_VNNI"), icelake},
            {QStringLiteral("AVX512_BF16"), zen4},
            {QStringLiteral("AVX_VNNI"), alderlake}};
}

} // namespace parlavox::testing
