/*
 * Checks how configuration text becomes key and value entries, how entries become a configuration
 * object, and how loading publishes that object for the whole process. The first two steps are
 * plain functions of their input and run from tables. Loading changes shared state, so the
 * unloaded case runs in a child process, while the last test leaves the configuration loaded.
 */
#include "app/core/bootstrap_config.h"

#include <QTemporaryDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

using namespace parlavox::core;

// In a process of its own (re-executed, not forked), where nothing has loaded the
// configuration yet, whatever the order the tests of this program run in.
TEST(BootstrapConfig, InstanceFailsUntilLoaded)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's exit code names the outcome: 0 when both loads were refused and instance()
    // threw, 1 when instance() returned, 2 when a load succeeded, 3 when the file could not be
    // created.
    EXPECT_EXIT(
        {
            QTemporaryDir dir;
            QFile empty(dir.filePath(".env"));
            if (!empty.open(QIODevice::WriteOnly)) std::exit(3);
            empty.write(" \n");
            empty.close();
            bool refused = true;
            for (const QString& path : {dir.filePath("missing.env"), empty.fileName()}) {
                try {
                    BootstrapConfig::loadConfig(path);
                    refused = false;
                } catch (const std::runtime_error&) {
                }
            }
            try {
                BootstrapConfig::instance();
            } catch (const std::logic_error& error) {
                // EXPECT_EXIT matches its pattern against the child's standard error, so the
                // message has to be written there.
                std::fprintf(stderr, "%s", error.what());
                std::exit(refused ? 0 : 2);
            }
            std::exit(1);
        },
        ::testing::ExitedWithCode(0),
        "BootstrapConfig has not been initialized\\. Call BootstrapConfig\\.loadConfig\\(\\) first\\.");
}

TEST(BootstrapConfig, ParsesDotEnvLines)
{
    struct Case {
        const char* why;
        QString text;
        QHash<QString, QString> entries;
    };
    // A hash sign starts a comment only after a space: "A=1 # one" gives 1, while "B=a#b" keeps
    // a#b. Only the first equals sign splits, so "A=b=c" gives b=c.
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
    // A missing version falls back to 1.0.0, but one that is set and empty is kept. Preloading is
    // turned off by the exact text "false" alone, so "False" and "0" leave it on.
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
    // The file exists and has two bytes, yet white space alone counts as empty.
    empty.write(" \n");
    empty.close();
    EXPECT_THROW(BootstrapConfig::loadConfig(dir.filePath("missing.env")), std::runtime_error);
    EXPECT_THROW(BootstrapConfig::loadConfig(empty.fileName()), std::runtime_error);
    // That a failed load stores nothing is checked in a fresh process above.

    const BootstrapConfig& loaded = BootstrapConfig::loadConfig();
    EXPECT_EQ(loaded.appVersionName, "1.0.0");
    EXPECT_TRUE(loaded.preloadModel);
    // The addresses are compared, so instance() must give the loaded object itself and not an
    // equal copy.
    EXPECT_EQ(&BootstrapConfig::instance(), &loaded);
}
