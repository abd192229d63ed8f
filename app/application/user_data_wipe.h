#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace parlavox::storage {
class QtKeychainStore;
}

namespace parlavox::application {

// Where the App keeps the user's data, as the wipe removes it. The preferences are not a
// target: they survive a wipe.
struct WipeLocations {
    QString applicationSupport;       // the database, the log file and the models
    QString audioCache;               // "parlavox_tmp_dir"
    std::optional<QString> downloads; // the Downloads folder, when the platform has one
    QStringList keychainEntries;      // the App's keychain entries (the database key)

    // The running application's locations. Throws std::runtime_error when the
    // application-support directory cannot be determined or is not the App's own folder.
    static WipeLocations current();
};

// Removes what the App keeps of the user's data, one result line per target found: a path
// and its size, the number of keychain entries, or "FAILED " and the error. Links are removed
// as links: nothing outside the App's own folders is followed or touched. A dry run only
// lists. Each target fails on its own.
class UserDataWipe {
public:
    UserDataWipe(WipeLocations locations, storage::QtKeychainStore& keychain);

    QCoro::Task<QStringList> collectWipeTargets(bool dryRun);
    void wipeDirectoryTarget(const QString& directory, QStringList& lines, bool dryRun) const;
    void wipeFileTarget(const QString& file, QStringList& lines, bool dryRun) const;
    QCoro::Task<> wipeSecureStorage(QStringList& lines, bool dryRun);

private:
    WipeLocations locations_;
    storage::QtKeychainStore& keychain_;
};

// Sum of the lengths of the regular files below `directory`, listed without following links;
// a listing that fails stops the sum there (0 when it cannot start).
qint64 directorySize(const QString& directory);

// The report of a wipe: "would remove: " (dry run) or "removed: " before each line, or
// "nothing to remove".
QStringList wipeReport(const QStringList& lines, bool dryRun);

// Runs the wipe of the running application and writes its report on standard output (or
// "user data wipe failed: " and the error on standard error). The caller ends the process
// with status 0 afterwards, whatever happened.
QCoro::Task<> wipeUserData(bool dryRun);

} // namespace parlavox::application
