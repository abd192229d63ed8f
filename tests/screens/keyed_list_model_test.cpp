/*
 * Checks that a keyed list model goes from one list to another by row changes and without a model
 * reset, so that persistent indexes follow the rows whose keys stay. Each case writes its lists as
 * short text, which parse turns into rows and Rows hands to applyRows. The first list has to be
 * applied before the tester, the persistent indexes and the signal counters are set up, because
 * only the second application is under test.
 */
#include "app/screens/keyed_list_model.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>

#include <gtest/gtest.h>

using namespace parlavox::screens;

namespace {

struct Row {
    QString key;
    QString text;
    // Compares key and text, so comparing whole lists also catches a row that stayed but kept its
    // old text.
    bool operator==(const Row&) const = default;
};

class Rows : public KeyedListModel {
public:
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return rows[size_t(index.row())].key + QLatin1Char('=') + rows[size_t(index.row())].text;
    }
    // applyRows works on the same vector that rowCount and data read, and leaves it holding the
    // next rows.
    void apply(std::vector<Row> next) { applyRows(rows, std::move(next)); }
    std::vector<Row> rows;
};

// "b=2" becomes key b with text 2, and a bare "a" gets an empty text because value(1) returns a
// default string when there is no second part. An empty layout gives no rows.
std::vector<Row> parse(const QString& layout)
{
    std::vector<Row> out;
    for (const QString& item : layout.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char('='));
        out.push_back({parts[0], parts.value(1)});
    }
    return out;
}

} // namespace

TEST(KeyedListModel, AppliesChangesWithoutResetAndKeepsTheRowsThatStay)
{
    struct Case {
        const char* why;
        const char* before;
        const char* after;
        const char* kept; // keys whose persistent index must survive
        int changed;      // dataChanged signals
    };
    const Case cases[] = {
        {"insert in the middle", "a b d", "a b c d", "a b d", 0},
        {"remove a run", "a b c d e", "a e", "a e", 0},
        {"change one row", "a b=1 c", "a b=2 c", "a b c", 1},
        {"move a row to the front", "a b c", "c a b", "a b", 0},
        {"a moved row stays the same row", "a b c d", "d b a c", "a b c d", 0},
        {"move and change", "a b=1 c", "b=2 c a", "a b c", 1},
        {"from empty", "", "a b", "", 0},
        {"to empty", "a b", "", "", 0},
        {"replace everything", "a b", "c d", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Rows model;
        model.apply(parse(QString::fromLatin1(c.before)));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        std::vector<std::pair<QString, QPersistentModelIndex>> kept;
        for (const QString& key : QString::fromLatin1(c.kept).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            for (size_t i = 0; i < model.rows.size(); ++i)
                if (model.rows[i].key == key) kept.emplace_back(key, QPersistentModelIndex(model.index(int(i))));
        }
        int resets = 0, changed = 0;
        // Connected after the first list is in place, so filling the model does not count.
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changed; });

        model.apply(parse(QString::fromLatin1(c.after)));
        EXPECT_EQ(model.rows, parse(QString::fromLatin1(c.after)));
        EXPECT_EQ(resets, 0);
        EXPECT_EQ(changed, c.changed);
        for (const auto& [key, index] : kept) {
            ASSERT_TRUE(index.isValid()) << key.toStdString();
            // Being valid is not enough, as the index must have moved with its row: from "a b c d"
            // to "d b a c", the index of a goes from row 0 to row 2.
            EXPECT_EQ(model.rows[size_t(index.row())].key, key);
        }
    }
}
