// A data centre that answers with bytes a test chose: an HTTP server on 127.0.0.1, served by
// this thread's event loop (so by the link's own loop while it waits), that reads each request
// whole, writes the raw answer set for its path and closes the connection.
#pragma once

#include <QByteArray>
#include <QTcpServer>

#include <map>
#include <string>

namespace zep::test {

class HostileServer {
public:
    HostileServer();

    // "http://127.0.0.1:PORT".
    std::string url() const;
    // The raw answer (status line, headers, body) to every request for `path`; a path without
    // one is answered 200 with an empty body.
    void answer(const std::string &path, const QByteArray &raw);
    // A raw answer: the status line and headers given, Content-Length of the body (unless the
    // headers hold one or `withLength` is false), the body.
    static QByteArray raw(const QByteArray &statusAndHeaders, const QByteArray &body, bool withLength = true);

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    std::map<std::string, QByteArray> m_answers;
};

} // namespace zep::test
