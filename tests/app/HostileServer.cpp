/*
 * Answers each connection from the Qt event loop. serve() gathers a request's bytes for each
 * socket until the headers and the body named by Content-Length have arrived. It then takes the
 * path from the request line and looks it up in the answers set by answer(). It writes that raw
 * answer, or an empty 200 when there is none, and closes the connection. All connections share one
 * answers map, read only when a request is complete, so a test can change it between requests.
 */
#include "tests/app/HostileServer.h"

#include <QTcpSocket>

#include <memory>

namespace zep::test {

HostileServer::HostileServer()
{
    // Port 0 lets the system choose a free port; url() reads that port back.
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

std::string HostileServer::url() const
{
    return "http://127.0.0.1:" + std::to_string(m_server.serverPort());
}

void HostileServer::answer(const std::string &path, const QByteArray &raw)
{
    m_answers[path] = raw;
}

QByteArray HostileServer::raw(const QByteArray &statusAndHeaders, const QByteArray &body, bool withLength)
{
    QByteArray bytes = statusAndHeaders;
    if (withLength && !statusAndHeaders.contains("Content-Length"))
        bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return bytes + "Connection: close\r\n\r\n" + body;
}

void HostileServer::serve(QTcpSocket *socket)
{
    // Held by a shared_ptr captured in the lambda, so each connection keeps one buffer across its
    // readyRead calls.
    auto received = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
        *received += socket->readAll();
        const qsizetype end = received->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray &line : received->left(end).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // With the headers ending at offset 100 and a length of 20, nothing is answered until 124
        // bytes have arrived.
        if (received->size() < end + 4 + length)
            return; // the body is still coming
        // The second word of the first line: "POST /zep/exchange HTTP/1.1" gives "/zep/exchange".
        const QByteArray path = received->left(received->indexOf('\n')).split(' ').value(1);
        const auto it = m_answers.find(path.toStdString());
        socket->write(it != m_answers.end() ? it->second : raw("HTTP/1.1 200 OK\r\n", {}));
        received->clear();
        socket->disconnectFromHost();
    });
}

} // namespace zep::test
