#pragma once

#include <QString>

#include <functional>

namespace parlavox::core {

// A console line printer. The default one writes the line and a line feed to standard output.
using PrintHook = std::function<void(const QString& line)>;

// Prints one console line through the current print hook. While file logging is on, the hook
// also appends the line to the log file. Safe from any thread.
void printLine(const QString& line);

// Replaces the print hook and returns the previous one (an empty hook restores the default).
PrintHook setPrintHook(PrintHook hook);

} // namespace parlavox::core
