#pragma once

// GoogleTest printers for the Qt types the tests compare, so that a failing comparison prints
// text instead of object bytes. Every test program gets them (tests/CMakeLists.txt includes
// this file first in each of its sources); containers of these types print element by element.

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <QVariant>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(QStringView text, std::ostream* os)
{
    PrintTo(text.toString(), os);
}

inline void PrintTo(QChar c, std::ostream* os)
{
    *os << '\'' << QString(c).toStdString() << "' (U+" << QString::number(c.unicode(), 16).toStdString() << ')';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << "QByteArray(\"" << bytes.toStdString() << "\")";
}

inline void PrintTo(const QUrl& url, std::ostream* os)
{
    *os << "QUrl(\"" << url.toString().toStdString() << "\")";
}

inline void PrintTo(const QDateTime& time, std::ostream* os)
{
    *os << "QDateTime(" << time.toString(Qt::ISODateWithMs).toStdString() << ')';
}

inline void PrintTo(const QJsonValue& value, std::ostream* os)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    *os << "QJsonValue(" << wrapped.mid(1, wrapped.size() - 2).toStdString() << ')';
}

inline void PrintTo(const QJsonObject& object, std::ostream* os)
{
    *os << "QJsonObject(" << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << ')';
}

inline void PrintTo(const QJsonArray& array, std::ostream* os)
{
    *os << "QJsonArray(" << QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString() << ')';
}

inline void PrintTo(const QVariant& value, std::ostream* os)
{
    *os << "QVariant(" << value.typeName() << ", " << value.toString().toStdString() << ')';
}
