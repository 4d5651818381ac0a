// A reference data centre for a test: zep-datacentre started on 127.0.0.1 with an ephemeral
// port and its own store, stopped when the object goes; and its admin interface.
#pragma once

#include <QByteArray>
#include <QProcess>

#include <string>

namespace zep::test {

class DataCentre {
public:
    // `extraArgs` are added to the command line (e.g. --tls-cert ...).
    explicit DataCentre(const std::string &storeDir, const QStringList &extraArgs = {});
    ~DataCentre();
    DataCentre(const DataCentre &) = delete;
    DataCentre &operator=(const DataCentre &) = delete;

    bool running() const { return m_port != 0; }
    int port() const { return m_port; }
    // "http://127.0.0.1:PORT" (https with TLS).
    const std::string &url() const { return m_url; }
    // POST /admin/<path> with a body; the HTTP status (0 when the server cannot be reached).
    int admin(const std::string &pathAndQuery, const QByteArray &body = {});
    // GET /admin/state.
    QByteArray state();
    void stop();

private:
    QProcess m_process;
    int m_port = 0;
    std::string m_url;
};

// The path of the zep-datacentre executable of this build.
std::string dataCentreExecutable();

} // namespace zep::test
