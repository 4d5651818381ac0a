// zep-datacentre: the reference data centre (docs/datacentre.md).
//   zep-datacentre --listen HOST:PORT --store DIR [--tls-cert FILE --tls-key FILE]
//                  [--deliver-after SECONDS] [--answer-as-file] [--fail OP=CODE[:COUNT]]...
// Prints "listening on http://HOST:PORT" once it accepts connections and runs until SIGTERM
// or SIGINT (exit 0). Bad options exit 2, a store or listener that cannot be opened exit 1.
#include "datacentre/DataCentre.h"
#include "datacentre/HttpFront.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslKey>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace zep::dc;

// Printed after the error whenever fail is called with status 2.
constexpr const char *kUsage =
    "usage: zep-datacentre [--listen HOST:PORT] --store DIR [--tls-cert FILE --tls-key FILE]\n"
    "                      [--deliver-after SECONDS] [--answer-as-file] [--fail OP=CODE[:COUNT]]...\n";

// deliverAfter stays -1 when the option is absent, since the option itself only accepts values of
// 0 or more; port 0 is passed to the front end as it is, and the port it actually binds is what
// gets printed.
struct CommandLine {
    std::string host = "127.0.0.1";
    quint16 port = 0;
    std::string store;
    std::string tlsCert;
    std::string tlsKey;
    long long deliverAfter = -1;
    bool answerAsFile = false;
    std::vector<std::pair<Operation, Fault>> faults;
};

bool parsePort(const std::string &text, quint16 &port)
{
    bool ok = false;
    const uint value = QString::fromStdString(text).toUInt(&ok);
    if (!ok || value > 65535)
        return false;
    port = static_cast<quint16>(value);
    return true;
}

// "HOST:PORT", "[IPV6]:PORT" or "PORT".
bool parseListen(const std::string &text, CommandLine &cl)
{
    // Splitting at the last colon lets "[::1]:8080" give host "::1" and port 8080, while a bare
    // "8080" sets only the port and keeps the default host.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return parsePort(text, cl.port);
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty() || !parsePort(text.substr(colon + 1), cl.port))
        return false;
    // The host is stored only after the port has parsed, so a bad value leaves the default host in
    // place.
    cl.host = host;
    return true;
}

bool parseArguments(int argc, char **argv, CommandLine &cl, std::string &error)
{
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string value;
        bool hasValue = false;
        // Only options starting with "--" split, and at the first '=': "--fail=send-file=4010"
        // gives the name "--fail" and the value "send-file=4010".
        if (const std::size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        // Tested before any value is fetched, so this flag never consumes the next argument; a
        // "=..." part on it is ignored.
        if (name == "--answer-as-file") {
            cl.answerAsFile = true;
            continue;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                error = name + " needs a value";
                return false;
            }
            // The next argument is taken as the value even when it starts with "--".
            value = argv[++i];
        }
        bool ok = true;
        if (name == "--listen") {
            ok = parseListen(value, cl);
        } else if (name == "--store") {
            cl.store = value;
            ok = !value.empty();
        } else if (name == "--tls-cert") {
            cl.tlsCert = value;
        } else if (name == "--tls-key") {
            cl.tlsKey = value;
        } else if (name == "--deliver-after") {
            // toLongLong clears ok on text that is not a whole number, which the check below
            // reports.
            cl.deliverAfter = QString::fromStdString(value).toLongLong(&ok);
            ok = ok && cl.deliverAfter >= 0;
        } else if (name == "--fail") {
            Operation op{};
            Fault fault;
            // parseFaultOption writes its own error text, so this returns at once rather than
            // falling through to the generic message.
            if (!parseFaultOption(value, op, fault, error))
                return false;
            cl.faults.emplace_back(op, fault);
        } else {
            error = "unknown option " + name;
            return false;
        }
        if (!ok) {
            error = "bad value for " + name + ": \"" + value + "\"";
            return false;
        }
    }
    // Required options are checked after the loop, so their order does not matter; repeated
    // options keep their last value, while --fail entries accumulate.
    if (cl.store.empty())
        error = "--store DIR is required";
    else if (cl.tlsCert.empty() != cl.tlsKey.empty())
        error = "--tls-cert and --tls-key go together";
    return error.empty();
}

bool readAll(const std::string &path, QByteArray &bytes)
{
    QFile file(QFile::decodeName(path.c_str()));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

bool loadTls(const CommandLine &cl, QSslConfiguration &tls, std::string &error)
{
    QByteArray certBytes, keyBytes;
    if (!readAll(cl.tlsCert, certBytes) || !readAll(cl.tlsKey, keyBytes)) {
        error = "cannot read the TLS certificate or key file";
        return false;
    }
    const QSslCertificate certificate(certBytes, QSsl::Pem);
    // The key is tried as RSA first and then as EC; only PEM encoding is accepted.
    QSslKey key(keyBytes, QSsl::Rsa, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyBytes, QSsl::Ec, QSsl::Pem);
    if (certificate.isNull() || key.isNull()) {
        error = "the TLS certificate or key is not a PEM certificate and RSA or EC private key";
        return false;
    }
    tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificate);
    tls.setPrivateKey(key);
    // The server asks no client for a certificate.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return true;
}

// SIGTERM and SIGINT reach the event loop through a socket pair.
int g_signalPipe[2] = {-1, -1};

// Only write() runs in the handler, as Qt may not be called here; the notifier on the other socket
// end wakes the event loop, which quits.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

bool catchSignals(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return false;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] { app.quit(); });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls that the signal interrupts instead of failing them with
    // EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

int fail(const std::string &message, int status)
{
    std::fprintf(stderr, "zep-datacentre: %s\n", message.c_str());
    if (status == 2)
        std::fputs(kUsage, stderr);
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CommandLine cl;
    std::string error;
    if (!parseArguments(argc, argv, cl, error))
        return fail(error, 2);
    const QHostAddress address(cl.host == "localhost" ? QStringLiteral("127.0.0.1") : QString::fromStdString(cl.host));
    if (address.isNull())
        return fail("bad listen address \"" + cl.host + "\"", 2);
    std::optional<QSslConfiguration> tls;
    if (!cl.tlsCert.empty()) {
        QSslConfiguration config;
        if (!loadTls(cl, config, error))
            return fail(error, 2);
        tls = config;
    }

    // The store is opened before faults are added or signals caught, and a store that cannot be
    // opened exits with 1, not 2.
    DataCentre core({cl.store, cl.deliverAfter, cl.answerAsFile, {}});
    if (!core.open(error))
        return fail(error, 1);
    // Faults are handed to the core in command-line order.
    for (auto &[op, fault] : cl.faults)
        core.addFault(op, fault);
    if (!catchSignals(app))
        return fail("cannot catch SIGTERM and SIGINT", 1);

    HttpFront front(core);
    quint16 port = 0;
    if (!front.listen(address, cl.port, tls, port, error))
        return fail(error, 1);
    const std::string host = address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + cl.host + "]" : cl.host;
    std::printf("listening on %s://%s:%u\n", tls ? "https" : "http", host.c_str(), static_cast<unsigned>(port));
    std::fflush(stdout);
    // A signal makes quit() end exec with 0, which exits 0; any other exit code becomes 1.
    return app.exec() == 0 ? 0 : 1;
}
