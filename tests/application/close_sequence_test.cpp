/*
 * Checks the order in which closing the application runs its steps, and what it prints when one
 * fails or is slow. A fixture builds steps that write their names to a shared list and can throw
 * or pause, and it catches the console lines through the print hook. The tests hand these steps to
 * a close sequence, run it to the end and compare both lists.
 */
#include "app/application/close_sequence.h"
#include "app/core/console.h"
#include "support/async.h"

#include <QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace parlavox::application;
using parlavox::core::PrintHook;
using parlavox::core::setPrintHook;
using parlavox::testing::await;
using parlavox::testing::waitUntil;

namespace {

// The timer lives in the coroutine frame, so it stays alive until the wait is over.
QCoro::Task<> pause(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

// Records the order of what ran and the console lines.
struct CloseFixture {
    QStringList ran;
    QStringList console;
    // The hook holds a pointer to this fixture, so the fixture must stay where it is, and the
    // destructor must put the old hook back before the lists go away.
    PrintHook previous = setPrintHook([this](const QString& line) { console << line; });
    ~CloseFixture() { setPrintHook(previous); }

    CloseSequence::Step step(const QString& name, bool fails = false, int ms = 0)
    {
        // The coroutine reads its captures from the lambda object, so whoever holds the step must
        // keep it until the step has finished.
        return [this, name, fails, ms]() -> QCoro::Task<> {
            if (ms > 0) {
                auto waiting = pause(ms);
                co_await std::move(waiting);
            }
            // The name is noted before the throw, so a failing step still counts as one that ran.
            ran << name;
            if (fails) throw std::runtime_error((name + " broke").toStdString());
        };
    }
    // Builds seven steps in a fixed order. A name that matches none of them makes no step fail.
    std::vector<CloseSequence::Teardown> teardown(const QString& failing = {})
    {
        std::vector<CloseSequence::Teardown> steps;
        for (const char* name : {"bounds", "overlay", "hotkey", "whisper", "sherpa", "server", "recorder"}) {
            steps.push_back({name, step(name, QString(name) == failing)});
        }
        return steps;
    }
};

} // namespace

TEST(CloseSequence, AFailingStepSkipsNothingAndTheServerIsAlwaysKilled)
{
    for (const QString failing : {"", "bounds", "whisper", "sherpa", "recorder"}) {
        SCOPED_TRACE(failing.toStdString());
        CloseFixture f;
        CloseSequence sequence(f.step("retention"), f.teardown(failing), f.step("destroy"));
        await(sequence.run());
        EXPECT_EQ(f.ran,
                  (QStringList{"retention", "bounds", "overlay", "hotkey", "whisper", "sherpa", "server", "recorder",
                               "destroy"}));
        if (failing.isEmpty()) {
            EXPECT_TRUE(f.console.isEmpty()) << f.console.join('\n').toStdString();
        } else {
            // With "whisper" failing, the line ends in "whisper: whisper broke": the step's name,
            // then the text of its exception.
            EXPECT_EQ(f.console, QStringList{"Teardown on close failed: " + failing + ": " + failing + " broke"});
        }
    }
}

TEST(CloseSequence, SlowRetentionStopsNeitherTheTeardownNorItsOwnEnd)
{
    CloseFixture f;
    // Retention needs 600 ms against a limit of 100 ms, so the teardown overtakes it, but the
    // final step still has to wait for it.
    CloseSequence sequence(f.step("retention", false, 600), f.teardown(), f.step("destroy"),
                           std::chrono::milliseconds(100));
    await(sequence.run());
    EXPECT_EQ(f.ran.first(), "bounds") << "the teardown goes on after the limit";
    EXPECT_EQ(f.ran.mid(f.ran.size() - 2), (QStringList{"retention", "destroy"}))
        << "the window goes only once the data policy has finished";
    EXPECT_EQ(f.console,
              (QStringList{"Data retention on close failed: still running after 100 ms",
                           "Data retention on close finished late."}));
}

TEST(CloseSequence, FailedRetentionIsPrintedAndTheRestRuns)
{
    CloseFixture f;
    CloseSequence sequence(f.step("retention", true), f.teardown(), f.step("destroy"));
    await(sequence.run());
    // Retention, seven teardown steps and the final step; the failed retention is counted because
    // it notes its name first.
    EXPECT_EQ(f.ran.size(), 9);
    EXPECT_EQ(f.console, QStringList{"Data retention on close failed: retention broke"});
}

TEST(CloseSequence, ASecondCloseWhileClosingDoesNothing)
{
    CloseFixture f;
    CloseSequence sequence(f.step("retention", false, 200), f.teardown(), f.step("destroy"));
    // Not awaited yet: retention pauses for 200 ms, which leaves the first run unfinished when the
    // second one is started.
    QCoro::Task<> first = sequence.run();
    EXPECT_TRUE(sequence.isClosing());
    await(sequence.run());
    // The first run must finish before the fixture goes, since its steps write into the fixture's
    // lists.
    await(std::move(first));
    EXPECT_EQ(f.ran.count("retention"), 1);
    EXPECT_EQ(f.ran.count("destroy"), 1);
}
