#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace parlavox::screens {

// Asks where to save a file: dialog title, proposed file name, allowed extensions (the first
// is added when the user types none). Gives the chosen path, or none when cancelled.
using SaveFileDialog =
    std::function<QCoro::Task<std::optional<QString>>(QString title, QString proposedName, QStringList extensions)>;

// The desktop's save dialog, window-modal and asynchronous; it confirms before replacing a file.
QCoro::Task<std::optional<QString>> showDesktopSaveDialog(QString title, QString proposedName, QStringList extensions);

} // namespace parlavox::screens
