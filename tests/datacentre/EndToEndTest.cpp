// The real zep-datacentre executable over HTTP: its command line, accounts, the mailbox
// round trip, injected faults and its exit on SIGTERM.
#include "tests/datacentre/PldFiles.h"
#include "tests/support/DataCentre.h"
#include "tests/support/TempDir.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

namespace zep {
namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// The parts of an HTTP answer that the checks read, copied out before the QNetworkReply is
// released. `status` stays 0 when no HTTP status line arrived, as in the dropped-connection case
// further down.
struct Reply {
    int status = 0;
    QNetworkReply::NetworkError network = QNetworkReply::NoError;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;

    // Matches the header name case-insensitively and returns the first hit. The value is
    // percent-decoded, so assigned credentials come back as raw bytes and must be encoded again
    // before they are sent. If no header matches, the result is an empty array, and the checks
    // treat that as "header absent".
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return QByteArray::fromPercentEncoding(value);
        }
        return {};
    }
};

// Sends one POST and blocks until the reply finishes. The 30 s transfer timeout keeps a silent
// server from hanging the test. Headers are added as raw pairs, and the body defaults to empty, as
// the list, acknowledge and connect calls need.
Reply post(const std::string &url, const char *path, const Headers &headers, const QByteArray &body = {})
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QString::fromStdString(url) + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    request.setTransferTimeout(30000);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = manager.post(request, body);
    QEventLoop loop;
    // The connection is made before `isFinished` is checked. A reply that has already finished
    // would never emit `finished` again, so `exec` is skipped in that case rather than waiting
    // forever.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    Reply r;
    // The status attribute is absent when no HTTP answer came, and `toInt` then gives 0.
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.network = reply->error();
    r.body = reply->readAll();
    r.headers = reply->rawHeaderPairs();
    reply->deleteLater();
    return r;
}

// Builds an HTTP Basic Authorization value: "user1:secret" is base64-encoded after "Basic ".
QByteArray basic(const QByteArray &userPassword)
{
    return "Basic " + userPassword.toBase64();
}

// Lays out "0000S", the shipper padded to 10, the body length as 8 digits, then the body. The body
// is 14+2+12+2 = 30 bytes, so the length field is "00000030" and the request is 53 bytes.
std::string commissionRequest()
{
    const std::string body = "{shipper=A111}\r\ncity=Toronto\r\n";
    return "0000S" + test::pad("A111", 10) + test::digits(static_cast<long long>(body.size()), 8) + body;
}

TEST(EndToEnd, OperationsAccountsMailAndFaultsOverHttp)
{
    test::TempDir store;
    test::writeFile(store.file("accounts.txt"), "user1:secret\n");
    test::DataCentre server(store.path());
    ASSERT_TRUE(server.running());
    const std::string url = server.url();

    // A wrong password for a listed account gets 403 with error code 4010 in a header and a
    // non-empty text body.
    const Reply bad = post(url, "/zep/connect", {{"Authorization", basic("user1:wrong")}});
    EXPECT_EQ(bad.status, 403);
    EXPECT_EQ(bad.header("X-Zep-Error"), "4010");
    EXPECT_FALSE(bad.body.isEmpty());

    // Commissioning carries no Authorization header. The assigned mailbox, password and
    // registration it returns become the identity headers used by every later mail call.
    const Reply commissioned = post(url, "/zep/commission", {}, QByteArray::fromStdString(commissionRequest()));
    ASSERT_EQ(commissioned.status, 200) << commissioned.body.toStdString();
    const QByteArray mailbox = commissioned.header("X-Zep-Assigned-Mailbox");
    ASSERT_FALSE(mailbox.isEmpty());
    const Headers identity{{"Authorization", basic("user1:secret")},
                           {"X-Zep-Mailbox", QUrl::toPercentEncoding(mailbox)},
                           {"X-Zep-Mailbox-Password",
                            QUrl::toPercentEncoding(commissioned.header("X-Zep-Assigned-Password"))},
                           {"X-Zep-Registration",
                            QUrl::toPercentEncoding(commissioned.header("X-Zep-Assigned-Registration"))}};

    // The body is 14+2+18+2 = 36 bytes, so its length field reads "00000036".
    const std::string body = "{shipper=B222}\r\nshipperNumber=B222\r\n";
    // The 24-byte address field names the mailbox that was just commissioned, which is why the
    // message shows up in that mailbox's list.
    const std::string message = "0000" + test::pad("AddShipper", 15) + "20250101" + test::digits(5, 15) +
                                test::pad(mailbox.toStdString(), 24) +
                                test::digits(static_cast<long long>(body.size()), 8) + body;
    EXPECT_EQ(post(url, "/zep/send-message", identity, QByteArray::fromStdString(message)).status, 200);
    const Reply list = post(url, "/zep/mail/list", identity);
    // The list holds exactly one entry: a 23-byte message id followed by "52\r\n". The id is cut
    // out and sent back as X-Zep-Message-Id.
    ASSERT_EQ(list.body.size(), 27);
    EXPECT_EQ(list.body.mid(23), "52\r\n");
    Headers withId = identity;
    withId.append({"X-Zep-Message-Id", list.body.left(23)});
    const Reply received = post(url, "/zep/mail/receive", withId);
    EXPECT_TRUE(received.body.startsWith("0000AddShipper     ")) << received.body.toStdString();
    // After the acknowledge, the next list comes back empty, so acknowledging removes the message
    // rather than only marking it read.
    EXPECT_EQ(post(url, "/zep/mail/acknowledge", withId).status, 200);
    EXPECT_TRUE(post(url, "/zep/mail/list", identity).body.isEmpty());

    // The injected fault hits only the next mail-list call: that call carries code 4999 with the
    // given text as its body, and the call after it gets 200 again.
    ASSERT_EQ(server.admin("fail?op=mail-list&code=4999&text=Mailbox%20closed"), 200);
    const Reply failed = post(url, "/zep/mail/list", identity);
    EXPECT_EQ(failed.header("X-Zep-Error"), "4999");
    EXPECT_EQ(failed.body, "Mailbox closed");
    EXPECT_EQ(post(url, "/zep/mail/list", identity).status, 200);

    // Qt sends a request once more when the connection closes before any answer.
    ASSERT_EQ(server.admin("fail?op=connect&code=drop&count=2"), 200);
    // Status 0 together with a network error shows that neither attempt got any HTTP answer, so no
    // X-Zep-Error header can be present either.
    const Reply dropped = post(url, "/zep/connect", identity);
    EXPECT_EQ(dropped.status, 0);
    EXPECT_NE(dropped.network, QNetworkReply::NoError);
    EXPECT_TRUE(dropped.header("X-Zep-Error").isEmpty());

    // The state dump shows that both injected faults have been used up, and that commissioning
    // created the one installation, bound to the assigned mailbox.
    const QJsonObject state = QJsonDocument::fromJson(server.state()).object();
    EXPECT_TRUE(state["faults"].toArray().isEmpty());
    ASSERT_EQ(state["installations"].toArray().size(), 1);
    EXPECT_EQ(state["installations"].toArray()[0].toObject()["mailbox"].toString(), QString::fromLatin1(mailbox));
}

// Each entry in `bad` breaks one command-line rule. Every such run must end within 10 s with exit
// code 2, text on standard error and nothing on standard output.
TEST(EndToEnd, BadOptionsExitWithTwoAndSigtermWithZero)
{
    test::TempDir store;
    const QString exe = QString::fromStdString(test::dataCentreExecutable());
    const QString dir = QString::fromStdString(store.path());
    const QStringList bad[] = {
        {"--store"},
        {"--listen", "127.0.0.1:0"},
        {"--listen", "127.0.0.1:http", "--store", dir},
        {"--store", dir, "--bogus"},
        {"--store", dir, "--fail", "nothing=4999"},
        {"--store", dir, "--tls-cert", "cert.pem"},
        {"--store", dir, "--deliver-after", "-5"},
    };
    for (const QStringList &args : bad) {
        QProcess process;
        process.start(exe, args);
        ASSERT_TRUE(process.waitForFinished(10000)) << args.join(' ').toStdString();
        EXPECT_EQ(process.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_FALSE(process.readAllStandardError().isEmpty()) << args.join(' ').toStdString();
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty()) << args.join(' ').toStdString();
    }

    QProcess process;
    // Port 0 lets the system choose a free port. Standard output is read until a newline arrives
    // or 10 s pass without output, and the first line must announce the address. `terminate` sends
    // SIGTERM, and the process must then exit normally with code 0.
    process.start(exe, {"--listen", "127.0.0.1:0", "--store", dir});
    QByteArray line;
    while (!line.contains('\n') && process.waitForReadyRead(10000))
        line += process.readAllStandardOutput();
    EXPECT_TRUE(line.startsWith("listening on http://127.0.0.1:")) << line.toStdString();
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

} // namespace
} // namespace zep
