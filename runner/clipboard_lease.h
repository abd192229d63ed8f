#pragma once

#include <QMimeData>
#include <QObject>

#include <memory>

namespace parlavox::runner {

// The text a paste delivers, as clipboard data: plain text marked with the password-manager
// hint so that clipboard-history tools may leave it out. Tells when another client fetches
// the text (X clipboards are read on demand, from our event loop).
class DeliveryMimeData : public QMimeData {
    Q_OBJECT
public:
    explicit DeliveryMimeData(const QString& text);

signals:
    void textFetched();

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;
};

// Borrows the clipboard for one paste: keeps a copy of every format the user had on it (each
// up to maxFormatBytes), puts the delivery's text on it, and gives the user's data back.
class ClipboardLease {
public:
    static constexpr qsizetype maxFormatBytes = 16 * 1024 * 1024;
    static constexpr qsizetype maxTotalBytes = 64 * 1024 * 1024;

    ClipboardLease();
    ~ClipboardLease();
    ClipboardLease(const ClipboardLease&) = delete;
    ClipboardLease& operator=(const ClipboardLease&) = delete;

    // Puts the text on the clipboard; false when this process could not take ownership.
    bool lend(const QString& text);
    // The data put on the clipboard by lend(), for watching its fetch.
    DeliveryMimeData* lent() const { return lent_; }
    // Gives the user's formats back (or empties the clipboard when it held nothing).
    void restore();
    // Formats too large to keep, for the log.
    int droppedFormats() const { return droppedFormats_; }

private:
    std::unique_ptr<QMimeData> saved_;
    DeliveryMimeData* lent_ = nullptr;
    int droppedFormats_ = 0;
    bool restored_ = true;
};

} // namespace parlavox::runner
