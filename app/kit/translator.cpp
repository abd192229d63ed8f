/*
 * Finds interface texts by key in per-language JSON tables and fills in their placeholders. The
 * catalog is loaded once for the process, while each engine has its own translator holding the
 * current locale tag. A lookup reduces the tag to a language, tries that language, then French,
 * and finally answers with the key; plural entries are narrowed to one form before placeholders
 * are filled. The free functions at the end reach the translator through the engine of a given
 * object and still give a result when there is none.
 */
#include "translator.h"

#include "kit_assets.h"
#include "kit_log.h"

#include <QFile>
#include <QJSEngine>
#include <QJsonDocument>
#include <QQmlEngine>

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <memory>

namespace parlavox::kit {

namespace {

const char* const kTranslatorObjectName = "parlavox.kit.translator";
// Used when a text is missing in the current language, and as the language code when no engine is
// found.
const QString kFallbackLanguage = QStringLiteral("fr");

// Deprecated language subtags and their preferred values (IANA Language Subtag Registry).
const QHash<QString, QString>& deprecatedSubtags()
{
    static const QHash<QString, QString> table = [] {
        static const char* const pairs[][2] = {
            {"in", "id"},   {"iw", "he"},   {"ji", "yi"},   {"jw", "jv"},   {"mo", "ro"},   {"aam", "aas"},
            {"adp", "dz"},  {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"}, {"bjd", "drl"}, {"ccq", "rki"},
            {"cjr", "mom"}, {"cka", "cmr"}, {"cmk", "xch"}, {"coy", "pij"}, {"cqu", "quh"}, {"drh", "khk"},
            {"drw", "prs"}, {"gav", "dev"}, {"gfx", "vaj"}, {"ggn", "gvr"}, {"gti", "nyc"}, {"guv", "duz"},
            {"hrr", "jal"}, {"ibi", "opa"}, {"ilw", "gal"}, {"jeg", "oyb"}, {"kgc", "tdf"}, {"kgh", "kml"},
            {"koj", "kwv"}, {"krm", "bmf"}, {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"}, {"kxe", "tvd"},
            {"kzj", "dtp"}, {"kzt", "dtp"}, {"lii", "raq"}, {"lmm", "rmx"}, {"meg", "cir"}, {"mst", "mry"},
            {"mwj", "vaj"}, {"myt", "mry"}, {"nad", "xny"}, {"ncp", "kdz"}, {"nnx", "ngv"}, {"nts", "pij"},
            {"oun", "vaj"}, {"pcr", "adx"}, {"pmc", "huw"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"},
            {"pry", "prt"}, {"puz", "pub"}, {"sca", "hle"}, {"skk", "oyb"}, {"tdu", "dtp"}, {"thc", "tpo"},
            {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"}, {"tlw", "weo"}, {"tmp", "tyj"}, {"tne", "kak"},
            {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"}, {"xba", "cax"}, {"xia", "acn"}, {"xkh", "waw"},
            {"xsj", "suj"}, {"ybd", "rki"}, {"yma", "lrr"}, {"ymt", "mtm"}, {"yos", "zom"}, {"yuu", "yug"},
        };
        QHash<QString, QString> t;
        // Keys are lower case, so a code has to be lowered before it is looked up, as
        // languageSubtagOf does.
        for (const auto& pair : pairs) t.insert(QLatin1String(pair[0]), QLatin1String(pair[1]));
        return t;
    }();
    return table;
}

// A language whose file is missing or unreadable gets no table; its lookups then fall through to
// French instead of failing.
QHash<QString, QJsonObject> loadTables()
{
    ensureKitAssets();
    QHash<QString, QJsonObject> tables;
    for (const QString& language : TranslationCatalog::languages()) {
        QFile file(QStringLiteral(":/assets/translations/%1.json").arg(language));
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(kitLog, "Missing translation file for %s", qUtf8Printable(language));
            continue;
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        // Also rejects valid JSON whose top level is an array, since entries are read by key.
        if (!document.isObject()) {
            qCWarning(kitLog, "Unreadable translation file for %s: %s", qUtf8Printable(language),
                      qUtf8Printable(error.errorString()));
            continue;
        }
        tables.insert(language, document.object());
    }
    return tables;
}

// Climbs the parent chain, because an object created in C++ may have no QML engine of its own
// while an ancestor has one. A null context yields null.
QQmlEngine* engineOf(const QObject* context)
{
    for (const QObject* o = context; o; o = o->parent()) {
        if (auto* engine = qobject_cast<QQmlEngine*>(const_cast<QObject*>(o))) return engine;
        if (QQmlEngine* engine = qmlEngine(o)) return engine;
    }
    return nullptr;
}

// An empty text counts as missing, so an untranslated entry falls back to French. A plural entry
// needs a non-empty "other" form, because textOf relies on it when a category is absent.
bool isUsable(const QJsonValue& value)
{
    if (value.isString()) return !value.toString().isEmpty();
    if (value.isObject()) return !value.toObject().value(QStringLiteral("other")).toString().isEmpty();
    return false;
}

} // namespace

// These codes name the asset files and are also the keys of the loaded tables.
const QStringList& TranslationCatalog::languages()
{
    static const QStringList codes{QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("de"),
                                   QStringLiteral("it"), QStringLiteral("es")};
    return codes;
}

const TranslationCatalog& TranslationCatalog::instance()
{
    static const TranslationCatalog catalog(loadTables());
    return catalog;
}

TranslationCatalog::TranslationCatalog(QHash<QString, QJsonObject> tables) : tables_(std::move(tables)) {}

std::optional<QJsonValue> TranslationCatalog::entry(const QString& language, const QString& key) const
{
    const auto table = tables_.constFind(language);
    if (table == tables_.constEnd()) return std::nullopt;
    const QJsonValue value = table->value(key);
    // An absent key arrives here as an undefined value, which isUsable rejects like an empty text.
    if (!isUsable(value)) return std::nullopt;
    return value;
}

const QJsonObject& TranslationCatalog::table(const QString& language) const
{
    // Gives the returned reference something lasting to point to when the language has no table.
    static const QJsonObject empty;
    const auto it = tables_.constFind(language);
    return it == tables_.constEnd() ? empty : *it;
}

// Works in a single pass and never rescans inserted text, so braces inside an argument stay as
// they are. "{count} of {}" with count 2 and the positional value "5" becomes "2 of 5". A
// placeholder without a matching argument is copied unchanged.
QString fillPlaceholders(const QString& text, const QVariantMap& named, const QStringList& positional)
{
    QString out;
    out.reserve(text.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (text.at(i) == QLatin1Char('{')) {
            const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
            if (close > i) {
                const QString name = text.mid(i + 1, close - i - 1);
                if (name.isEmpty() && next < positional.size()) {
                    out += positional.at(next++);
                    i = close + 1;
                    continue;
                }
                // A name containing another opening brace is no placeholder: in "{a{b}" the first
                // brace is copied as text and "{b}" is then matched by itself.
                if (!name.isEmpty() && !name.contains(QLatin1Char('{')) && named.contains(name)) {
                    out += named.value(name).toString();
                    i = close + 1;
                    continue;
                }
            }
        }
        out += text.at(i++);
    }
    return out;
}

// Lists placeholders with their braces, in text order and with repeats, so "{a{b}" yields only
// "{b}".
QStringList placeholdersOf(const QString& text)
{
    QStringList found;
    for (qsizetype i = text.indexOf(QLatin1Char('{')); i >= 0; i = text.indexOf(QLatin1Char('{'), i + 1)) {
        const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
        // Without a closing brace after this point, no later opening brace can be completed
        // either.
        if (close < 0) break;
        const QString name = text.mid(i + 1, close - i - 1);
        if (!name.contains(QLatin1Char('{'))) found << QLatin1Char('{') + name + QLatin1Char('}');
    }
    return found;
}

QString preferredLanguageSubtag(const QString& code)
{
    return deprecatedSubtags().value(code, code);
}

// Accepts both separators: "fr-CH" gives "fr", and "iw_IL" gives "iw", which is then replaced by
// "he".
QString languageSubtagOf(const QString& localeTag)
{
    QString language = localeTag.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    return preferredLanguageSubtag(language.toLower());
}

// The category depends on the language: a count of 0 is "one" in French but "other" in English. If
// ICU cannot supply rules, the answer is "other", the form every usable plural entry has.
QString pluralCategory(const QString& language, double count)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(language.toUtf8().constData());
    std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(locale, status));
    if (U_FAILURE(status) || !rules) return QStringLiteral("other");
    const icu::UnicodeString category = rules->select(count);
    std::string utf8;
    category.toUTF8String(utf8);
    return QString::fromStdString(utf8);
}

Translator::Translator(const TranslationCatalog& catalog, QObject* parent) : QObject(parent), catalog_(catalog) {}

Translator* Translator::forEngine(QQmlEngine* engine)
{
    Q_ASSERT(engine);
    auto* translator = engine->findChild<Translator*>(QLatin1String(kTranslatorObjectName), Qt::FindDirectChildrenOnly);
    if (!translator) {
        translator = new Translator(TranslationCatalog::instance(), engine);
        translator->setObjectName(QLatin1String(kTranslatorObjectName));
        // The engine deletes the translator as its parent, so the QML garbage collector must leave
        // it alone.
        QJSEngine::setObjectOwnership(translator, QJSEngine::CppOwnership);
    }
    return translator;
}

Translator* Translator::create(QQmlEngine* qmlEngine, QJSEngine*)
{
    return forEngine(qmlEngine);
}

void Translator::setLocaleTag(const QString& tag)
{
    if (tag == localeTag_) return;
    localeTag_ = tag;
    emit localeChanged();
}

void Translator::captureLocale() const
{
    // A binding that reads a text through a function call depends on no property of its own:
    // the lookup makes it depend on the locale, so that it follows a live change.
    auto* engine = qobject_cast<QQmlEngine*>(parent());
    // A translator whose parent is not an engine has no binding to register with.
    if (!engine) return;
    // The property is found by its name as a string, so renaming localeTag means changing this
    // line too.
    static const QMetaProperty locale = staticMetaObject.property(staticMetaObject.indexOfProperty("localeTag"));
    engine->captureProperty(const_cast<Translator*>(this), locale);
}

QString Translator::currentLanguageCode() const
{
    // Since textOf gets its language here, each text lookup registers the dependency as well.
    captureLocale();
    return languageSubtagOf(localeTag_);
}

QString Translator::textOf(const QString& key, const QVariantMap& named) const
{
    const QString language = currentLanguageCode();
    std::optional<QJsonValue> value = catalog_.entry(language, key);
    if (!value && language != kFallbackLanguage) value = catalog_.entry(kFallbackLanguage, key);
    if (!value) return key;
    if (value->isString()) return value->toString();
    // Plural forms: the category of the "count" argument in the language of the text found.
    const QJsonObject forms = value->toObject();
    const QVariant count = named.value(QStringLiteral("count"));
    // A missing or non-numeric count leaves this false and selects the "other" form.
    bool ok = false;
    const double n = count.toDouble(&ok);
    // The entry is looked up again to learn which language supplied the text. If German lacks it
    // and the French entry is used, a count of 0 has to follow the French rule and select "one".
    const QString category = ok ? pluralCategory(catalog_.entry(language, key) ? language : kFallbackLanguage, n)
                                : QStringLiteral("other");
    const QString text = forms.value(category).toString();
    return text.isEmpty() ? forms.value(QStringLiteral("other")).toString() : text;
}

QString Translator::translateKey(const QString& key) const
{
    return fillPlaceholders(textOf(key, {}), {}, {});
}

QString Translator::translate(const QString& key, const QVariantMap& named, const QStringList& positional) const
{
    // The named arguments serve twice: "count" selects the plural form and can also fill a {count}
    // placeholder in it.
    return fillPlaceholders(textOf(key, named), named, positional);
}

QString translateKey(const QObject* context, const QString& key)
{
    QQmlEngine* engine = engineOf(context);
    return engine ? Translator::forEngine(engine)->translateKey(key) : key;
}

// Without an engine the key itself acts as the text, and its placeholders are still filled.
QString translate(const QObject* context, const QString& key, const QVariantMap& named, const QStringList& positional)
{
    QQmlEngine* engine = engineOf(context);
    return engine ? Translator::forEngine(engine)->translate(key, named, positional)
                  : fillPlaceholders(key, named, positional);
}

QString currentLanguageCode(const QObject* context)
{
    QQmlEngine* engine = engineOf(context);
    return engine ? Translator::forEngine(engine)->currentLanguageCode() : kFallbackLanguage;
}

} // namespace parlavox::kit
