#pragma once

#include <QString>

#include <optional>

namespace parlavox::core {

// What the application knows about its own package.
struct PackageInfo {
    QString appName;
    QString packageName; // the desktop file name, else the application name
    QString version;
    QString buildNumber;
};

// Reads the package information from the application object once and keeps it for the rest
// of the process; later calls do nothing.
void cachePackageInfo();

// The cached information, or nothing before cachePackageInfo().
std::optional<PackageInfo> cachedPackageInfo();

// True in the production build (CMake option PARLAVOX_PRODUCTION), whose diagnostic logger is
// silent.
constexpr bool isProductionBundle()
{
#ifdef PARLAVOX_PRODUCTION
    return true;
#else
    return false;
#endif
}

} // namespace parlavox::core
