/*
 * Plays the part of the LLM server in the layout tests. Each connection gathers its bytes until a
 * whole request is there, records the body, then takes the next queued response. It works through
 * Qt signals on the thread that created it, so that thread's event loop has to run while a client
 * waits. Fill responses before the request is sent.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <deque>
#include <memory>
#include <vector>

namespace parlavox::testing {

// A loopback HTTP server that records request bodies and answers with queued responses.
// A queued response with silent set never answers.
class StubHttpServer : public QObject {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        bool silent = false;
    };

    StubHttpServer()
    {
        // Port 0 lets the system pick a free port; clients read it through port().
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // Shared with the lambda below, so the buffer lives as long as the socket's
                // connection to it.
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
                    // A request may arrive in several pieces; return and wait for the next
                    // readyRead.
                    if (headerEnd < 0) return;
                    qsizetype length = 0;
                    for (const QByteArray& line : buffer->left(headerEnd).split('\n')) {
                        // 15 is the length of "content-length:". Trimming also removes the
                        // carriage return left by splitting at the line feed.
                        if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
                    }
                    if (buffer->size() < headerEnd + 4 + length) return;
                    // Recorded before the answer, so silent requests count too.
                    bodies.push_back(buffer->mid(headerEnd + 4, length));
                    // A copy, because pop_front destroys the queued element.
                    const Response response = responses.empty() ? Response{404, "{}"} : responses.front();
                    if (!responses.empty()) responses.pop_front();
                    buffer->clear();
                    if (response.silent) return;
                    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status)
                        + " X\r\n"
                          "Content-Type: application/json\r\nConnection: close\r\nContent-Length: "
                        + QByteArray::number(response.body.size()) + "\r\n\r\n" + response.body;
                    socket->write(out);
                    // Closes after the pending bytes have been written.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    int port() const { return server_.serverPort(); }

    std::deque<Response> responses;
    std::vector<QByteArray> bodies;

private:
    QTcpServer server_;
};

} // namespace parlavox::testing
