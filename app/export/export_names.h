#pragma once

#include <QString>

namespace parlavox::core {
class Report;
}

namespace parlavox::exporting {

// A report title as a file name of one folder: no path separator, reserved character or
// control character, whitespace runs folded, at most 120 characters, no trailing dot or
// space; "report" when nothing is left.
QString sanitizeFileName(const QString& title);

// The path unchanged when it already ends with "." + extension (any case), else with it added.
QString ensureExtension(const QString& path, const QString& extension);

// The number of the take at `position` (from 0) among `count` takes, padded with zeros to
// the digits of count, between 2 and 6 wide: "01".."07", "001".."150".
QString takeNumber(int position, int count);

// The title and the dictated text, trimmed, separated by an empty line when there is a title.
QString reportText(const core::Report& report);

// Proposed names of the save dialogs; "report.zip" and "audio.wav" without a report.
QString proposedArchiveName(const core::Report* report);
QString proposedTakeAudioName(const core::Report* report, int position, int count);

} // namespace parlavox::exporting
