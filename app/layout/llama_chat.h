#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>

#include <chrono>

namespace parlavox::layout {

// Server output and reply bodies can hold report text: they go only to this category, whose
// debug level is off unless a developer turns it on (QT_LOGGING_RULES).
Q_DECLARE_LOGGING_CATEGORY(llamaServerLog)

// POSTs a chat-completion body to the server on 127.0.0.1:port, bypassing any proxy, and gives
// the reply object. Fails with LlmServerError (ContextOverflowError when the server says the
// request exceeds its context, a time-out when no answer begins within the time given).
QCoro::Task<QJsonObject> postChatCompletion(int port, QByteArray body, std::chrono::milliseconds timeout);

// The first choice's message content of a chat-completion reply.
QString completionContent(const QJsonObject& reply);

// A short description of an error body that carries none of its text.
QString describeErrorBody(const QByteArray& body);

} // namespace parlavox::layout
