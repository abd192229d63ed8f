#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace parlavox::screens {

// A list model whose rows carry a stable key: a new list is applied as removals, moves,
// insertions and per-row changes, never as a reset, so that delegates, their state (an edit
// in progress, a hover) and the scroll position survive every rebuild.
class KeyedListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

protected:
    // What bringing a kept row up to date changed: nothing, or the roles to notify (an empty
    // list notifies every role).
    using ChangedRoles = std::optional<QList<int>>;

    // Value rows: Row needs a `key` (QString) and ==; a kept row that differs is replaced.
    template<class Row>
    void applyRows(std::vector<Row>& rows, std::vector<Row> next)
    {
        applyKeyed(
            rows, std::move(next), [](const Row& row) -> const QString& { return row.key; },
            [](Row&& wanted) { return std::move(wanted); },
            [](Row& row, Row&& wanted) -> ChangedRoles {
                if (row == wanted) return std::nullopt;
                row = std::move(wanted);
                return QList<int>{};
            },
            [](Row&&) {});
    }

    // Rows of any kind. `next` holds the wanted entries in order, each with a unique `key`;
    // keyOf(row) gives a row's key, make(entry) builds the row of a new key, update(row, entry)
    // brings a kept row up to date and says what changed, drop(row) disposes of a row once it
    // has left the model. Kept rows move into place and keep their identity.
    template<class Rows, class Next, class KeyOf, class Make, class Update, class Drop>
    void applyKeyed(Rows& rows, Next next, KeyOf keyOf, Make make, Update update, Drop drop)
    {
        QSet<QString> wanted;
        wanted.reserve(qsizetype(next.size()));
        for (const auto& entry : next) wanted.insert(entry.key);
        removeRowsNotIn(rows, wanted, keyOf, drop);

        QSet<QString> present;
        present.reserve(qsizetype(rows.size()));
        for (const auto& row : rows) present.insert(keyOf(row));

        const qsizetype count = qsizetype(next.size());
        for (qsizetype i = 0; i < count;) {
            const QString key = next[i].key;
            if (i < qsizetype(rows.size()) && keyOf(rows[i]) == key) {
                notifyChange(i, update(rows[i], std::move(next[i])));
                ++i;
                continue;
            }
            const qsizetype from = present.contains(key) ? findFrom(rows, i + 1, key, keyOf) : -1;
            if (from >= 0) {
                beginMoveRows({}, int(from), int(from), {}, int(i));
                std::rotate(rows.begin() + i, rows.begin() + from, rows.begin() + from + 1);
                endMoveRows();
                notifyChange(i, update(rows[i], std::move(next[i])));
                ++i;
                continue;
            }
            // A run of new keys goes in at once.
            qsizetype end = i + 1;
            while (end < count && !present.contains(next[end].key)) ++end;
            beginInsertRows({}, int(i), int(end - 1));
            for (qsizetype n = i; n < end; ++n) {
                present.insert(next[n].key);
                rows.insert(rows.begin() + n, make(std::move(next[n])));
            }
            endInsertRows();
            i = end;
        }
    }

private:
    template<class Rows, class KeyOf, class Drop>
    void removeRowsNotIn(Rows& rows, const QSet<QString>& wanted, KeyOf& keyOf, Drop& drop)
    {
        for (qsizetype i = qsizetype(rows.size()) - 1; i >= 0;) {
            if (wanted.contains(keyOf(rows[i]))) {
                --i;
                continue;
            }
            const qsizetype end = i;
            while (i >= 0 && !wanted.contains(keyOf(rows[i]))) --i;
            std::vector<typename Rows::value_type> gone(std::make_move_iterator(rows.begin() + (i + 1)),
                                                        std::make_move_iterator(rows.begin() + (end + 1)));
            beginRemoveRows({}, int(i + 1), int(end));
            rows.erase(rows.begin() + (i + 1), rows.begin() + (end + 1));
            endRemoveRows();
            for (auto& row : gone) drop(std::move(row));
        }
    }

    template<class Rows, class KeyOf>
    static qsizetype findFrom(const Rows& rows, qsizetype start, const QString& key, KeyOf& keyOf)
    {
        for (qsizetype j = start; j < qsizetype(rows.size()); ++j) {
            if (keyOf(rows[j]) == key) return j;
        }
        return -1;
    }

    void notifyChange(qsizetype row, const ChangedRoles& roles)
    {
        if (!roles) return;
        const QModelIndex at = index(int(row));
        emit dataChanged(at, at, *roles);
    }
};

} // namespace parlavox::screens
