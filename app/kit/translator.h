#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace parlavox::kit {

// The translation tables of the five interface languages, read once from
// ":/assets/translations/<code>.json". A value is a text, or an object of texts keyed by
// plural category ("zero", "one", "two", "few", "many", "other").
class TranslationCatalog {
public:
    static const QStringList& languages(); // fr, en, de, it, es
    static const TranslationCatalog& instance();

    explicit TranslationCatalog(QHash<QString, QJsonObject> tables);

    // The key's entry in that language, or none when it is absent or empty.
    std::optional<QJsonValue> entry(const QString& language, const QString& key) const;
    const QJsonObject& table(const QString& language) const;

private:
    QHash<QString, QJsonObject> tables_;
};

// Fills "{name}" from `named` and each "{}" from `positional`, left to right, in one pass
// (inserted texts are never scanned again). A placeholder without a value stays visible;
// surplus positional values are ignored.
QString fillPlaceholders(const QString& text, const QVariantMap& named, const QStringList& positional);

// The placeholders of a text in order of appearance ("{}" for positional ones).
QStringList placeholdersOf(const QString& text);

// A deprecated language subtag's preferred value (IANA registry), else the code unchanged.
QString preferredLanguageSubtag(const QString& code);

// The language subtag of a locale tag ("fr-FR", "fr_FR", "iw" → "fr", "fr", "he").
QString languageSubtagOf(const QString& localeTag);

// ICU plural category of a number in a language ("one", "other", ...).
QString pluralCategory(const QString& language, double count);

// The translate functions of one engine: the locale installed for its window and lookups
// in the catalogue. A key missing in the language falls back to French, then to the key.
class Translator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString localeTag READ localeTag NOTIFY localeChanged)
public:
    explicit Translator(const TranslationCatalog& catalog, QObject* parent = nullptr);

    static Translator* forEngine(QQmlEngine* engine);
    static Translator* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    QString localeTag() const { return localeTag_; }
    // Installs the interface locale (BCP 47 or Qt form). Every binding that read a text or the
    // language through this object (from QML, or from C++ while a binding is evaluated)
    // re-evaluates.
    void setLocaleTag(const QString& tag);

    Q_INVOKABLE QString translateKey(const QString& key) const;
    // Plural entries pick their form from the named argument "count".
    Q_INVOKABLE QString translate(const QString& key, const QVariantMap& named = {},
                                  const QStringList& positional = {}) const;
    Q_INVOKABLE QString currentLanguageCode() const;

signals:
    void localeChanged();

private:
    QString textOf(const QString& key, const QVariantMap& named) const;
    // Makes the binding being evaluated, if any, depend on localeTag.
    void captureLocale() const;

    const TranslationCatalog& catalog_;
    QString localeTag_ = QStringLiteral("fr");
};

// The translate functions for C++ callers, given any object of a view (its engine's locale).
QString translateKey(const QObject* context, const QString& key);
QString translate(const QObject* context, const QString& key, const QVariantMap& named = {},
                  const QStringList& positional = {});
QString currentLanguageCode(const QObject* context);

} // namespace parlavox::kit
