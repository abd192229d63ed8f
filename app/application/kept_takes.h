#pragma once

#include "app/core/app_notice.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

namespace parlavox::core {
class AppNotices;
}

namespace parlavox::application {

class AppController;
class AppState;

// The takes kept in the audio cache for the physician to decide on: left by a run that ended
// without its close, or kept because they could not be queued or transcribed. Each stays
// until it is added to a report (through the audio import) or discarded; an erase at close
// erases it too.
class KeptTakes {
public:
    // Imports audio files into the selected report, in a dictation language.
    using ImportFiles = std::function<QCoro::Task<>(QStringList paths, QString language)>;

    static inline const QString leftTitleKey = QStringLiteral("takesKeptAtCloseTitle");
    static inline const QString leftDescriptionKey = QStringLiteral("takesKeptAtCloseDescription");

    // The takes a previous run left in the audio cache are kept from now on.
    KeptTakes(AppState& state, AppController& controller, ImportFiles importFiles);

    // The notice of the takes a previous run left in the audio cache (`folder`), if any.
    static void announceLeftTakes(const QStringList& left, const QString& folder, core::AppNotices& notices);

    // The kept takes still on disk and not waiting in the queue, oldest first.
    QStringList files() const;
    // Whether a notice is about kept takes, so that it offers to add or discard them.
    bool concerns(const core::AppNotice& notice) const;

    // Each file's header is brought up to date, then the files are imported into the selected
    // report (a new one with `newReportTitle` when none is). A take that cannot be imported
    // stays kept.
    QCoro::Task<> addToReport(QString language, QString newReportTitle);
    // Deletes the kept files for good.
    void discard();

private:
    AppState& state_;
    AppController& controller_;
    ImportFiles importFiles_;
};

} // namespace parlavox::application
