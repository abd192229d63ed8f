#pragma once

#include "app/audio/wav_format.h"
#include "app/core/reactive_controller.h"
#include "app/core/report.h"
#include "app/screens/dashboard/dashboard_dictation.h"
#include "app/screens/dashboard/dashboard_editor_screen_state.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

namespace parlavox::application {
class AppController;
class AppState;
} // namespace parlavox::application
namespace parlavox::audio {
class TakeAudioCache;
class TakePlayer;
} // namespace parlavox::audio
namespace parlavox::core {
class AppNotices;
}
namespace parlavox::exporting {
class ReportServiceAdapter;
}
namespace parlavox::speech {
class LiveTranscriber;
}
namespace parlavox::storage {
class ReportService;
}

namespace parlavox::screens {

// The report editor's model: the tab shown, the takes showing their raw text, the waveform
// peaks and measured durations per take; it keeps the tab and the take player in step with
// the selection and the operation queue, and carries out every edit and deletion. Every
// operation works on the selected report of AppState and does nothing without one; flows that
// wait re-check afterwards that the controller and the report still exist. UI thread only.
class DashboardEditorController : public QObject, public core::ReactiveController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dashboard's module")
    Q_PROPERTY(parlavox::screens::DashboardEditorScreenStateImpl* store READ store CONSTANT)
    Q_PROPERTY(int currentMode READ currentModeIndex NOTIFY currentModeChanged)
    Q_PROPERTY(bool hasSelectedReport READ hasSelectedReport NOTIFY selectedReportChanged)
    Q_PROPERTY(bool isFormattingPending READ isFormattingPending NOTIFY pendingChanged)
    Q_PROPERTY(bool isTranscriptionPending READ isTranscriptionPending NOTIFY pendingChanged)

public:
    struct Services {
        application::AppState& appState;
        application::AppController& controller;
        storage::ReportService& reportService;
        audio::TakePlayer& player;
        audio::TakeAudioCache& audioCache;
        DashboardDictation dictation;
        exporting::ReportServiceAdapter& exports;
        speech::LiveTranscriber& live;
        core::AppNotices& notices;
    };

    explicit DashboardEditorController(Services services, QObject* parent = nullptr);
    ~DashboardEditorController() override;

    application::AppState& appState() const { return state_; }
    audio::TakePlayer& player() const { return player_; }
    speech::LiveTranscriber& live() const { return live_; }
    DashboardEditorScreenStateImpl* store() { return &store_; }

    // The selection.
    core::ReportPtr selectedReport() const;
    bool hasSelectedReport() const { return selectedReport() != nullptr; }
    std::optional<QString> selectedReportId() const;
    QList<core::TranscriptionPtr> currentReportTakes() const;

    // The tab.
    EditorTabMode currentMode() const { return store_.currentMode(); }
    int currentModeIndex() const { return int(currentMode()); }
    EditorTabMode setMode(EditorTabMode mode);
    Q_INVOKABLE void setModeIndex(int mode) { setMode(EditorTabMode(mode)); }
    QString textFor(EditorTabMode mode) const;

    bool isFormattingPending() const;
    bool isTranscriptionPending() const;

    // Dictation.
    // Gives the key of the error's text when the start or stop failed (also sent as
    // dictationFailed).
    QCoro::Task<std::optional<QString>> toggleDictation(QString language);
    QCoro::Task<> transcribePendingTake(QString language);
    QCoro::Task<> cancelDictation();

    // Queue.
    void formatSelectedReport(QString language);
    void retranscribeTake(QString takeId, QString language);
    QCoro::Task<> retranscribeSelectedReport(QString language);

    // Deletions: wait for the player, the database and the audio cache in turn.
    QCoro::Task<> deleteTake(QString takeId);
    QCoro::Task<> deleteReport(std::optional<QString> reportId);

    // Edits, written behind by ReportService. Each names the report (or take) it was typed
    // for and is dropped when that is no longer the selected report (or one of its takes).
    void editNote(const QString& reportId, const QString& text);
    void renameReport(const QString& reportId, const QString& title);
    void editTakeText(const QString& takeId, const QString& text);
    void setRawTake(const QString& takeId, bool on) { store_.setRawTake(takeId, on); }

    // Playback and waveforms.
    QCoro::Task<> syncPlayback();
    QCoro::Task<> togglePlayback(QString takeId);
    QCoro::Task<> seekTake(QString takeId, double fraction);
    // Fills peaks and duration of the take once; true when something new was stored.
    QCoro::Task<bool> loadTakeWaveform(QString takeId);
    // Peaks (empty while computed or unknown) and the measured duration of a take.
    QList<double> peaksOf(const QString& takeId) const { return peaks_.value(takeId); }
    bool hasPeaksEntry(const QString& takeId) const { return peaks_.contains(takeId); }
    std::optional<audio::Microseconds> measuredDurationOf(const QString& takeId) const;
    // No waveform load nor playback sync of this controller is under way.
    bool isSettled() const { return running_ == 0; }

    // Export.
    QCoro::Task<bool> saveTakeAudio(QString takeId, QString path);

    // Dropped audio files: the dictation workflow imports each in turn into the report selected
    // at the drop; the files that are not audio are named in one notice.
    QCoro::Task<> importAudioFiles(QStringList paths, QString language);
    void notifyUnsupportedAudioFiles(const QStringList& paths);

Q_SIGNALS:
    void currentModeChanged();
    void selectedReportChanged();
    void pendingChanged();
    // Peaks or a duration of this take were stored or forgotten.
    void waveformChanged(const QString& takeId);
    // A start or stop of the dictation failed, whichever control asked for it; the key of the
    // error's text.
    void dictationFailed(const QString& errorKey);

private:
    void installReactions();
    void forgetWaveforms(const QList<core::TranscriptionPtr>& takes);
    bool reportExists(const QString& reportId) const;

    application::AppState& state_;
    application::AppController& controller_;
    storage::ReportService& reportService_;
    audio::TakePlayer& player_;
    audio::TakeAudioCache& audioCache_;
    DashboardDictation dictation_;
    exporting::ReportServiceAdapter& exports_;
    speech::LiveTranscriber& live_;
    core::AppNotices& notices_;
    DashboardEditorScreenStateImpl store_;
    QHash<QString, QList<double>> peaks_;
    QHash<QString, audio::Microseconds> durations_;
    int running_ = 0;
};

} // namespace parlavox::screens
