#pragma once

#include "app/screens/settings/models_view_controller.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

namespace parlavox::screens {

// The cards of one model kind, one row per catalogue model, kept by model id: a change of the
// model states updates the rows that changed (one dataChanged each), so a card follows its
// download in place. The storage caption and the rail badge of the kind come with it.
class ModelCardList : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(parlavox::screens::ModelsViewController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
    // "transcription" or "instruct".
    Q_PROPERTY(QString kind READ kindName WRITE setKindName NOTIFY kindChanged)
    Q_PROPERTY(QString storageCaption READ storageCaption NOTIFY summaryChanged)
    Q_PROPERTY(double storageFraction READ storageFraction NOTIFY summaryChanged)
    // The installed size of the kind, empty when nothing is installed.
    Q_PROPERTY(QString badge READ badge NOTIFY summaryChanged)
    Q_PROPERTY(int count READ rowCountValue NOTIFY countChanged)

public:
    enum Role {
        ModelIdRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
        StatusRole,
        StatusLabelRole,
        StatusReadyRole,
        SelectedRole,
        SelectedLabelRole,
        HasProgressRole,
        ProgressRole,
        ProgressTextRole,
        ExplanationRole,
        TappableRole,
        ActionsRole,
        SpinnerRole,
    };

    explicit ModelCardList(QObject* parent = nullptr);
    // A list made in C++ for a view: its controller, kind and the engine whose language it
    // speaks.
    ModelCardList(ModelsViewController* controller, models::ModelKind kind, QQmlEngine* engine,
                  QObject* parent = nullptr);

    ModelsViewController* controller() const { return controller_; }
    void setController(ModelsViewController* controller);
    QString kindName() const;
    void setKindName(const QString& name);
    QString storageCaption() const { return storageCaption_; }
    double storageFraction() const { return storageFraction_; }
    QString badge() const { return badge_; }
    int rowCountValue() const { return static_cast<int>(rows_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A card button ("download", "pause"...): runs the action unless the card is locked.
    Q_INVOKABLE void runAction(int row, const QString& action);
    // A tap on a card: selects its model when the card may be tapped.
    Q_INVOKABLE void tap(int row);

    // Recomputes every card and updates the rows that changed.
    void refresh();
    QList<ModelCardEntry> entries() const;

signals:
    void controllerChanged();
    void kindChanged();
    void summaryChanged();
    void countChanged();

private:
    struct Card {
        ModelCardEntry entry;
        QVariantMap values; // by role
        bool operator==(const Card& other) const { return values == other.values; }
    };
    Card cardOf(const ModelCardEntry& entry, bool selectable) const;
    bool selectable() const;
    void follow();

    QPointer<ModelsViewController> controller_;
    models::ModelKind kind_ = models::ModelKind::transcription;
    QList<Card> rows_;
    QString storageCaption_;
    double storageFraction_ = 0;
    QString badge_;
    QList<QMetaObject::Connection> connections_;
    QPointer<QQmlEngine> engine_;
    const QObject* translationContext() const;
};

} // namespace parlavox::screens
