#pragma once

#include "app/kit/px_dialogs.h"

#include <QList>
#include <QPointer>

#include <utility>

namespace parlavox::screens {

// The dialogs a page opened that are still open. Dialogs live in the window, not in the
// page: when the page leaves, closeAll() dismisses them so that none is left over the next
// page.
class PageDialogs {
public:
    kit::PxDialogRoute* track(kit::PxDialogRoute* route)
    {
        routes_.removeAll(nullptr);
        if (route) routes_ << route;
        return route;
    }

    void closeAll()
    {
        const QList<QPointer<kit::PxDialogRoute>> open = std::exchange(routes_, {});
        for (const auto& route : open) {
            if (route) route->dismiss();
        }
    }

private:
    QList<QPointer<kit::PxDialogRoute>> routes_;
};

} // namespace parlavox::screens
