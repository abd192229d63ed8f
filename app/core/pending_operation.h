#pragma once

#include "app/core/report.h"
#include "app/core/settings_enums.h"
#include "app/core/dictation_target_arming.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace parlavox::core {

// A job of the operation queue: the report it works on and its run state.
class PendingOperation {
public:
    enum class Kind { transcription, retranscription, formatting };

    PendingOperation(QString id, ReportPtr report, QString language)
        : id(std::move(id)), report(std::move(report)), language(std::move(language))
    {}
    virtual ~PendingOperation() = default;

    virtual Kind kind() const = 0;
    virtual QString toString() const = 0;

    QString id;
    ReportPtr report;
    QString language;
    std::optional<QDateTime> startedAt;
    bool skipped = false;
};

using PendingOperationPtr = std::shared_ptr<PendingOperation>;

// A new take to transcribe.
class PendingTranscription : public PendingOperation {
public:
    PendingTranscription(QString id, ReportPtr report, QString language, QString audioPath,
                         std::optional<std::chrono::microseconds> duration,
                         std::optional<core::DictationTargetArming> dictationTarget, bool enableSpecificAudioFormatting)
        : PendingOperation(std::move(id), std::move(report), std::move(language)), audioPath(std::move(audioPath)),
          duration(duration), dictationTarget(std::move(dictationTarget)),
          enableSpecificAudioFormatting(enableSpecificAudioFormatting)
    {}

    Kind kind() const override { return Kind::transcription; }
    QString toString() const override;
    // Appends the new take to the job's report.
    void complete(TranscriptionPtr transcription);

    QString audioPath;
    std::optional<std::chrono::microseconds> duration;
    // The target captured when the take's recording started; travels to the outcome.
    std::optional<core::DictationTargetArming> dictationTarget;
    bool enableSpecificAudioFormatting = true;
};

// A stored take to transcribe again.
class PendingRetranscription : public PendingOperation {
public:
    PendingRetranscription(QString id, ReportPtr report, QString language, QString transcriptionId,
                           bool enableSpecificAudioFormatting)
        : PendingOperation(std::move(id), std::move(report), std::move(language)),
          transcriptionId(std::move(transcriptionId)), enableSpecificAudioFormatting(enableSpecificAudioFormatting)
    {}

    Kind kind() const override { return Kind::retranscription; }
    QString toString() const override;
    // Replaces the take's texts (ignored when the take is gone) and recomputes the report's.
    void complete(const RetranscriptionResult& result);

    QString transcriptionId;
    bool enableSpecificAudioFormatting = true;
};

// A layout of a whole report.
class PendingFormatting : public PendingOperation {
public:
    PendingFormatting(QString id, ReportPtr report, QString language, ReportFormattingMode mode, bool beautify)
        : PendingOperation(std::move(id), std::move(report), std::move(language)), mode(mode), beautify(beautify)
    {}

    Kind kind() const override { return Kind::formatting; }
    QString toString() const override;

    ReportFormattingMode mode = ReportFormattingMode::local;
    bool beautify = false;
};

// A dropped file being converted for a report, until its take is queued.
struct ImportUnderWay {
    QString id;
    QString reportId;
    // The file's base name.
    QString fileName;
    // The share of the conversion done, once the decoder tells it.
    std::optional<double> fraction;

    bool operator==(const ImportUnderWay&) const = default;
};
using ImportsUnderWay = QList<ImportUnderWay>;

} // namespace parlavox::core
