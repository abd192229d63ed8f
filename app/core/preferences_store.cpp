#include "preferences_store.h"

#include "app/core/app_logger.h"
#include "app/core/error.h"
#include "app/core/private_folder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace parlavox::core {

namespace {

// The settings file is the user's only, and so is its folder when it is the application's own:
// both are made so before QSettings first writes, and its rewrites (a new file renamed into
// place) keep the mode of the file they replace.
void keepPrivate(const QString& file)
{
    try {
        const QString folder = QFileInfo(file).absolutePath();
        const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (QDir(folder) == QDir(configHome)) {
            makePrivateDirectory(folder);
        } else {
            ensurePrivateDirectory(folder);
        }
        ensurePrivateFile(file);
    } catch (const std::exception& e) {
        AppLogger::instance().warning(QStringLiteral("The settings file could not be made private: ") + failureText(e));
    }
}

} // namespace

PreferencesStore::PreferencesStore() = default;
PreferencesStore::~PreferencesStore() = default;

QSettings& PreferencesStore::instance()
{
    if (!settings_) open();
    return *settings_;
}

void PreferencesStore::open()
{
    settings_ = std::make_unique<QSettings>();
    keepPrivate(settings_->fileName());
    // QSettings reads its file on first access; only then does its status tell.
    settings_->allKeys();
    if (settings_->status() != QSettings::FormatError) return;

    const QFileInfo file(settings_->fileName());
    settings_.reset();
    const QString stem = file.absolutePath() + QLatin1Char('/') + file.completeBaseName()
        + QStringLiteral(".unreadable-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem + QLatin1Char('.') + file.suffix();
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n) + QLatin1Char('.') + file.suffix();
    if (QFile::rename(file.absoluteFilePath(), aside)) {
        unreadableFile_ = aside;
        AppLogger::instance().warning(QStringLiteral("The settings file could not be read; it was moved aside as ")
                                      + aside + QStringLiteral(" and the settings start empty."));
    } else {
        unreadableFile_ = QString();
        AppLogger::instance().warning(QStringLiteral("The settings file could not be read nor moved aside: ")
                                      + file.absoluteFilePath());
    }
    settings_ = std::make_unique<QSettings>();
    keepPrivate(settings_->fileName());
}

std::optional<QString> PreferencesStore::unreadableFile()
{
    instance();
    return unreadableFile_;
}

std::optional<QString> PreferencesStore::readStringPreference(const QString& key)
{
    const QVariant value = instance().value(key);
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

void PreferencesStore::writeStringPreference(const QString& key, const QString& value)
{
    instance().setValue(key, value);
}

std::optional<bool> PreferencesStore::readBoolPreference(const QString& key)
{
    const QVariant value = instance().value(key);
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        // The settings file keeps every value as text.
        const QString text = value.toString();
        if (text == QStringLiteral("true")) return true;
        if (text == QStringLiteral("false")) return false;
    }
    return std::nullopt;
}

} // namespace parlavox::core
