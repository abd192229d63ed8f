#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <vector>

namespace parlavox::application {

// What closing the main window runs, once: the close-time data policy, bounded in how long
// the teardown waits for it, then every teardown step in order, then the window's destruction.
// Each teardown step runs in its own guard, so one that fails never skips the others (the
// language-model server is always killed), and the destruction waits until the data policy
// has finished or failed: the process never ends while it still writes.
class CloseSequence {
public:
    using Step = std::function<QCoro::Task<>()>;
    struct Teardown {
        QString name;
        Step run;
    };
    static constexpr std::chrono::milliseconds kRetentionLimit{10000};

    CloseSequence(Step applyRetention, std::vector<Teardown> teardown, Step destroyWindow,
                  std::chrono::milliseconds retentionLimit = kRetentionLimit);

    // The first call runs the sequence; later calls (a second close) do nothing.
    QCoro::Task<> run();
    bool isClosing() const { return closing_; }

private:
    Step applyRetention_;
    std::vector<Teardown> teardown_;
    Step destroyWindow_;
    std::chrono::milliseconds retentionLimit_;
    bool closing_ = false;
};

} // namespace parlavox::application
