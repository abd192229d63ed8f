#pragma once

#include "app/audio/microphone_error.h"
#include "app/audio/wav_format.h"
#include "app/core/app_notice.h"
#include "app/core/dictation_target_arming.h"
#include "app/core/pending_operation.h"
#include "app/desktop/dictation_toggle.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace parlavox::audio {
class AudioImporter;
class RecorderService;
class RecorderSession;
} // namespace parlavox::audio
namespace parlavox::core {
class AppNotices;
}
namespace parlavox::desktop {
class DictationDeliveryService;
}
namespace parlavox::speech {
class LiveTranscriber;
}

namespace parlavox::application {

class AppController;
class AppState;

// Where a dictation starts, stops and becomes a queued take, whichever way the user triggers
// it (record button, shortcuts, overlay, global hot key), and where imported audio files join
// the queue. The recorder and its state are AppState's; the captured target is the delivery
// service's. UI thread only; every operation completes when its effect is done (a take: when
// it is queued, not transcribed).
class DictationController : public QObject, public desktop::DictationToggle {
    Q_OBJECT

public:
    static inline const QString modelNotReadyDescriptionKey = QStringLiteral("errorRecordingModelNotReadyDescription");
    static inline const QString recordingUnknownDescriptionKey = QStringLiteral("errorRecordingUnknownDescription");
    static inline const QString importModelNotReadyDescriptionKey = QStringLiteral(
        "errorImportAudioModelNotReadyDescription");
    // The audio cache filled up during a take: what reached it is kept, or nothing did.
    static inline const QString cacheFullTitleKey = QStringLiteral("recordingCacheFullTitle");
    static inline const QString cacheFullDescriptionKey = QStringLiteral("recordingCacheFullDescription");
    static inline const QString cacheFullNothingKeptDescriptionKey = QStringLiteral(
        "recordingCacheFullNothingKeptDescription");
    // The audio cache had no room for a take's file: the take did not start.
    static inline const QString cacheFullAtStartDescriptionKey = QStringLiteral("recordingCacheFullAtStartDescription");
    // The microphone went away or went silent during a take; the description is the
    // microphone error's key.
    static inline const QString microphoneLostTitleKey = QStringLiteral("recordingMicrophoneLostTitle");
    // A finished take whose report was deleted meanwhile: it lands nowhere.
    static inline const QString reportGoneTitleKey = QStringLiteral("takeReportDeletedTitle");
    static inline const QString reportGoneDescriptionKey = QStringLiteral("takeReportDeletedDescription");
    // An import whose report was deleted before its take was queued (arguments `file`, `report`).
    static inline const QString importReportGoneDescriptionKey = QStringLiteral(
        "errorImportAudioReportDeletedDescription");

    DictationController(AppState& state, AppController& controller, audio::RecorderService& recorderService,
                        speech::LiveTranscriber& liveTranscriber, desktop::DictationDeliveryService& delivery,
                        audio::AudioImporter& importer, core::AppNotices& notices, QObject* parent = nullptr);

    // Recording, paused, or a start or stop under way.
    bool hasTakeInProgress() const override;

    // While the report store is unavailable no take starts and no file is imported: the answer
    // is the key of why (AppState::newWorkRefusal).
    // Idle: starts a take, creating a report titled `title` when none is selected. Otherwise
    // stops and queues the take. Answers the description key of an error to show, or none.
    QCoro::Task<std::optional<QString>> toggle(QString language, QString title) override;
    // The record button: idle starts a take, recording pauses, paused resumes. Answers the key
    // of a microphone error ("errorMicrophone_..."), of a full audio cache or of another
    // failure, or none.
    QCoro::Task<std::optional<QString>> toggleRecording(QString language);
    // Ends the take and queues it with the target captured at its start; nothing while no
    // model is ready.
    QCoro::Task<> stopAndTranscribe(QString language);
    // Queues a WAV for the report `reportId` it is bound to, whatever is selected by now. A
    // take whose report was deleted meanwhile lands nowhere: its staged file goes and the user
    // is told. A take bound to no report (a file of an earlier version) goes to the selected
    // report; without one, the user is told and the target released.
    QCoro::Task<> enqueueTake(QString path, QString language, std::optional<QString> reportId,
                              std::optional<core::DictationTargetArming> target = std::nullopt,
                              std::optional<audio::Microseconds> duration = std::nullopt);
    // Drops the take: the target is released before the recorder is reset; nothing is queued.
    QCoro::Task<> cancel();
    QCoro::Task<> layOutSelectedReport(QString language);

    // Imports one file into `report`, the report it was given to, whatever is selected when
    // its conversion ends; the notice to show when it was not queued (the report was deleted
    // meanwhile, among others), or what to know about the file that was (only part of it was
    // there).
    QCoro::Task<std::optional<core::AppNotice>> importAudioFile(QString path, QString language, core::ReportPtr report);
    // Imports each file in turn into `report`; the notice of a file that fails is posted and
    // the next file still goes. Never throws.
    QCoro::Task<> importAudioFiles(QStringList paths, QString language, core::ReportPtr report);
    // Files are being imported (converted, until their takes are queued).
    bool isImporting() const { return importing_ > 0; }
    // Completes once no file is being imported.
    QCoro::Task<> importsSettled();

Q_SIGNALS:
    void importingChanged();
    // A take ended by itself (its microphone was lost): the description key of why, told where
    // the take was shown.
    void takeInterrupted(const QString& descriptionKey);

private:
    audio::RecorderSession& recorder() const;
    // Why no take or import is taken now (logged), or none.
    std::optional<QString> refusal() const;
    QCoro::Task<std::optional<QString>> startRecording(QString language);
    // Ends the take and queues it (the queue holds it until a model is ready). With
    // `dropWithoutAudio`, a take none of whose audio reached its file is dropped with its file
    // instead: the answer is true then.
    QCoro::Task<bool> finishTake(QString language, bool dropWithoutAudio = false);
    // The take's file is full: the take ends there, is kept and queued (unless none of it
    // could be written), and the user is told which.
    QCoro::Task<> stopOnFullCache();
    // The take's microphone went away or went silent: the take ends there, is kept and
    // queued, and the user is told.
    QCoro::Task<> stopOnLostInput(audio::MicrophoneFailure failure);
    void updateImports(const std::function<void(core::ImportsUnderWay&)>& change);

    AppState& state_;
    AppController& controller_;
    audio::RecorderService& recorderService_;
    speech::LiveTranscriber& liveTranscriber_;
    desktop::DictationDeliveryService& delivery_;
    audio::AudioImporter& importer_;
    core::AppNotices& notices_;
    // A start (arming, device, recorder) or a stop is under way: further presses wait for it.
    bool transitioning_ = false;
    // The language the current take was started in.
    QString takeLanguage_;
    // The imports under way.
    int importing_ = 0;
};

} // namespace parlavox::application
