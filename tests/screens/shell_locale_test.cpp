// The interface language the start resolves, and where it shows: the translations, the
// dictation language and the setup wizard's first step, in the root view with its modules.
#include "app/screens/shell/app_locale.h"

#include "screens/root_view_fixture.h"

using namespace parlavox;
using parlavox::testing::waitUntil;

TEST(AppLocale, TheStartSpeaksASupportedLanguageOrFrench)
{
    struct Case {
        const char* why;
        std::optional<QString> saved;
        QStringList system;
        QString expected;
    };
    const Case cases[] = {
        {"a supported system locale gives its language", std::nullopt, {"de_DE"}, "de"},
        {"a BCP 47 tag too", std::nullopt, {"it-CH"}, "it"},
        {"the C locale gives French", std::nullopt, {"C"}, "fr"},
        {"an unsupported language gives French", std::nullopt, {"pt_BR"}, "fr"},
        {"no locale at all gives French", std::nullopt, {}, "fr"},
        {"the first supported of several", std::nullopt, {"pt_BR", "es_ES"}, "es"},
        {"the saved language wins", QStringLiteral("en"), {"de_DE"}, "en"},
        {"an unsupported saved value is passed over", QStringLiteral("c"), {"de_DE"}, "de"},
        {"and gives French without a supported system locale", QStringLiteral("pt"), {"C"}, "fr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(screens::resolveAppLocale(c.saved, c.system), c.expected);
    }
}

namespace {

class ShellLocaleTest : public parlavox::testing::RootViewFixture, public ::testing::WithParamInterface<const char*> {};

} // namespace

TEST_P(ShellLocaleTest, UnderAnUnsupportedLocaleEverythingSpeaksFrenchAndTheWizardSaysSo)
{
    // The start's resolution for a system in this locale and nothing saved. The process's own
    // locale stays as it is: QLocale::setDefault races with every thread that reads it.
    preferences_.instance().remove(QStringLiteral("locale"));
    startRootView(screens::resolveAppLocale(std::nullopt, {QString::fromLatin1(GetParam())}), false);
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_EQ(kit::Translator::forEngine(&engine_.qmlEngine())->currentLanguageCode(), QStringLiteral("fr"));
    EXPECT_EQ(root_->dictationLanguage(), QStringLiteral("fr"));
    EXPECT_EQ(root_->defaultReportTitle(),
              kit::TranslationCatalog::instance().entry("fr", "createNewReportDefaultTitle")->toString());

    // The wizard opens on its first step with the French card chosen, and that one only.
    window().waitShown("languageCard:fr");
    for (const QString& language : kit::TranslationCatalog::languages()) {
        SCOPED_TRACE(language.toStdString());
        QQuickItem* card = window().item("languageCard:" + language);
        ASSERT_TRUE(card);
        EXPECT_EQ(card->property("selected").toBool(), language == "fr");
    }
}

INSTANTIATE_TEST_SUITE_P(SystemLocales, ShellLocaleTest, ::testing::Values("C", "pt_BR"));
