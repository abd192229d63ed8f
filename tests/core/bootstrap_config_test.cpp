#include "app/core/bootstrap_config.h"

#include <QTemporaryDir>
#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace parlavox::core;

// Runs before any test of this program loads the configuration (tests run in file order).
TEST(BootstrapConfig, InstanceFailsUntilLoaded)
{
    try {
        BootstrapConfig::instance();
        FAIL() << "instance() answered before loadConfig()";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(),
                     "BootstrapConfig has not been initialized. Call BootstrapConfig.loadConfig() first.");
    }
}

TEST(BootstrapConfig, ParsesDotEnvLines)
{
    struct Case {
        const char* why;
        QString text;
        QHash<QString, QString> entries;
    };
    const Case cases[] = {
        {"plain lines", "A=1\nB=two\n", {{"A", "1"}, {"B", "two"}}},
        {"comments, blanks and CRLF", "# note\n\r\nA=1\r\n  # indented\n", {{"A", "1"}}},
        {"spaces and export", "export A = x y \n", {{"A", "x y"}}},
        {"quotes keep what is inside", "A=\"a # b\"\nB=' c '\n", {{"A", "a # b"}, {"B", " c "}}},
        {"trailing comment", "A=1 # one\nB=a#b\n", {{"A", "1"}, {"B", "a#b"}}},
        {"empty value", "A=\n", {{"A", ""}}},
        {"value with equals", "A=b=c\n", {{"A", "b=c"}}},
        {"no equals or no key", "JUNK\n=1\n", {}},
        {"later key wins", "A=1\nA=2\n", {{"A", "2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(parseDotEnv(c.text), c.entries);
    }
}

TEST(BootstrapConfig, BuildsValuesFromEntries)
{
    struct Case {
        const char* why;
        QHash<QString, QString> entries;
        QString version;
        bool preload;
    };
    const Case cases[] = {
        {"nothing set", {}, "1.0.0", true},
        {"version as written", {{"APP_VERSION_NAME", "2.3.1"}}, "2.3.1", true},
        {"empty version stays empty", {{"APP_VERSION_NAME", ""}}, "", true},
        {"exactly false", {{"PRELOAD_MODEL", "false"}}, "1.0.0", false},
        {"capital False", {{"PRELOAD_MODEL", "False"}}, "1.0.0", true},
        {"anything else", {{"PRELOAD_MODEL", "0"}}, "1.0.0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const BootstrapConfig config = BootstrapConfig::fromEntries(c.entries);
        EXPECT_EQ(config.appVersionName, c.version);
        EXPECT_EQ(config.preloadModel, c.preload);
    }
}

TEST(BootstrapConfig, LoadsTheEmbeddedAssetAndRefusesAMissingOrEmptyOne)
{
    QTemporaryDir dir;
    QFile empty(dir.filePath(".env"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write(" \n");
    empty.close();
    EXPECT_THROW(BootstrapConfig::loadConfig(dir.filePath("missing.env")), std::runtime_error);
    EXPECT_THROW(BootstrapConfig::loadConfig(empty.fileName()), std::runtime_error);
    EXPECT_THROW(BootstrapConfig::instance(), std::logic_error) << "a failed load stores nothing";

    const BootstrapConfig& loaded = BootstrapConfig::loadConfig();
    EXPECT_EQ(loaded.appVersionName, "1.0.0");
    EXPECT_TRUE(loaded.preloadModel);
    EXPECT_EQ(&BootstrapConfig::instance(), &loaded);
}
