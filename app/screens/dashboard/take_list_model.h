#pragma once

#include "app/core/pending_operation.h"
#include "app/screens/dashboard/take_row.h"
#include "app/screens/keyed_list_model.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

namespace parlavox::screens {

class DashboardEditorController;

// "0:07", "12:30": minutes unpadded, seconds on two digits, fractions dropped.
QString formatTakeDuration(std::chrono::microseconds duration);

// The dictated tab's rows: one tile per take of the selected report in report order (or a
// placeholder while the take is retranscribed), then a placeholder per new take being
// transcribed. Rows are keyed (take id, pending job id): a rebuild inserts, removes and
// moves rows and updates the kept ones in place, never resets, so a row and what is typed in
// it survive every change of the report, the queue and the player.
class TakeListModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ReportEditorPaneState")
    Q_PROPERTY(QString playerErrorText READ playerErrorText NOTIFY playerErrorTextChanged)

public:
    enum Roles { RowRole = Qt::UserRole + 1, KeyRole, KindRole };

    explicit TakeListModel(DashboardEditorController* controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    TakeRow* rowAt(int index) const { return rows_.value(index); }
    TakeRow* rowFor(const QString& key) const;
    QStringList keys() const;
    QString playerErrorText() const { return playerErrorText_; }

    // Reads the report, queue, player and caches again and applies the differences.
    Q_INVOKABLE void rebuild();

Q_SIGNALS:
    void playerErrorTextChanged();
    // A take or a take being transcribed joined the shown report's list at `index` (not when
    // another report is shown, nor when the report's takes first arrive).
    void rowArrived(int index);
    // The list now shows another report (or none).
    void reportShown();

private:
    struct Wanted {
        QString key;
        TakeRowData data;
        QString text;
        int revision = 0;
    };
    QList<Wanted> wantedRows();
    // A placeholder's share of work done, as its bar and its text show it.
    void showWork(TakeRowData& data, std::optional<double> fraction) const;
    // The take's length as its placeholder shows it: recorded, else read from its file once.
    QString lengthText(const core::PendingTranscription& job);
    // The running transcription's placeholder shows its time so far, a second at a time.
    void showElapsed();
    TakeRow* makeRow(Wanted&& target);
    void retire(TakeRow* gone);
    // The same report's rows, each kept across the change where it stays.
    void apply(QList<Wanted> wanted);
    // Another report's rows, the list reset.
    void replace(QList<Wanted> wanted);
    void tellArrival(const QStringList& before);
    void scheduleRebuild();
    QString tr(const QString& key, const QVariantMap& named = {}) const;

    QPointer<DashboardEditorController> controller_;
    QList<TakeRow*> rows_;
    // Rows taken out of the list: a view may still hold one until it releases the row's
    // delegate, so they go with the model.
    QList<TakeRow*> retired_;
    QString playerErrorText_;
    QString shownReportId_;
    bool rebuildQueued_ = false;
    QHash<QString, std::optional<std::chrono::microseconds>> lengths_;
    // The running transcription's row, and its start.
    QString runningKey_;
    QDateTime runningSince_;
    QTimer elapsedTick_;
};

} // namespace parlavox::screens
