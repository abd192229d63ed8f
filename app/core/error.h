#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

namespace parlavox::core {

// The base of every error the App throws; each one's name ends in "Error". The message is
// English and complete on its own; what() is the same text in UTF-8.
class Error : public std::runtime_error {
public:
    explicit Error(QString message);
    explicit Error(const char* message) : Error(QString::fromUtf8(message)) {}
    explicit Error(const std::string& message) : Error(QString::fromStdString(message)) {}

    const QString& message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

protected:
    // For an error whose text is built from its own members: it calls setMessage once they
    // are set.
    Error();
    void setMessage(QString message);

private:
    QString message_;
    QByteArray utf8_;
};

// A value an operation does not accept (a malformed key, a rate it cannot play, a missing
// collaborator).
class ArgumentError : public Error {
public:
    using Error::Error;
};

// The text of any failure, for logs and error details: the message of an Error, what() of
// another exception, "unknown error" for anything else, "no error" for none.
QString failureText(std::exception_ptr failure);
QString failureText(const std::exception& failure);

} // namespace parlavox::core
