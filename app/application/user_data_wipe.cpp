/*
 * Deletes the user's data from disk and keychain, or lists it in a dry run. wipeUserData resolves
 * the locations first, so a refused location stops the wipe before the first deletion;
 * collectWipeTargets then handles two folders, one file in Downloads and the keychain in turn.
 * These steps append to one shared list and turn their own exceptions into a FAILED line, so a
 * failing target does not keep the next from being tried. wipeReport prepares the list for output.
 */
#include "app/application/user_data_wipe.h"

#include "app/models/format_byte_size.h"
#include "app/audio/audio_cache_directory.h"
#include "app/storage/database_provider.h"
#include "app/storage/qt_keychain_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace parlavox::application {

namespace fs = std::filesystem;

namespace {

fs::path toPath(const QString& path)
{
    return fs::path(path.toStdString());
}

QString describe(const std::error_code& error)
{
    return QString::fromStdString(error.message());
}

// Removes a path without following links: a link is removed as a link, a folder with what is
// inside it (links inside are removed, never their targets).
void removeTree(const QString& path)
{
    // The error code becomes an exception that wipeDirectoryTarget reports as a FAILED line. What
    // was deleted before the error stays deleted.
    std::error_code error;
    fs::remove_all(toPath(path), error);
    if (error) throw std::runtime_error(describe(error).toStdString());
}

void writeLine(std::FILE* stream, const QString& line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

WipeLocations WipeLocations::current()
{
    WipeLocations locations;
    locations.applicationSupport = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Without the application's own name the location would be a folder shared with other
    // applications: refuse rather than remove it.
    const QString ownName = QCoreApplication::applicationName();
    // cleanPath drops a trailing slash, which would leave an empty last section: "/data/Org/App/"
    // gives "App", and that must equal the application name exactly.
    if (locations.applicationSupport.isEmpty() || ownName.isEmpty()
        || QDir::cleanPath(locations.applicationSupport).section(QLatin1Char('/'), -1) != ownName) {
        throw std::runtime_error("the application-support directory cannot be determined");
    }
    locations.audioCache = audio::audioCacheDirectoryPath();
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Left empty when the platform gives no such folder; collectWipeTargets then skips the file
    // there.
    if (!downloads.isEmpty()) locations.downloads = downloads;
    locations.keychainEntries = {storage::databaseKeyEntry};
    return locations;
}

// The total is informative only: after an error it is the sum so far, and the removal does not
// depend on it.
qint64 directorySize(const QString& directory)
{
    qint64 total = 0;
    std::error_code error;
    // With no options set, the iterator does not descend into linked folders, so their contents
    // are not counted.
    fs::recursive_directory_iterator it(toPath(directory), fs::directory_options::none, error);
    if (error) return 0;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        // Looks at the entry itself: a link to a large file is not a regular file here and adds
        // nothing.
        const fs::file_status status = it->symlink_status(error);
        if (error) break;
        if (!fs::is_regular_file(status)) continue;
        const std::uintmax_t size = it->file_size(error);
        // On failure file_size returns the largest value of its type, so the error must be tested
        // before the addition.
        if (error) break;
        total += qint64(size);
    }
    return total;
}

QStringList wipeReport(const QStringList& lines, bool dryRun)
{
    if (lines.isEmpty()) return {QStringLiteral("nothing to remove")};
    QStringList report;
    for (const QString& line : lines) {
        report << (dryRun ? QStringLiteral("would remove") : QStringLiteral("removed")) + QStringLiteral(": ") + line;
    }
    return report;
}

UserDataWipe::UserDataWipe(WipeLocations locations, storage::QtKeychainStore& keychain)
    : locations_(std::move(locations)), keychain_(keychain)
{}

void UserDataWipe::wipeDirectoryTarget(const QString& directory, QStringList& lines, bool dryRun) const
{
    try {
        std::error_code error;
        // The status of the path itself, so a link whose target is gone still counts as present
        // and is removed. An absent path adds no line.
        const fs::file_status status = fs::symlink_status(toPath(directory), error);
        if (error || !fs::exists(status)) return;
        // A link in the folder's place is removed as a link; its target is not the App's.
        const qint64 size = fs::is_directory(status) ? directorySize(directory) : 0;
        // The size is already measured at this point; after the removal there would be nothing
        // left to count.
        if (!dryRun) removeTree(directory);
        // Reached only when the removal did not throw, so a target gets either this line or the
        // FAILED one, not both.
        lines << directory + QStringLiteral(" (") + models::formatByteSize(size) + QStringLiteral(")");
    } catch (const std::exception& error) {
        lines << QStringLiteral("FAILED ") + directory + QStringLiteral(": ") + QString::fromUtf8(error.what());
    }
}

void UserDataWipe::wipeFileTarget(const QString& file, QStringList& lines, bool dryRun) const
{
    try {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(toPath(file), error);
        if (error || !fs::exists(status)) return;
        qint64 size = 0;
        if (fs::is_regular_file(status)) {
            size = qint64(fs::file_size(toPath(file), error));
            if (error) throw std::runtime_error(describe(error).toStdString());
        } else if (fs::is_directory(status)) {
            // Refused explicitly because fs::remove would delete an empty folder of that name. A
            // link is neither case: it keeps size 0 and is itself removed.
            throw std::runtime_error("not a file");
        }
        if (!dryRun) {
            fs::remove(toPath(file), error);
            if (error) throw std::runtime_error(describe(error).toStdString());
        }
        lines << file + QStringLiteral(" (") + models::formatByteSize(size) + QStringLiteral(")");
    } catch (const std::exception& error) {
        lines << QStringLiteral("FAILED ") + file + QStringLiteral(": ") + QString::fromUtf8(error.what());
    }
}

// Reads the entries first and removes afterwards, so a dry run goes through the same reads and
// gives the same count. lines is used after suspensions, so the caller's list must outlive the
// task; collectWipeTargets awaits it with the list in its own frame.
QCoro::Task<> UserDataWipe::wipeSecureStorage(QStringList& lines, bool dryRun)
{
    QString failure;
    try {
        QStringList present;
        for (const QString& entry : locations_.keychainEntries) {
            auto reading = keychain_.read(entry);
            const std::optional<QString> value = co_await std::move(reading);
            if (value) present << entry;
        }
        // No entry found means no line, which lets a wipe with no other target end as "nothing to
        // remove".
        if (present.isEmpty()) co_return;
        if (!dryRun) {
            for (const QString& entry : present) {
                auto removing = keychain_.remove(entry);
                co_await std::move(removing);
            }
        }
        // Added after the last removal: if one throws, the count is skipped and the FAILED line
        // stands alone, even when earlier entries are already gone.
        lines << QString::number(present.size()) + QStringLiteral(" secure storage entries");
    } catch (const storage::KeyStoreError& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!failure.isEmpty()) lines << QStringLiteral("FAILED secure storage: ") + failure;
}

QCoro::Task<QStringList> UserDataWipe::collectWipeTargets(bool dryRun)
{
    QStringList lines;
    wipeDirectoryTarget(locations_.applicationSupport, lines, dryRun);
    wipeDirectoryTarget(locations_.audioCache, lines, dryRun);
    if (locations_.downloads) {
        // Only this one file is a target; the Downloads folder and its other contents stay.
        wipeFileTarget(*locations_.downloads + QStringLiteral("/parlavox_logs.txt"), lines, dryRun);
    }
    auto secure = wipeSecureStorage(lines, dryRun);
    co_await std::move(secure);
    co_return lines;
}

QCoro::Task<> wipeUserData(bool dryRun)
{
    QString failure;
    QStringList report;
    try {
        storage::QtKeychainStore keychain;
        // The wipe keeps a reference to the local keychain, so the collection has to be awaited
        // inside this block, before both are destroyed.
        UserDataWipe wipe(WipeLocations::current(), keychain);
        auto collecting = wipe.collectWipeTargets(dryRun);
        report = wipeReport(co_await std::move(collecting), dryRun);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!failure.isEmpty()) {
        writeLine(stderr, QStringLiteral("user data wipe failed: ") + failure);
    } else {
        for (const QString& line : report) writeLine(stdout, line);
    }
    // Output sent to a file or pipe is usually buffered, and the lines could be lost if the
    // process ends without flushing.
    std::fflush(stdout);
    std::fflush(stderr);
}

} // namespace parlavox::application
