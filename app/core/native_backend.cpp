/*
 * Gives each native backend its lowercase name, which the search over backends uses in its failure
 * texts.
 */
#include "app/core/native_backend.h"

namespace parlavox::core {

QString nativeBackendName(NativeBackend backend)
{
    switch (backend) {
    case NativeBackend::metal: return QStringLiteral("metal");
    case NativeBackend::cpu: return QStringLiteral("cpu");
    case NativeBackend::cuda: return QStringLiteral("cuda");
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return QStringLiteral("cpu");
}

} // namespace parlavox::core
