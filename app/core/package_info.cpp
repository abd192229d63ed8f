/*
 * Keeps one process-wide copy of the application's names and version behind a mutex. The first
 * cachePackageInfo() call fills it, so the application object must have its names and version by
 * then; cachedPackageInfo() hands out copies under the same lock.
 */
#include "package_info.h"

#include <QGuiApplication>
#include <QMutex>

namespace parlavox::core {

namespace {

QMutex& infoMutex()
{
    static QMutex mutex;
    return mutex;
}

std::optional<PackageInfo>& stored()
{
    static std::optional<PackageInfo> info;
    return info;
}

} // namespace

void cachePackageInfo()
{
    QMutexLocker lock(&infoMutex());
    if (stored()) return;
    PackageInfo info;
    info.appName = QCoreApplication::applicationName();
    info.packageName = QGuiApplication::desktopFileName();
    if (info.packageName.isEmpty()) info.packageName = info.appName;
    // The version stays whole: "1.2.0+7" is kept as it is, and without a "+" the build number is
    // empty.
    info.version = QCoreApplication::applicationVersion();
    // A build number, when there is one, follows a "+" in the version ("1.2.0+7").
    info.buildNumber = info.version.section(QLatin1Char('+'), 1);
    stored() = info;
}

std::optional<PackageInfo> cachedPackageInfo()
{
    QMutexLocker lock(&infoMutex());
    return stored();
}

} // namespace parlavox::core
