#pragma once

#include "app/audio/staged_recording.h"
#include "app/core/app_notice.h"
#include "app/core/report.h"

#include <QCoroTask>
#include <QList>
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
// erases it too. A take goes back to the report it was recorded or imported for; one whose
// report is gone, or that names none (kept by an earlier version), goes to the selected report,
// or to a new one when none is selected.
class KeptTakes {
public:
    // Imports audio files into a report, in a dictation language.
    using ImportFiles = std::function<QCoro::Task<>(QStringList paths, QString language, core::ReportPtr report)>;

    static inline const QString leftTitleKey = QStringLiteral("takesKeptAtCloseTitle");
    // Plural by `count`.
    static inline const QString leftDescriptionKey = QStringLiteral("takesKeptAtCloseDescription");

    // Where some of the kept takes go when they are added.
    struct Destination {
        // None: a new report.
        core::ReportPtr report;
        // The report the takes were recorded or imported for (else the selected one, or a new one).
        bool ownReport = false;
        QStringList files;
    };

    // The takes a previous run left in the audio cache are kept from now on.
    KeptTakes(AppState& state, AppController& controller, ImportFiles importFiles);

    // The notice of the takes a previous run left in the audio cache, if any.
    static void announceLeftTakes(const QStringList& left, core::AppNotices& notices);

    // The kept takes still on disk and not waiting in the queue, oldest first.
    QStringList files() const;
    // Where files() go when added, in the order of their first file.
    QList<Destination> destinations() const;
    // The imports among files(): what each was made from, and whether it is whole.
    QList<audio::KeptImport> imports() const;
    // Whether a notice is about kept takes, so that it offers to add or discard them.
    bool concerns(const core::AppNotice& notice) const;

    // Each file's header is brought up to date, then each file is imported into its
    // destination (a new report with `newReportTitle` is made for the takes that need one); an
    // import whose staging was cut is made again from its file while that is unchanged. A take
    // that cannot be imported stays kept.
    QCoro::Task<> addToReport(QString language, QString newReportTitle);
    // Deletes the kept files for good.
    void discard();

private:
    AppState& state_;
    AppController& controller_;
    ImportFiles importFiles_;
};

} // namespace parlavox::application
