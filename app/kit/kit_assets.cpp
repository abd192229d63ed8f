#include "kit_assets.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE names a global function: it must be used outside any namespace.
static void initKitAssets()
{
    Q_INIT_RESOURCE(parlavox_assets);
    Q_INIT_RESOURCE(parlavox_fonts);
}

namespace parlavox::kit {

void ensureKitAssets()
{
    static std::once_flag once;
    std::call_once(once, initKitAssets);
}

} // namespace parlavox::kit
