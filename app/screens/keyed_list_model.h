#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QString>

#include <vector>

namespace parlavox::screens {

// A list model whose rows carry a stable key: a new list is applied as removals, insertions
// and per-row changes, never as a reset, so that delegates, their state (an edit in
// progress, a hover) and the scroll position survive every rebuild.
class KeyedListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

protected:
    // Row needs a `key` (QString) and ==. Rows kept in place keep their delegates; rows whose
    // order changed are removed and inserted again.
    template<class Row>
    void applyRows(std::vector<Row>& rows, std::vector<Row> next)
    {
        QHash<QString, qsizetype> nextIndex;
        nextIndex.reserve(qsizetype(next.size()));
        for (qsizetype i = 0; i < qsizetype(next.size()); ++i) nextIndex.insert(next[size_t(i)].key, i);

        // Keep the old rows that appear in the new list in increasing order.
        std::vector<bool> keep(rows.size(), false);
        qsizetype last = -1;
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto it = nextIndex.constFind(rows[i].key);
            if (it != nextIndex.constEnd() && *it > last) {
                keep[i] = true;
                last = *it;
            }
        }
        for (qsizetype i = qsizetype(rows.size()) - 1; i >= 0;) {
            if (keep[size_t(i)]) {
                --i;
                continue;
            }
            const qsizetype end = i;
            while (i >= 0 && !keep[size_t(i)]) --i;
            beginRemoveRows({}, int(i + 1), int(end));
            rows.erase(rows.begin() + (i + 1), rows.begin() + (end + 1));
            endRemoveRows();
        }

        // The rows left are a subsequence of the new list: insert what is missing, update
        // what changed.
        size_t r = 0;
        for (size_t n = 0; n < next.size();) {
            if (r < rows.size() && rows[r].key == next[n].key) {
                if (!(rows[r] == next[n])) {
                    rows[r] = std::move(next[n]);
                    const QModelIndex at = index(int(r));
                    emit dataChanged(at, at);
                }
                ++r;
                ++n;
                continue;
            }
            const size_t start = n;
            while (n < next.size() && !(r < rows.size() && rows[r].key == next[n].key)) ++n;
            beginInsertRows({}, int(r), int(r + (n - start) - 1));
            rows.insert(rows.begin() + qsizetype(r), std::make_move_iterator(next.begin() + qsizetype(start)),
                        std::make_move_iterator(next.begin() + qsizetype(n)));
            endInsertRows();
            r += n - start;
        }
    }
};

} // namespace parlavox::screens
