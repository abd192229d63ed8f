/*
 * Runs a file dialog as a coroutine that suspends until the dialog finishes, then returns the
 * first selected path or nothing.
 */
#include "app/screens/dashboard/save_file_dialog.h"

#include "app/core/liveness_guard.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

#include <QCoroSignal>

namespace parlavox::screens {

QString saveDialogStartFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The empty path needs its own test: QDir of an empty string is the current directory, which
    // would pass exists().
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

QCoro::Task<std::optional<QString>> showDesktopSaveDialog(QString title, QString proposedName, QStringList extensions)
{
    QPointer<QFileDialog> dialog = new QFileDialog(nullptr, title);
    // The dialog must survive its closing, because the selection is read after the await;
    // deleteLater() disposes of it at the end.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    QStringList patterns;
    // Extensions come without a dot: "pdf" and "txt" give the filter "*.pdf *.txt" and the default
    // suffix "pdf".
    for (const QString& extension : extensions) patterns << QStringLiteral("*.") + extension;
    if (!patterns.isEmpty()) dialog->setNameFilter(patterns.join(QLatin1Char(' ')));
    if (!extensions.isEmpty()) dialog->setDefaultSuffix(extensions.first());
    dialog->setDirectory(saveDialogStartFolder());
    dialog->selectFile(proposedName);
    dialog->open();
    auto finishing = qCoro(dialog.data(), &QDialog::finished);
    const int result = co_await core::whileAlive(dialog.data(), finishing);
    std::optional<QString> chosen;
    if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) chosen = dialog->selectedFiles().first();
    dialog->deleteLater();
    co_return chosen;
}

} // namespace parlavox::screens
