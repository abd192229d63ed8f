#pragma once

#include "app/models/model_descriptor.h"

#include <QMap>
#include <QString>

#include <optional>

namespace parlavox::core {
class PreferencesStore;
}

namespace parlavox::models {

// The fingerprints of the copies that passed their digest test, kept in the preferences under
// the file name, so that the start-up scan tests again only a copy that changed. Loaded on
// first use; a stored value that is not a map of texts is dropped whole.
class VerificationCache {
public:
    static inline const QString preferenceKey = QStringLiteral("model_verification_cache_v1");

    explicit VerificationCache(core::PreferencesStore& preferences);

    QMap<QString, QString> load();
    void save(const QMap<QString, QString>& cache);
    void record(const ModelDescriptor& descriptor, const QString& locatedFile);
    void forget(const ModelDescriptor& descriptor);
    bool isFingerprintCached(const ModelDescriptor& descriptor, const QString& locatedFile) const;

    // The fingerprint kept: the file's for a single-file model; for an archive model every
    // listed file of the folder, so that touching any of them forces a new test.
    static std::optional<QString> modelFingerprint(const ModelDescriptor& descriptor, const QString& locatedFile);

private:
    core::PreferencesStore& preferences_;
    std::optional<QMap<QString, QString>> cache_;
};

} // namespace parlavox::models
