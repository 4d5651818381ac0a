// The HTTP side of the data centre: QHttpServer routes for the protocol's operations and the
// admin commands, over a TCP (or TLS) listener that refuses requests above a size bound.
#pragma once

#include "datacentre/DataCentre.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QSslConfiguration>

#include <optional>
#include <string>

namespace zep::dc {

class HttpFront {
public:
    // Requests (headers and body) above this many bytes are refused with 413.
    static constexpr qint64 kMaxRequestBytes = (256LL << 20) + (64 << 10); // a PLD file of 100,000 shipments is some 200 MB

    explicit HttpFront(DataCentre &core);

    // Starts accepting connections; false with the reason. The port in use in `port`.
    bool listen(const QHostAddress &address, quint16 port, const std::optional<QSslConfiguration> &tls,
                quint16 &boundPort, std::string &error);

private:
    void addOperationRoutes();
    void addAdminRoutes();

    DataCentre &m_core;
    QHttpServer m_server;
};

} // namespace zep::dc
