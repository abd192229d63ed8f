/*
 * Swaps the clipboard's content for a delivery's text and back. lend() copies the current formats
 * into saved_ before it replaces them, and restore() hands that copy to the clipboard. The
 * destructor calls restore() too, so a lease that goes out of scope on an early return still gives
 * the data back.
 */
#include "runner/clipboard_lease.h"

#include <QClipboard>
#include <QGuiApplication>

namespace parlavox::runner {

namespace {
const QString passwordManagerHint = QStringLiteral("x-kde-passwordManagerHint");
} // namespace

DeliveryMimeData::DeliveryMimeData(const QString& text)
{
    setText(text);
    setData(passwordManagerHint, QByteArrayLiteral("secret"));
}

QVariant DeliveryMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    // Emitted before the data is returned; the cast is needed because retrieveData() is const and
    // the signal is not.
    if (mimeType.startsWith(QLatin1String("text/plain"))) emit const_cast<DeliveryMimeData*>(this)->textFetched();
    return QMimeData::retrieveData(mimeType, type);
}

ClipboardLease::ClipboardLease() = default;

ClipboardLease::~ClipboardLease()
{
    restore();
}

bool ClipboardLease::lend(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Keep what the user has: every format that is not too large.
    saved_.reset();
    droppedFormats_ = 0;
    if (const QMimeData* current = clipboard->mimeData(QClipboard::Clipboard)) {
        auto copy = std::make_unique<QMimeData>();
        qsizetype total = 0;
        for (const QString& format : current->formats()) {
            // Qt's own in-process image type is derived from the image formats kept here.
            if (format.startsWith(QLatin1String("application/x-qt-image"))) continue;
            // Our own marker never counts as the user's data.
            if (format == passwordManagerHint) continue;
            const QByteArray data = current->data(format);
            // A dropped format does not count towards the total: with 60 MiB kept, one of 10 MiB
            // is skipped, yet a later one of 3 MiB still fits.
            if (data.size() > maxFormatBytes || total + data.size() > maxTotalBytes) {
                ++droppedFormats_;
                continue;
            }
            total += data.size();
            copy->setData(format, data);
        }
        if (!copy->formats().isEmpty()) saved_ = std::move(copy);
    }
    // The clipboard takes ownership in the next call; lent_ only points at the object.
    lent_ = new DeliveryMimeData(text);
    clipboard->setMimeData(lent_, QClipboard::Clipboard);
    restored_ = false;
    return clipboard->ownsClipboard();
}

void ClipboardLease::restore()
{
    // True from construction until lend(), so a lease that never lent leaves the clipboard alone,
    // and a second call does nothing.
    if (restored_) return;
    restored_ = true;
    QClipboard* clipboard = QGuiApplication::clipboard();
    lent_ = nullptr;
    if (saved_) {
        clipboard->setMimeData(saved_.release(), QClipboard::Clipboard);
    } else {
        clipboard->clear(QClipboard::Clipboard);
    }
}

} // namespace parlavox::runner
