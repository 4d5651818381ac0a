/*
 * Serves the data centre over HTTP. The constructor registers the operation routes, the admin
 * routes and a 404 fallback on a QHttpServer. Each listen() call then creates a GuardedServer and
 * binds it to that QHttpServer. A request is turned into a Request, or into query parameters and a
 * body, and passed to DataCentre::handle or DataCentre::admin. deliver() then writes the returned
 * Answer, aborts the connection, or leaves it open until a timer aborts it. Every adopted socket
 * gets the size guard before the HTTP server sees it. Method and loopback checks are answered
 * here, without calling the core.
 */
#include "datacentre/HttpFront.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>

namespace zep::dc {
namespace {

// Hands every connection to the HTTP server after putting a size guard on it: the guard's
// readyRead handler runs before the HTTP server's (connected first) and counts the bytes of
// the request being received; the count starts again when an answer is written. A request
// above the bound is answered 413 and the connection closed, before the HTTP server keeps
// any more of it in memory.
class GuardedServer : public QTcpServer {
public:
    // When a TLS configuration is given, every accepted connection becomes a QSslSocket; without
    // one, it is plain TCP.
    GuardedServer(std::optional<QSslConfiguration> tls, QObject *parent)
        : QTcpServer(parent), m_tls(std::move(tls))
    {
    }

protected:
    void incomingConnection(qintptr handle) override
    {
        QTcpSocket *socket = m_tls ? new QSslSocket(this) : new QTcpSocket(this);
        // If the descriptor cannot be adopted, the socket is discarded and nothing is queued for
        // the HTTP server.
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        // The guard must be connected before addPendingConnection hands the socket on, so that its
        // readyRead handler runs ahead of the HTTP server's handler.
        guard(socket);
        addPendingConnection(socket);
        // The cast succeeds only when m_tls holds a configuration, so dereferencing it here is
        // valid. Encryption starts after the socket is queued.
        if (auto *tls = qobject_cast<QSslSocket *>(socket)) {
            tls->setSslConfiguration(*m_tls);
            tls->startServerEncryption();
        }
    }

private:
    static void guard(QTcpSocket *socket)
    {
        // The count is shared by the two lambdas through a shared_ptr. For example, chunks of 100
        // MB and then 200 MB give 300 MB, which is above 268,500,992 bytes, so the second chunk is
        // refused.
        auto received = std::make_shared<qint64>(0);
        // Any write resets the count, so a later request on the same connection is measured from
        // zero once the previous answer goes out.
        QObject::connect(socket, &QIODevice::bytesWritten, socket, [received] { *received = 0; });
        QObject::connect(socket, &QIODevice::readyRead, socket, [socket, received] {
            *received += socket->bytesAvailable();
            // The comparison is strict, so a request of exactly kMaxRequestBytes is still let
            // through.
            if (*received > HttpFront::kMaxRequestBytes)
                refuse(socket);
        });
    }

    static void refuse(QTcpSocket *socket)
    {
        // This removes every readyRead receiver, the HTTP server's included, so the rest of the
        // oversized request is neither parsed nor counted again.
        QObject::disconnect(socket, &QIODevice::readyRead, nullptr, nullptr);
        const QByteArray text = "The request is larger than the data centre accepts (" +
                                QByteArray::number(HttpFront::kMaxRequestBytes) + " bytes)\n";
        // The 413 is written raw because the HTTP server never received a whole request to answer.
        // Content-Length is the length of the text.
        socket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Type: text/plain\r\nConnection: close\r\n"
                      "Content-Length: " + QByteArray::number(text.size()) + "\r\n\r\n" + text);
        // The connection closes once the pending 413 bytes have been written.
        socket->disconnectFromHost();
    }

    std::optional<QSslConfiguration> m_tls;
};

std::string toStd(const QByteArray &bytes)
{
    // Both conversions copy by explicit length, so embedded zero bytes survive.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QByteArray toBytes(const std::string &text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

Request toRequest(const QHttpServerRequest &request)
{
    Request r;
    for (const auto &[name, value] : request.headers())
        r.headers.emplace_back(toStd(name), toStd(QByteArray::fromPercentEncoding(value)));
    r.body = toStd(request.body());
    return r;
}

// The query parameters, percent-decoded to bytes.
DataCentre::Params queryParams(const QHttpServerRequest &request)
{
    DataCentre::Params params;
    // The query is taken fully encoded so that escaped "&" and "=" survive the split. For example,
    // "a=1%262&b" gives a = "1&2" and b = "". A repeated name keeps its last value.
    const QByteArray query = request.url().query(QUrl::FullyEncoded).toLatin1();
    for (const QByteArray &pair : query.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        const QByteArray name = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        params[toStd(QByteArray::fromPercentEncoding(name))] = toStd(QByteArray::fromPercentEncoding(value));
    }
    return params;
}

bool isLoopback(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return address.isLoopback() || (isV4 && (v4 >> 24) == 127);
}

void reply(QHttpServerResponder &responder, const Answer &answer)
{
    QByteArray contentType = "application/octet-stream";
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(answer.status));
    for (const auto &[name, value] : answer.headers) {
        const QByteArray key = toBytes(name);
        // Content-Type is held back and written once after the loop; if it is repeated, the last
        // value wins, and if it is absent the octet-stream default stays.
        if (key.compare("Content-Type", Qt::CaseInsensitive) == 0)
            contentType = toBytes(value);
        else if (key.startsWith("X-Zep-"))
            responder.writeHeader(key, QUrl::toPercentEncoding(toBytes(value)));
        else
            responder.writeHeader(key, toBytes(value));
    }
    // Content-Type and Content-Length are always written here, after the answer's own headers.
    // Content-Length is the body's byte count.
    responder.writeHeader("Content-Type", contentType);
    responder.writeHeader("Content-Length", QByteArray::number(static_cast<qint64>(answer.body.size())));
    responder.writeBody(toBytes(answer.body));
}

void deliver(QHttpServerResponder &responder, const Answer &answer)
{
    switch (answer.kind) {
    case Answer::Kind::Reply:
        reply(responder, answer);
        return;
    case Answer::Kind::Drop:
        // Drop sends no response at all.
        responder.socket()->abort();
        return;
    case Answer::Kind::Timeout: {
        // Nothing is written; the connection stays open until the delay has passed (or the
        // client gives up), while the server goes on answering other requests.
        QTcpSocket *socket = responder.socket();
        // With the socket as context object, the pending abort is cancelled if the socket is
        // destroyed first. A delay of 0 aborts on the next event-loop pass.
        QTimer::singleShot(std::chrono::seconds(answer.delaySeconds), socket, [socket] { socket->abort(); });
        return;
    }
    }
}

} // namespace

HttpFront::HttpFront(DataCentre &core)
    : m_core(core)
{
    addOperationRoutes();
    addAdminRoutes();
    // Any path not matched by a route gets a plain 404.
    m_server.setMissingHandler([](const QHttpServerRequest &, QHttpServerResponder &&responder) {
        reply(responder, Answer::plain(404, "No such path on the data centre\n"));
    });
}

void HttpFront::addOperationRoutes()
{
    for (Operation op : allOperations()) {
        // There is one route per operation. A method other than POST is answered 405 without
        // calling the core.
        m_server.route(QString::fromLatin1(operationPath(op)),
                       [this, op](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                           if (request.method() != QHttpServerRequest::Method::Post)
                               return reply(responder, Answer::plain(405, "Operations are POST requests\n"));
                           deliver(responder, m_core.handle(op, toRequest(request)));
                       });
    }
}

void HttpFront::addAdminRoutes()
{
    for (const DataCentre::AdminCommand &command : DataCentre::adminCommands()) {
        const std::string name(command.name);
        const auto method = command.read ? QHttpServerRequest::Method::Get : QHttpServerRequest::Method::Post;
        // Admin commands live at /admin/<name>. Read commands must use GET and all others POST.
        m_server.route(QStringLiteral("/admin/") + QString::fromStdString(name),
                       [this, name, method](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                           // The loopback check comes first, so a remote client gets 403 even when
                           // its method is also wrong.
                           if (!isLoopback(request.remoteAddress()))
                               return reply(responder, Answer::plain(403, "Admin is for local clients only\n"));
                           if (request.method() != method)
                               return reply(responder, Answer::plain(405, "Wrong method for this admin command\n"));
                           // The body is kept in a local so that the string_view passed to admin()
                           // stays valid for the whole call.
                           const QByteArray body = request.body();
                           deliver(responder, m_core.admin(name, queryParams(request),
                                                           std::string_view(body.constData(),
                                                                            static_cast<std::size_t>(body.size()))));
                       });
    }
}

bool HttpFront::listen(const QHostAddress &address, quint16 port, const std::optional<QSslConfiguration> &tls,
                       quint16 &boundPort, std::string &error)
{
    // Each call adds another listener, parented to m_server. Several addresses or ports can
    // therefore be served at once.
    auto *server = new GuardedServer(tls, &m_server);
    if (!server->listen(address, port)) {
        error = "cannot listen on " + address.toString().toStdString() + ":" + std::to_string(port) + ": " +
                server->errorString().toStdString();
        delete server;
        return false;
    }
    // serverPort() reports the actual port, so port 0 lets the system pick one and the caller
    // learns which.
    boundPort = server->serverPort();
    m_server.bind(server);
    return true;
}

} // namespace zep::dc
