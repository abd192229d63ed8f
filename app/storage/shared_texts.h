#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

namespace parlavox::storage {

// Texts that repeat across the rows of one load (a take's model id, the words of its
// corrections): each is made once and shared by every row that holds it.
class SharedTexts {
public:
    QString text(QByteArrayView utf8)
    {
        const auto found = texts_.constFind(QByteArray::fromRawData(utf8.data(), utf8.size()));
        if (found != texts_.cend()) return *found;
        return *texts_.insert(utf8.toByteArray(), QString::fromUtf8(utf8.data(), utf8.size()));
    }

private:
    QHash<QByteArray, QString> texts_;
};

} // namespace parlavox::storage
