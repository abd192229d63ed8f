#pragma once

#include "formatting_outcome.h"

#include "app/core/settings_enums.h"

#include <QCoroTask>
#include <QMap>
#include <QString>

namespace parlavox::core {
class AppNotices;
class PendingFormatting;
} // namespace parlavox::core

// What happens with a layout's outcome: log lines, notices, the report's laid-out text, and the
// layout of dictated text before it is delivered into another application.
namespace parlavox::layout {

class FormattingContext;
class ModelLayoutService;

// The laid-out text and the errors-and-suggestions map written back to a report.
struct ReportFormattingResult {
    QString text;
    QMap<QString, QString> errorsAndSuggestions;
};

// Logs the outcome and posts the notice of its kind. degraded: the preferred mode is ai but the
// instruct model is not ready.
void announceFormattingOutcome(const FormattingOutcome& outcome, bool degraded, core::AppNotices& notices);

// Writes the result into the job's report: laid-out text, map, one more revision, updated now.
void applyFormattingResult(core::PendingFormatting& job, const ReportFormattingResult& result);

// The text to deliver for a dictation laid out in the given mode; the dictated text itself when
// the layout comes back empty.
QCoro::Task<QString> layOutForInsertion(QString text, core::ReportFormattingMode mode, FormattingContext& context,
                                        ModelLayoutService& modelLayout);

} // namespace parlavox::layout
