/*
 * Exchanges chat completions with the local server over HTTP. postChatCompletion sends a prepared
 * body and gives the parsed reply object, from which completionContent then takes the text. Both
 * report failure by exceptions; for an error reply the message names only its status, type and
 * size, while the body itself goes to the debug log.
 */
#include "llama_chat.h"

#include "llm_server_error.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace parlavox::layout {

Q_LOGGING_CATEGORY(llamaServerLog, "parlavox.layout.server", QtInfoMsg)

QString describeErrorBody(const QByteArray& body)
{
    // A body that is not JSON gives an empty object, hence an empty type and the size-only form.
    // {"error":{"type":"server_error"}} gives "server_error (33 bytes)".
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue error = document.object().value(QStringLiteral("error"));
    const QString type = error.toObject().value(QStringLiteral("type")).toString();
    if (!type.isEmpty()) return QStringLiteral("%1 (%2 bytes)").arg(type).arg(body.size());
    return QStringLiteral("a body of %1 bytes").arg(body.size());
}

QCoro::Task<QJsonObject> postChatCompletion(int port, QByteArray body, std::chrono::milliseconds timeout)
{
    // Owned by the coroutine frame and parent of the reply, so both are freed on every way out,
    // exceptions included.
    auto http = std::make_unique<QNetworkAccessManager>();
    // The report must not leave the machine: never through a proxy of the environment.
    http->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/v1/chat/completions").arg(port)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
    QNetworkReply* reply = http->post(request, body);

    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&timedOut, reply] {
        timedOut = true;
        reply->abort();
    });
    // The deadline covers only the wait for the reply's headers. Once they arrive, the body may
    // take longer.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &deadline, &QTimer::stop);
    deadline.start(timeout);
    auto replyWatch = qCoro(reply);
    auto finishing = replyWatch.waitForFinished();
    co_await finishing;
    deadline.stop();

    // Tested before the status: an aborted reply usually has none either and would pass for an
    // ordinary connection error.
    if (timedOut) throw LlmTimeoutError(QStringLiteral("The LLM server did not answer within 5 minutes."));
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer came at all, for instance because the connection was
    // refused.
    if (!statusAttribute.isValid()) throw LlmServerError(reply->errorString());
    const int status = statusAttribute.toInt();
    const QByteArray replyBody = reply->readAll();
    if (status == 200) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(replyBody, &parseError);
        // Also true when parsing failed, since the document is then null.
        if (!document.isObject())
            throw LlmServerError(QStringLiteral("The LLM server replied with something other than a JSON object."));
        co_return document.object();
    }
    const QString text = QString::fromUtf8(replyBody);
    // The overflow is recognised by its wording, whatever the error status, and gets its own
    // exception type so that callers can tell it from other failures.
    if (text.contains(u"context") && text.contains(u"exceed")) throw ContextOverflowError();
    qCDebug(llamaServerLog).noquote() << "Error body of status" << status << ":" << text;
    throw LlmServerError(QStringLiteral("LLM server replied %1: %2").arg(status).arg(describeErrorBody(replyBody)));
}

QString completionContent(const QJsonObject& reply)
{
    const QJsonValue choices = reply.value(QStringLiteral("choices"));
    if (!choices.isArray() || choices.toArray().isEmpty())
        throw LlmServerError(QStringLiteral("The LLM server returned no completion."));
    const QJsonValue first = choices.toArray().first();
    if (!first.isObject())
        throw LlmServerError(QStringLiteral("The LLM server returned a completion of an unexpected shape."));
    // A reply cut at the length limit is not a layout, whatever its text.
    if (first.toObject().value(QStringLiteral("finish_reason")).toString() == u"length")
        throw LlmServerError(QStringLiteral("The model's reply was cut off at its length limit."));
    const QJsonValue message = first.toObject().value(QStringLiteral("message"));
    // An absent message, or absent or null content, gives an empty text, while content of another
    // type is an error.
    if (!message.isObject()) return {};
    const QJsonValue content = message.toObject().value(QStringLiteral("content"));
    if (content.isUndefined() || content.isNull()) return {};
    if (!content.isString())
        throw LlmServerError(QStringLiteral("The LLM server returned a completion of an unexpected shape."));
    return content.toString();
}

} // namespace parlavox::layout
