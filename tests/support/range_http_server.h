#pragma once

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>
#include <optional>

namespace parlavox::testing {

// A small loopback HTTP/1.1 server for downloads: GET of registered paths with "range:
// bytes=N-" answered 206/416, and scripted misbehaviour per path (a fixed status, a redirect, a
// range ignored or answered from the wrong byte, a body cut short, stalled or closed at once). Every request's
// path and range header are recorded. Lives on the thread that creates it.
class RangeHttpServer : public QObject {
public:
    struct Route {
        QByteArray body;             // the resource, or
        QString filePath;            // a file served from disk (large resources)
        int status = 0;              // answer this status with an empty body instead
        QByteArray location;         // with status 3xx: the redirect target
        bool ignoreRange = false;    // answer 200 and the whole body even to a range request
        qint64 wrongRangeStart = -1; // answer 206 from this byte whatever was asked
        qint64 cutAfter = -1;        // close the connection after this many body bytes
        qint64 stallAfter = -1;      // stop sending after this many body bytes, keep the connection
        qint64 closeAfter = -1;      // send this many body bytes with the header at once, then close
    };
    struct Request {
        QByteArray path;
        QByteArray range;  // empty without a range header
        QByteArray header; // the request line and headers as received
    };

    RangeHttpServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) accept(socket);
        });
    }

    quint16 port() const { return server_.serverPort(); }
    QUrl url(const QByteArray& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(QString::fromLatin1(path)));
    }

    void setRoute(const QByteArray& path, Route route) { routes_.insert(path, std::move(route)); }
    Route& route(const QByteArray& path) { return routes_[path]; }

    // Lets every stalled response send the rest of its body.
    void resumeStalled()
    {
        for (const auto& [socket, connection] : held_) {
            if (!socket) continue;
            connection->stallAfter = -1;
            pump(socket, *connection);
        }
        held_.clear();
    }

    QList<Request> requests;
    QList<Request> requestsFor(const QByteArray& path) const
    {
        QList<Request> out;
        for (const Request& r : requests) {
            if (r.path == path) out << r;
        }
        return out;
    }

private:
    struct Connection {
        QByteArray header;
        std::unique_ptr<QFile> file;
        QByteArray body;
        qint64 position = 0; // next byte of the resource to send
        qint64 end = 0;      // one past the last byte to send
        qint64 sent = 0;
        qint64 cutAfter = -1;
        qint64 stallAfter = -1;
        bool responding = false;
    };

    void accept(QTcpSocket* socket)
    {
        auto connection = std::make_shared<Connection>();
        connections_.append(connection);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection] {
            if (connection->responding) {
                socket->readAll();
                return;
            }
            connection->header += socket->readAll();
            if (!connection->header.contains("\r\n\r\n")) return;
            connection->responding = true;
            respond(socket, *connection);
        });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket,
                         [this, socket, connection] { pump(socket, *connection); });
    }

    void respond(QTcpSocket* socket, Connection& c)
    {
        const QList<QByteArray> lines = c.header.left(c.header.indexOf("\r\n\r\n")).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        Request request{requestLine.value(1), {}, c.header.left(c.header.indexOf("\r\n\r\n"))};
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "range")
                request.range = line.mid(colon + 1).trimmed();
        }
        requests << request;

        const auto it = routes_.constFind(request.path);
        if (it == routes_.cend()) return answerEmpty(socket, 404, {});
        const Route& route = *it;
        if (route.status != 0) return answerEmpty(socket, route.status, route.location);

        qint64 size = route.body.size();
        if (!route.filePath.isEmpty()) {
            c.file = std::make_unique<QFile>(route.filePath);
            c.file->open(QIODevice::ReadOnly);
            size = c.file->size();
        } else {
            c.body = route.body;
        }
        std::optional<qint64> rangeStart;
        if (request.range.startsWith("bytes=") && request.range.endsWith('-')) {
            rangeStart = request.range.mid(6, request.range.size() - 7).toLongLong();
        }
        int status = 200;
        qint64 from = 0;
        if (route.wrongRangeStart >= 0 && rangeStart) {
            status = 206;
            from = route.wrongRangeStart;
        } else if (rangeStart && !route.ignoreRange) {
            if (*rangeStart >= size) {
                return answerEmpty(socket, 416, {}, "content-range: bytes */" + QByteArray::number(size) + "\r\n");
            }
            status = 206;
            from = *rangeStart;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + (status == 206 ? " Partial Content" : " OK")
            + "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\nContent-Length: "
            + QByteArray::number(size - from) + "\r\n";
        if (status == 206) {
            head += "Content-Range: bytes " + QByteArray::number(from) + '-' + QByteArray::number(size - 1) + '/'
                + QByteArray::number(size) + "\r\n";
        }
        if (route.closeAfter >= 0) {
            const QByteArray part = c.file ? (c.file->seek(from), c.file->read(route.closeAfter))
                                           : c.body.mid(from, route.closeAfter);
            socket->write(head + "\r\n" + part);
            socket->disconnectFromHost();
            return;
        }
        socket->write(head + "\r\n");
        c.position = from;
        c.end = size;
        c.cutAfter = route.cutAfter;
        c.stallAfter = route.stallAfter;
        if (c.file) c.file->seek(from);
        pump(socket, c);
    }

    void answerEmpty(QTcpSocket* socket, int status, const QByteArray& location, const QByteArray& extra = {})
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status)
            + " Status\r\nConnection: close\r\nContent-Length: 0\r\n";
        if (!location.isEmpty()) head += "Location: " + location + "\r\n";
        socket->write(head + extra + "\r\n");
        socket->disconnectFromHost();
    }

    void pump(QTcpSocket* socket, Connection& c)
    {
        if (!c.responding || c.position > c.end) return;
        constexpr qint64 chunk = 1 << 20;
        while (socket->bytesToWrite() < 4 * chunk) {
            qint64 allowed = c.end - c.position;
            if (c.cutAfter >= 0) allowed = std::min(allowed, c.cutAfter - c.sent);
            if (c.stallAfter >= 0) allowed = std::min(allowed, c.stallAfter - c.sent);
            if (allowed <= 0) {
                if (c.stallAfter >= 0 && c.sent >= c.stallAfter && c.position < c.end) { // hold the line
                    held_.append({QPointer<QTcpSocket>(socket), connectionOf(c)});
                    return;
                }
                c.position = c.end + 1; // done (or cut): nothing more to send
                socket->disconnectFromHost();
                return;
            }
            const qint64 n = std::min(allowed, chunk);
            const QByteArray data = c.file ? c.file->read(n) : c.body.mid(c.position, n);
            if (data.isEmpty()) return;
            socket->write(data);
            c.position += data.size();
            c.sent += data.size();
        }
    }

    std::shared_ptr<Connection> connectionOf(Connection& c)
    {
        for (const auto& owned : connections_) {
            if (owned.get() == &c) return owned;
        }
        return {};
    }

    QTcpServer server_;
    QHash<QByteArray, Route> routes_;
    QList<std::shared_ptr<Connection>> connections_;
    QList<std::pair<QPointer<QTcpSocket>, std::shared_ptr<Connection>>> held_;
};

} // namespace parlavox::testing
