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

// Where the save dialog opens: the user's documents folder, or the home folder without one.
QString saveDialogStartFolder();

// The desktop's save dialog, window-modal and asynchronous, opening in saveDialogStartFolder();
// it confirms before replacing a file.
QCoro::Task<std::optional<QString>> showDesktopSaveDialog(QString title, QString proposedName, QStringList extensions);

} // namespace parlavox::screens
