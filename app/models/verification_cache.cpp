/*
 * Remembers which model copies were verified by storing a fingerprint for each file name as one
 * JSON object in the preferences. load reads it into memory once, and save replaces memory and
 * preference together. record and forget are both a load, a change and a save. isFingerprintCached
 * compares the remembered fingerprint with one taken from the disk now, so a changed copy no
 * longer matches.
 */
#include "app/models/verification_cache.h"

#include "app/core/preferences_store.h"
#include "app/models/file_digest.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace parlavox::models {

VerificationCache::VerificationCache(core::PreferencesStore& preferences) : preferences_(preferences) {}

QMap<QString, QString> VerificationCache::load()
{
    if (cache_) return *cache_;
    QMap<QString, QString> cache;
    if (const auto stored = preferences_.readStringPreference(preferenceKey)) {
        const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
        if (document.isObject()) {
            const QJsonObject object = document.object();
            for (auto it = object.begin(); it != object.end(); ++it) {
                if (!it.value().isString()) {
                    // Entries already read are dropped as well, so the result is never half a map.
                    cache.clear();
                    break;
                }
                cache.insert(it.key(), it.value().toString());
            }
        }
    }
    // Kept even when empty, so a missing or unusable preference is not parsed again on the next
    // call.
    cache_ = cache;
    return cache;
}

void VerificationCache::save(const QMap<QString, QString>& cache)
{
    cache_ = cache;
    QJsonObject object;
    for (auto it = cache.begin(); it != cache.end(); ++it) object.insert(it.key(), it.value());
    preferences_.writeStringPreference(preferenceKey,
                                       QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

std::optional<QString> VerificationCache::modelFingerprint(const ModelDescriptor& descriptor,
                                                           const QString& locatedFile)
{
    if (!descriptor.isArchive()) return fileFingerprint(locatedFile);
    const QDir folder = QFileInfo(locatedFile).dir();
    QStringList parts;
    for (const auto& [name, digest] : descriptor.extractedChecksums) {
        const auto fingerprint = fileFingerprint(folder.filePath(name));
        // One listed file without a fingerprint leaves the whole archive without one, so an
        // incomplete folder cannot match.
        if (!fingerprint) return std::nullopt;
        parts << *fingerprint;
    }
    // Fingerprints "a" and "b" give "a;b". The order follows extractedChecksums, so a different
    // order there gives a different fingerprint and a new test.
    return parts.join(QLatin1Char(';'));
}

void VerificationCache::record(const ModelDescriptor& descriptor, const QString& locatedFile)
{
    const auto fingerprint = modelFingerprint(descriptor, locatedFile);
    // Nothing is stored for a copy that cannot be fingerprinted, and an older entry stays as it
    // was.
    if (!fingerprint) return;
    QMap<QString, QString> cache = load();
    cache.insert(descriptor.fileName, *fingerprint);
    save(cache);
}

void VerificationCache::forget(const ModelDescriptor& descriptor)
{
    QMap<QString, QString> cache = load();
    // The preference is written only if an entry was there to remove.
    if (cache.remove(descriptor.fileName) > 0) save(cache);
}

bool VerificationCache::isFingerprintCached(const ModelDescriptor& descriptor, const QString& locatedFile) const
{
    // Being const, this reads no preferences: until load or save has filled cache_, every copy
    // counts as untested.
    if (!cache_) return false;
    const auto it = cache_->constFind(descriptor.fileName);
    if (it == cache_->cend()) return false;
    const auto fingerprint = modelFingerprint(descriptor, locatedFile);
    return fingerprint && *fingerprint == *it;
}

} // namespace parlavox::models
