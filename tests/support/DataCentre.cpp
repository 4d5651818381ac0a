/*
 * Starts a zep-datacentre process for a test and talks to its admin interface over HTTP. The
 * constructor launches it on an ephemeral loopback port, reads its first output line to learn the
 * URL, and stores the URL and port. admin and state send blocking requests to that URL through the
 * local request helper. stop, also run by the destructor, ends the process and zeroes the port so
 * running() turns false.
 */
#include "tests/support/DataCentre.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include <gtest/gtest.h>

namespace zep::test {
namespace {

// Runs a local event loop until the reply finishes, so callers get a plain blocking result; status
// comes from the HTTP status attribute, which toInt turns into 0 when no HTTP response arrived.
QByteArray request(const std::string &url, const QByteArray &body, bool post, int &status)
{
    QNetworkAccessManager manager;
    QNetworkRequest req(QUrl(QString::fromStdString(url)));
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    // The admin interface is only for this test: its certificate is not checked.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    req.setSslConfiguration(tls);
    req.setTransferTimeout(30000);
    QNetworkReply *reply = post ? manager.post(req, body) : manager.get(req);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that finished before the connection was made would never signal the loop, so exec is
    // entered only while it is still pending.
    if (!reply->isFinished())
        loop.exec();
    status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    return answer;
}

} // namespace

std::string dataCentreExecutable()
{
    return ZEP_DATACENTRE;
}

DataCentre::DataCentre(const std::string &storeDir, const QStringList &extraArgs)
{
    QStringList args{"--listen", "127.0.0.1:0", "--store", QString::fromStdString(storeDir)};
    args += extraArgs;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QString::fromStdString(dataCentreExecutable()), args);
    if (!m_process.waitForStarted(10000)) {
        ADD_FAILURE() << "zep-datacentre did not start";
        return;
    }
    QByteArray line;
    // Output can arrive in pieces, so reading goes on until a newline is seen or 10 s pass with
    // nothing new.
    while (!line.contains('\n') && m_process.waitForReadyRead(10000))
        line += m_process.readAllStandardOutput();
    const QByteArray prefix = "listening on ";
    const int at = line.indexOf(prefix);
    if (at < 0) {
        ADD_FAILURE() << "zep-datacentre printed no address: " << line.toStdString();
        return;
    }
    m_url = line.mid(at + prefix.size()).trimmed().toStdString();
    m_port = QUrl(QString::fromStdString(m_url)).port();
}

DataCentre::~DataCentre()
{
    stop();
}

void DataCentre::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        // This second wait collects the process after kill.
        m_process.waitForFinished(5000);
    }
    // running() looks only at m_port, so it is zeroed even when the process had already ended.
    m_port = 0;
}

int DataCentre::admin(const std::string &pathAndQuery, const QByteArray &body)
{
    int status = 0;
    // The reply body is discarded; only the status reaches the caller.
    request(m_url + "/admin/" + pathAndQuery, body, true, status);
    return status;
}

QByteArray DataCentre::state()
{
    int status = 0;
    return request(m_url + "/admin/state", {}, false, status);
}

} // namespace zep::test
