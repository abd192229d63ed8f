#pragma once

#include "app/application/app_state.h"
#include "app/core/reactive_controller.h"
#include "app/screens/keyed_list_model.h"

#include <QtQml/qqmlregistration.h>

#include <vector>

namespace parlavox::kit {
class Translator;
}

namespace parlavox::screens {

// One queued operation as the queue panel shows it.
struct QueueRow {
    QString key;
    QString title;
    bool running = false;
    QString stateText;
    QString kindText;
    bool operator==(const QueueRow&) const = default;
};

// The queue status bar and its panel: counts and texts of the operation queue, and one row per
// queued operation in queue order, keyed by operation id. Follows the queue while it changes.
class QueueStatusModel : public KeyedListModel, public core::ReactiveController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dashboard")
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int running READ running NOTIFY changed)
    Q_PROPERTY(int waiting READ waiting NOTIFY changed)
    Q_PROPERTY(QString privacyText READ privacyText NOTIFY changed)
    Q_PROPERTY(QString queueText READ queueText NOTIFY changed)
    Q_PROPERTY(QString panelTitle READ panelTitle NOTIFY changed)
    Q_PROPERTY(QString panelSubtitle READ panelSubtitle NOTIFY changed)
    Q_PROPERTY(QString closeLabel READ closeLabel NOTIFY changed)

public:
    enum Role { KeyRole = Qt::UserRole + 1, TitleRole, RunningRole, StateTextRole, KindTextRole };

    QueueStatusModel(application::AppState& state, kit::Translator& translator, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The bar exists only while the queue holds something.
    bool active() const { return !state_.operationQueue().isEmpty(); }
    int count() const { return int(rows_.size()); }
    int running() const;
    int waiting() const;
    QString privacyText() const;
    QString queueText() const;
    QString panelTitle() const;
    QString panelSubtitle() const;
    QString closeLabel() const;

    void rebuild();

signals:
    void changed();

private:
    QString translate(const QString& key, const QVariantMap& named = {}) const;

    application::AppState& state_;
    kit::Translator& translator_;
    std::vector<QueueRow> rows_;
};

} // namespace parlavox::screens
