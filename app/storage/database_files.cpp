#include "database_files.h"

#include "app/core/private_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <tuple>
#include <vector>

#include <stdexcept>

namespace parlavox::storage {

QString databaseDirectory()
{
    return core::applicationSupportPath() + QStringLiteral("/databases");
}

QString databasePath()
{
    return databaseDirectory() + QStringLiteral("/parlavox.db");
}

QStringList databaseFiles()
{
    const QString path = databasePath();
    return {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"), path + QStringLiteral("-journal")};
}

QStringList setAsideDatabases(const QString& path)
{
    const QFileInfo main(path);
    const QRegularExpression pattern(
        QStringLiteral("^%1\\.unreadable-(\\d{8}-\\d{6})(?:-(\\d+))?\\.%2$")
            .arg(QRegularExpression::escape(main.completeBaseName()), QRegularExpression::escape(main.suffix())));
    struct Found {
        QString stamp;
        int attempt;
        QString path;
    };
    std::vector<Found> found;
    const QDir folder = main.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        const auto match = pattern.match(name);
        if (match.hasMatch()) found.push_back({match.captured(1), match.captured(2).toInt(), folder.filePath(name)});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.stamp, a.attempt) > std::tie(b.stamp, b.attempt);
    });
    QStringList paths;
    for (const Found& f : found) paths.append(f.path);
    return paths;
}

QStringList setAsideDatabaseFiles(const QString& path)
{
    QStringList files;
    for (const QString& database : setAsideDatabases(path)) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            if (QFileInfo::exists(database + QLatin1String(suffix))) files.append(database + QLatin1String(suffix));
        }
    }
    return files;
}

} // namespace parlavox::storage
