/*
 * Keeps one QTranslator in step with the interface language, swapping its catalogue on each
 * localeChanged.
 */
#include "qt_translations.h"

#include "app/core/app_logger.h"
#include "app/kit/translator.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace parlavox::screens {

QtTranslations::QtTranslations(kit::Translator& translator, QObject* parent) : QObject(parent), translator_(translator)
{
    connect(&translator_, &kit::Translator::localeChanged, this, &QtTranslations::follow);
    follow();
}

QtTranslations::~QtTranslations()
{
    if (installed_) QCoreApplication::removeTranslator(&catalogue_);
}

void QtTranslations::follow()
{
    const QString language = translator_.currentLanguageCode();
    if (language == language_) return;
    // The old catalogue is taken out before the same object loads another.
    if (installed_) QCoreApplication::removeTranslator(&catalogue_);
    installed_ = false;
    // English stands until a catalogue is really installed. If none is found for "de", language_
    // stays "en", so the next localeChanged with "de" tries the load again.
    language_ = QStringLiteral("en");
    if (language == language_) return;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!catalogue_.load(QStringLiteral("qtbase_%1").arg(language), folder)) {
        core::AppLogger::instance().warning(QStringLiteral("No Qt catalogue for ") + language + QStringLiteral(" in ")
                                            + folder);
        return;
    }
    installed_ = QCoreApplication::installTranslator(&catalogue_);
    if (installed_) language_ = language;
}

} // namespace parlavox::screens
