#pragma once

#include "app/core/async.h"
#include "app/screens/shell/app_root.h"

namespace parlavox::testing {

// Closes the root as the window manager does, without waiting for the close: `closed` turns
// true once its sequence has ended.
inline void startWindowClose(screens::AppRoot& root, bool& closed)
{
    core::startDetached(
        [](screens::AppRoot* closing, bool* done) -> QCoro::Task<> {
            auto handling = closing->handleWindowClose();
            co_await handling;
            *done = true;
        }(&root, &closed),
        QStringLiteral("the close"));
}

} // namespace parlavox::testing
