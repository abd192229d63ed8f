#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace parlavox::screens {

class DashboardEditorController;

// What one row of the take list shows: a take's tile, or a placeholder for a take waiting
// for or undergoing transcription. Every text is built and translated in C++.
struct TakeRowData {
    enum Kind { take, transcribing, queued };

    Kind kind = take;
    QString takeId;
    QString numberText;
    bool showRaw = false;
    QList<double> peaks;
    QString durationText;
    bool playing = false;
    double progress = -1; // none
    bool audioAvailable = true;
    QString audioGoneText;
    QString rawPillText;
    QString editedPillText;
    QString otherModelPillText;
    QString toggleRawLabel;
    QString playTooltip;
    QString retranscribeTooltip;
    QString downloadTooltip;
    QString deleteTooltip;
    QString repetitionText;
    QString retranscribeLabel;
    QString label;
    QString modelLabel;
    // A placeholder's work done (its conversion or transcription), when known.
    double workFraction = -1; // none
    QString workText;
    // The audio is decoded and its text is being prepared: a share no longer measured.
    bool workFinishing = false;

    bool operator==(const TakeRowData&) const = default;
};

// "_Kind.take"
QString toString(TakeRowData::Kind kind);

// One row of the take list, kept while its key (take id, or the pending job) stays listed, so
// its text field keeps what is being typed across every rebuild. The field's text is replaced
// (refill) only when the take's text revision or the raw/processed choice changes.
class TakeRow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows of TakeListModel")
    Q_PROPERTY(int kind READ kind NOTIFY changed)
    Q_PROPERTY(QString takeId READ takeId CONSTANT)
    Q_PROPERTY(QString numberText READ numberText NOTIFY changed)
    Q_PROPERTY(bool showRaw READ showRaw NOTIFY changed)
    Q_PROPERTY(QList<double> peaks READ peaks NOTIFY changed)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(QVariant progress READ progress NOTIFY changed)
    Q_PROPERTY(bool audioAvailable READ audioAvailable NOTIFY changed)
    Q_PROPERTY(QString audioGoneText READ audioGoneText NOTIFY changed)
    Q_PROPERTY(QString rawPillText READ rawPillText NOTIFY changed)
    Q_PROPERTY(QString editedPillText READ editedPillText NOTIFY changed)
    Q_PROPERTY(QString otherModelPillText READ otherModelPillText NOTIFY changed)
    Q_PROPERTY(QString toggleRawLabel READ toggleRawLabel NOTIFY changed)
    Q_PROPERTY(QString playTooltip READ playTooltip NOTIFY changed)
    Q_PROPERTY(QString retranscribeTooltip READ retranscribeTooltip NOTIFY changed)
    Q_PROPERTY(QString downloadTooltip READ downloadTooltip NOTIFY changed)
    Q_PROPERTY(QString deleteTooltip READ deleteTooltip NOTIFY changed)
    Q_PROPERTY(QString repetitionText READ repetitionText NOTIFY changed)
    Q_PROPERTY(QString retranscribeLabel READ retranscribeLabel NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString modelLabel READ modelLabel NOTIFY changed)
    Q_PROPERTY(QVariant workFraction READ workFraction NOTIFY changed)
    Q_PROPERTY(QString workText READ workText NOTIFY changed)
    Q_PROPERTY(bool workFinishing READ workFinishing NOTIFY changed)
    Q_PROPERTY(QString fieldText READ fieldText NOTIFY refill)

public:
    TakeRow(QString key, DashboardEditorController* controller, QObject* parent = nullptr);

    const QString& key() const { return key_; }
    const TakeRowData& data() const { return data_; }
    // New inputs; `displayedText` and `revision` are the take's text shown and its revision.
    void update(const TakeRowData& data, const QString& displayedText, int revision);

    int kind() const { return int(data_.kind); }
    QString takeId() const { return data_.takeId; }
    QString numberText() const { return data_.numberText; }
    bool showRaw() const { return data_.showRaw; }
    QList<double> peaks() const { return data_.peaks; }
    QString durationText() const { return data_.durationText; }
    bool playing() const { return data_.playing; }
    QVariant progress() const { return data_.progress < 0 ? QVariant() : QVariant(data_.progress); }
    bool audioAvailable() const { return data_.audioAvailable; }
    QString audioGoneText() const { return data_.audioGoneText; }
    QString rawPillText() const { return data_.rawPillText; }
    QString editedPillText() const { return data_.editedPillText; }
    QString otherModelPillText() const { return data_.otherModelPillText; }
    QString toggleRawLabel() const { return data_.toggleRawLabel; }
    QString playTooltip() const { return data_.playTooltip; }
    QString retranscribeTooltip() const { return data_.retranscribeTooltip; }
    QString downloadTooltip() const { return data_.downloadTooltip; }
    QString deleteTooltip() const { return data_.deleteTooltip; }
    QString repetitionText() const { return data_.repetitionText; }
    QString retranscribeLabel() const { return data_.retranscribeLabel; }
    QString label() const { return data_.label; }
    QString modelLabel() const { return data_.modelLabel; }
    QVariant workFraction() const { return data_.workFraction < 0 ? QVariant() : QVariant(data_.workFraction); }
    QString workText() const { return data_.workText; }
    bool workFinishing() const { return data_.workFinishing; }
    QString fieldText() const { return fieldText_; }

    // The field's text changed: edits of the user reach the take (by its id); the refills of
    // the field itself are not edits.
    Q_INVOKABLE void edit(const QString& text);
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void seek(double fraction);
    Q_INVOKABLE void toggleRaw();
    Q_INVOKABLE void retranscribe();

Q_SIGNALS:
    void changed();
    // Replace the field's whole text.
    void refill(const QString& text);
    // The user changed the take's text.
    void edited();

private:
    QString key_;
    QPointer<DashboardEditorController> controller_;
    TakeRowData data_;
    bool hasField_ = false;
    int fieldRevision_ = 0;
    bool fieldRaw_ = false;
    bool diverged_ = false;
    QString fieldText_;
};

} // namespace parlavox::screens
