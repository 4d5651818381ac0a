/*
 * Carries the link's operations to the data centre as HTTP POST requests and turns the answers
 * into files, values or errors. Initialise loads the settings, builds the network manager with its
 * proxy and reads the stored mailbox identity. Connect then chooses the base address for a mode
 * and posts a connect request, and each later operation first calls requireConnected. Every
 * request goes through one blocking post that runs a local event loop, logs headers with secret
 * ones masked and caps the answer size. It maps failures to codes through fail, which records them
 * in session, operation or detail fields and throws LinkError. Answers to be kept on disk go to
 * numbered files in the spool folder.
 */
#include "link/ZEPlinkHTTP.h"

#include "data/TextUtil.h"
#include "platform/FileNames.h"
#include "platform/Registry.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <fstream>

#ifndef ZEP_LINK_VERSION_MAJOR
// Used when the build defines no version; GetVersion reports these numbers.
#define ZEP_LINK_VERSION_MAJOR 0
#define ZEP_LINK_VERSION_MINOR 0
#endif

namespace zep {
namespace {

// Error codes of the link itself (docs/link-protocol.md).
constexpr int kUnreachable = 1001;
constexpr int kTimedOut = 1002;
constexpr int kTlsFailed = 1003;
constexpr int kTransferFailed = 1004;
constexpr int kMalformed = 1005;
constexpr int kFileError = 1006;
constexpr int kNotConnected = 1007;
constexpr int kNoAddress = 1008;
// kSeeDetail is the operation code shown for any transport failure, whose own code then goes to
// the detail fields. fail recognises transport codes by the range kUnreachable through kNoAddress,
// so a code added inside that range is treated as transport.
constexpr int kSeeDetail = 50510;

// 16 << 20 is 16,777,216 bytes; post aborts any answer larger than this.
constexpr qint64 kMaxAnswer = 16 << 20;
// 32 << 10 is 32,768 bytes; Exchange writes any longer answer to a file instead of returning it as
// text.
constexpr qint64 kAnswerAsFileAbove = 32 << 10;
// Only the first 1000 bytes of an error answer's body become the error text.
constexpr int kMaxErrorText = 1000;
constexpr const char *kNoAnswerInTime = "No answer from the data centre in time";

QByteArray encode(const std::string &value)
{
    // Percent-encoding lets any byte, including a line break, travel in a header value;
    // Answer::header undoes it on the way back.
    return QUrl::toPercentEncoding(QByteArray::fromStdString(value));
}

std::string toStd(const QByteArray &bytes)
{
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Headers that must never reach the log.
bool secret(const QByteArray &name)
{
    // The comparison is exact and case-sensitive, and it matches the spellings this file uses when
    // it builds these headers.
    return name == "Authorization" || name == "X-Zep-Mailbox-Password";
}

// A value the data centre assigns (mailbox identity, access account, message id) holds no
// control character; a name (mailbox, message id) also no path separator and is not "." or
// "..": none of them may break a line of a settings file or ever name a path.
bool plainValue(const QByteArray &value, bool isName)
{
    // Only names refuse "." and ".."; every other check is left to PlainText, with isName
    // selecting the stricter rule.
    if (isName && (value == "." || value == ".."))
        return false;
    return PlainText(std::string_view(value.constData(), static_cast<size_t>(value.size())), isName);
}

// Maps a Qt network error to a link code; any error not listed becomes kTransferFailed. A
// cancelled request counts as a time-out because the request's transfer time-out ends it that way.
int transportCode(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return kUnreachable;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::ProxyTimeoutError:
        return kTimedOut;
    case QNetworkReply::SslHandshakeFailedError:
        return kTlsFailed;
    default:
        return kTransferFailed;
    }
}

} // namespace

// Takes the first header whose name matches regardless of case and percent-decodes its value. A
// missing header gives an empty array, which callers cannot tell from an empty value.
QByteArray TZEPlinkHTTP::Answer::header(const char *name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return QByteArray::fromPercentEncoding(value);
    }
    return {};
}

TZEPlinkHTTP::TZEPlinkHTTP() = default;

TZEPlinkHTTP::~TZEPlinkHTTP() = default;

// ---- errors and events ---------------------------------------------------------------

void TZEPlinkHTTP::sessionErrorInfo(int &code, std::string &text)
{
    code = m_sessionCode;
    text = m_sessionText;
}

void TZEPlinkHTTP::operationErrorInfo(int &code, std::string &text)
{
    code = m_errorCode;
    text = m_errorText;
}

void TZEPlinkHTTP::GetErrorDetail(int &code, std::string &text)
{
    code = m_detailCode;
    text = m_detailText;
}

// Session clears only the session fields; any other source clears the operation and detail fields
// together.
void TZEPlinkHTTP::clearError(Source source)
{
    if (source == Source::Session) {
        m_sessionCode = 0;
        m_sessionText.clear();
    } else {
        m_errorCode = m_detailCode = 0;
        m_errorText.clear();
        m_detailText.clear();
    }
}

// Logs, records and then always throws, so no line after a call to fail runs. Session failures
// keep their own code. Elsewhere a transport code is moved to the detail fields: a refused
// connection during SendFile reports operation code 50510 with detail 1001.
void TZEPlinkHTTP::fail(Source source, int code, const std::string &text)
{
    log("  failed: " + std::to_string(code) + " " + text);
    const bool transport = code >= kUnreachable && code <= kNoAddress;
    if (source == Source::Session) {
        m_sessionCode = code;
        m_sessionText = text;
    } else if (transport) {
        m_errorCode = kSeeDetail;
        m_errorText = "Communication error, see the detail";
        m_detailCode = code;
        m_detailText = text;
    } else {
        m_errorCode = code;
        m_errorText = text;
    }
    throw LinkError(text);
}

void TZEPlinkHTTP::requireConnected()
{
    // Each operation starts by clearing the previous operation's error, so the error info
    // describes this call only.
    clearError(Source::Http2);
    if (!m_connected)
        fail(Source::Http2, kNotConnected, "Not connected to the data centre");
}

void TZEPlinkHTTP::status(std::int16_t code, const char *text)
{
    if (!OnRIZNotify)
        return;
    std::string t = text;
    bool abort = false;
    OnRIZNotify(code, t, abort);
}

// Counts are narrowed for the handler: bytes are capped at INT32_MAX and total is clamped to 0
// through INT32_MAX, so Qt's -1 for an unknown total arrives as 0.
void TZEPlinkHTTP::progress(const char *text, std::int16_t code, qint64 bytes, qint64 total)
{
    if (!OnZEPlinkNotify)
        return;
    std::string t = text;
    OnZEPlinkNotify(t, code, static_cast<std::int32_t>(std::min<qint64>(bytes, INT32_MAX)),
                    static_cast<std::int32_t>(std::clamp<qint64>(total, 0, INT32_MAX)));
}

void TZEPlinkHTTP::log(const std::string &line) const
{
    if (!m_logging)
        return;
    // The file is opened for appending on each line, so the path always follows the current
    // settings.
    std::ofstream out(m_settings.effectiveLogFile(), std::ios::app);
    out << QDateTime::currentDateTime().toString(Qt::ISODate).toStdString() << " " << line << "\n";
}

// ---- the transport -------------------------------------------------------------------

TZEPlinkHTTP::Answer TZEPlinkHTTP::post(const char *path, Headers headers, const QByteArray &body, Source source,
                                        int timeoutSeconds)
{
    // The buffer lives until post returns, because the reply reads the body from it during the
    // blocking call.
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    return post(path, std::move(headers), buffer, body.size(), source, timeoutSeconds);
}

TZEPlinkHTTP::Answer TZEPlinkHTTP::postFile(const char *path, Headers headers, const std::string &file, Source source)
{
    // The file stays open through the whole upload; its size becomes the Content-Length. A failure
    // here is reported for the operation whatever source was given.
    QFile body(QString::fromStdString(resolvePath(file)));
    if (!body.open(QIODevice::ReadOnly))
        fail(Source::Http2, kFileError, "Cannot read " + file);
    return post(path, std::move(headers), body, body.size(), source);
}

TZEPlinkHTTP::Answer TZEPlinkHTTP::post(const char *path, Headers headers, QIODevice &body, qint64 size,
                                        Source source, int timeoutSeconds)
{
    // Checked before any request, so Connect with no address fails with kNoAddress rather than a
    // network error.
    if (m_baseUrl.empty())
        fail(source, kNoAddress, "No data centre address is set (URL in the link settings)");
    QNetworkRequest request(QUrl(QString::fromStdString(m_baseUrl) + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    request.setHeader(QNetworkRequest::ContentLengthHeader, size);
    // Turning off HTTP/2 keeps the request on HTTP/1.1.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // A time-out of zero or less uses the settings' transfer time-out; Connect passes the connect
    // time-out instead. 60 seconds becomes 60,000 ms here.
    request.setTransferTimeout((timeoutSeconds > 0 ? timeoutSeconds : m_settings.transferTimeout) * 1000);
    if (!m_user.empty() || !m_password.empty())
        headers.append({"Authorization", "Basic " + QByteArray::fromStdString(m_user + ":" + m_password).toBase64()});
    std::string logged = std::string("POST ") + path;
    for (const auto &[name, value] : headers) {
        request.setRawHeader(name, value);
        logged += " " + name.toStdString() + "=" + (secret(name) ? std::string("***") : toStd(value));
    }
    log(logged + " (" + std::to_string(size) + " bytes)");
    if (!m_settings.caFile.empty()) {
        // The extra authorities are added to the default configuration, so the system's
        // authorities stay trusted as well.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(QString::fromStdString(m_settings.caFile)));
        request.setSslConfiguration(tls);
    }

    // The body device must stay open and readable until the reply finishes; both callers keep
    // theirs alive past this call.
    QNetworkReply *reply = m_manager->post(request, &body);
    QEventLoop loop;
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::uploadProgress, [&](qint64 sent, qint64 total) {
        if (total > 0)
            progress("Sending ", 4, sent, total);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, [&](qint64 received, qint64 total) {
        // Aborts as soon as either the bytes received or the announced total exceed the cap;
        // tooLarge tells this abort apart from a time-out.
        if (received > kMaxAnswer || total > kMaxAnswer) {
            tooLarge = true;
            reply->abort();
            return;
        }
        if (received > 0)
            progress("Receiving ", 6, received, total);
    });
    // The loop runs only if the reply has not already finished, since a finished signal sent
    // before exec would never end it.
    if (!reply->isFinished())
        loop.exec();

    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    Answer answer;
    // Nothing is read after an abort or from a closed reply, so the body is empty then.
    answer.body = (tooLarge || !reply->isOpen()) ? QByteArray() : reply->readAll();
    answer.headers = reply->rawHeaderPairs();
    const std::string errorString = reply->errorString().toStdString();
    // The reply is deleted later, because it belongs to the manager; everything needed was copied
    // out above.
    reply->deleteLater();

    if (tooLarge)
        fail(source, kMalformed, "The data centre's answer is larger than allowed");
    // Status 0 means no HTTP answer arrived. A network error that carries an X-Zep-Error header is
    // left to the data-centre branch below, so the data centre's own code wins.
    if (status == 0 || (error != QNetworkReply::NoError && answer.header("X-Zep-Error").isEmpty())) {
        // A time-out shows as a cancelled request, whose own text would not say what happened.
        const int code = transportCode(error);
        fail(source, code, code == kTimedOut ? std::string(kNoAnswerInTime) : errorString);
    }
    // Any status other than 200, even another 2xx, must carry a nonzero integer X-Zep-Error. For
    // example, 403 with X-Zep-Error 2042 fails with code 2042 and at most 1000 bytes of the body
    // as text.
    if (status != 200) {
        const QByteArray code = answer.header("X-Zep-Error");
        bool ok = false;
        const int value = code.toInt(&ok);
        if (!ok || value == 0)
            fail(source, kMalformed, "Malformed answer from the data centre (HTTP status " + std::to_string(status) + ")");
        fail(source, value, toStd(answer.body.left(kMaxErrorText)));
    }
    // A request without a body reports no "Sent" step.
    if (size > 0)
        progress("Sent", 5, size, size);
    progress("Received", 7, answer.body.size(), answer.body.size());
    log("  answered: " + std::to_string(answer.body.size()) + " bytes");
    return answer;
}

// Values never read or set are sent as empty; the password header is masked in the log.
TZEPlinkHTTP::Headers TZEPlinkHTTP::mailboxHeaders(const std::string &mailbox) const
{
    const auto value = [this](const char *name) {
        const auto it = m_values.find(name);
        return it == m_values.end() ? std::string() : it->second;
    };
    return {{"X-Zep-Mailbox", encode(mailbox)},
            {"X-Zep-Mailbox-Password", encode(value("Password"))},
            {"X-Zep-Registration", encode(value("RegistrationID"))}};
}

QByteArray TZEPlinkHTTP::readFile(const std::string &path)
{
    QFile file(QString::fromStdString(resolvePath(path)));
    if (!file.open(QIODevice::ReadOnly))
        fail(Source::Http2, kFileError, "Cannot read " + path);
    return file.readAll();
}

std::string TZEPlinkHTTP::spoolFile(const char *stem, const char *suffix, const QByteArray &bytes)
{
    const std::string dir = m_settings.effectiveSpoolDir();
    QDir().mkpath(QString::fromStdString(dir));
    // The name is stem, process id, "-" and a counter, such as "mail12345-3", so files from one
    // run or from concurrent processes do not collide. The suffix is not part of the returned
    // base.
    const std::string base =
        joinPath(dir, std::string(stem) + std::to_string(::getpid()) + "-" + std::to_string(++m_spoolCounter));
    QFile file(QString::fromStdString(base + suffix));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        fail(Source::Http2, kFileError, "Cannot write " + base + suffix);
    return base;
}

// ---- session -------------------------------------------------------------------------

void TZEPlinkHTTP::Initialise()
{
    // Connect calls this only while no manager exists, so the settings are read once per object
    // unless Initialise is called again.
    m_settings = LinkSettings::load();
    m_manager = std::make_unique<QNetworkAccessManager>();
    if (!m_settings.proxy.empty()) {
        const std::string &p = m_settings.proxy;
        // The text after the last colon is the port: "proxy.local:3128" gives host proxy.local and
        // port 3128. With no colon the whole text is the host and the port is 8080.
        const size_t colon = p.rfind(':');
        const quint16 port = colon == std::string::npos ? 8080 : static_cast<quint16>(std::atoi(p.c_str() + colon + 1));
        m_manager->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QString::fromStdString(p.substr(0, colon)), port,
                                          QString::fromStdString(m_settings.proxyUser),
                                          QString::fromStdString(m_settings.proxyPassword)));
    } else {
        // An explicit NoProxy keeps the system's proxy settings out of the link.
        m_manager->setProxy(QNetworkProxy::NoProxy);
    }
    // Only these three values come from the client section; any other value stays absent until
    // SetValue sets it.
    for (const char *name : {"MailboxID", "Password", "RegistrationID"})
        m_values[name] = ReadCarrierKey(name, LinkSettings::kClientSection);
}

void TZEPlinkHTTP::Connect(int &mode)
{
    // Both error sets are cleared, and m_connected is set false before the attempt, so a failed
    // connect leaves the link disconnected with the session error filled in.
    clearError(Source::Session);
    clearError(Source::Http2);
    if (!m_manager)
        Initialise();
    m_connected = false;
    m_baseUrl = m_settings.baseUrl(mode);
    status(1, "Connecting to the data centre");
    try {
        post("/zep/connect", {{"X-Zep-Mode", QByteArray::number(mode)}}, {}, Source::Session,
             m_settings.connectTimeout);
    } catch (const LinkError &) {
        status(9, "Connection failed");
        throw;
    }
    m_connected = true;
    status(2, "Connected to the data centre");
}

// No request is sent; the status event fires only when the link was connected.
void TZEPlinkHTTP::Disconnect()
{
    if (m_connected)
        status(3, "Disconnected");
    m_connected = false;
}

void TZEPlinkHTTP::SetAccount(int, const std::string &user, const std::string &password)
{
    // These values feed the Authorization header of every later request.
    m_user = user;
    m_password = password;
}

// ---- values --------------------------------------------------------------------------

std::string TZEPlinkHTTP::GetValue(const std::string &name)
{
    const auto it = m_values.find(name);
    return it == m_values.end() ? std::string() : it->second;
}

void TZEPlinkHTTP::SetValue(const std::string &name, const std::string &text)
{
    // Overrides a value that mailboxHeaders sends, without writing it to the carrier keys.
    m_values[name] = text;
}

void TZEPlinkHTTP::GetVersion(std::int16_t &major, std::int16_t &minor)
{
    major = ZEP_LINK_VERSION_MAJOR;
    minor = ZEP_LINK_VERSION_MINOR;
}

void TZEPlinkHTTP::SetLogging(int on)
{
    m_logging = on != 0;
    if (m_logging) {
        // The log folder is created before the first line is written to it.
        QDir().mkpath(QString::fromStdString(dirName(m_settings.effectiveLogFile())));
        log("logging on");
    }
}

// ---- operations ----------------------------------------------------------------------

void TZEPlinkHTTP::Commission(const std::string &requestPath, std::string &responsePath)
{
    // Every assigned header is checked before anything is stored or spooled, so one bad value
    // leaves the stored identity untouched.
    requireConnected();
    const QByteArray request = readFile(requestPath);
    Headers headers = mailboxHeaders(GetValue("MailboxID"));
    headers.append({"X-Zep-Commission-Status", encode(GetValue("CommissionStatus"))});
    const Answer answer = post("/zep/commission", headers, request, Source::Http2);

    // The new mailbox identity is the link's own from now on, for this and later runs. Nothing
    // of the answer is kept when a value would break a line of the registry file or name a path.
    const struct {
        const char *header;
        const char *value; // the link's value it sets; nullptr for the access account
        bool isName;
    } assigned[] = {{"X-Zep-Assigned-Mailbox", "MailboxID", true},
                    {"X-Zep-Assigned-Password", "Password", false},
                    {"X-Zep-Assigned-Registration", "RegistrationID", false},
                    {"X-Zep-Access-User", nullptr, false},
                    {"X-Zep-Access-Password", nullptr, false}};
    for (const auto &a : assigned) {
        if (!plainValue(answer.header(a.header), a.isName))
            fail(Source::Http2, kMalformed, "The data centre assigned a mailbox identity that is not a plain name");
    }
    // The full path, with ".rsp" appended again, is returned to the caller.
    responsePath = spoolFile("commission", ".rsp", answer.body) + ".rsp";
    for (const auto &a : assigned) {
        const QByteArray value = answer.header(a.header);
        // Empty headers do not overwrite a stored value. The access account is kept only in
        // memory, for GetAccessAccount.
        if (!a.value || value.isEmpty())
            continue;
        m_values[a.value] = toStd(value);
        // Written to the carrier keys so that a later Initialise reads the new identity.
        WriteCarrierKey(a.value, LinkSettings::kClientSection, m_values[a.value]);
    }
    if (!answer.header("X-Zep-Access-User").isEmpty()) {
        m_accessUser = toStd(answer.header("X-Zep-Access-User"));
        m_accessPassword = toStd(answer.header("X-Zep-Access-Password"));
        m_haveAccess = true;
    }
}

void TZEPlinkHTTP::GetAccessAccount(std::string &user, std::string &password, std::string &third, std::string &fourth)
{
    requireConnected();
    // The account is fetched once per object, or not at all after a Commission that supplied one;
    // third and fourth are always returned empty.
    if (!m_haveAccess) {
        const Answer answer = post("/zep/access-account", mailboxHeaders(GetValue("MailboxID")), {}, Source::Http2);
        if (!plainValue(answer.header("X-Zep-Access-User"), false)
            || !plainValue(answer.header("X-Zep-Access-Password"), false))
            fail(Source::Http2, kMalformed, "The data centre gave an access account that is not plain text");
        m_accessUser = toStd(answer.header("X-Zep-Access-User"));
        m_accessPassword = toStd(answer.header("X-Zep-Access-Password"));
        m_haveAccess = true;
    }
    user = m_accessUser;
    password = m_accessPassword;
    third.clear();
    fourth.clear();
}

void TZEPlinkHTTP::SendFile(const std::string &path, int, const std::string &mailboxId, const std::string &reference,
                            const std::string &sequence, int)
{
    requireConnected();
    // The mailbox comes from the caller, not the link's own MailboxID; only the file's base name
    // is sent.
    Headers headers = mailboxHeaders(mailboxId);
    headers.append({"X-Zep-Reference", encode(reference)});
    headers.append({"X-Zep-Sequence", encode(sequence)});
    headers.append({"X-Zep-File-Name", encode(baseName(path))});
    postFile("/zep/send-file", headers, path, Source::Http2);
}

void TZEPlinkHTTP::SendMessageFile(int kind, const std::string &path, const std::string &messageName,
                                   const std::string &mailboxId, int, int, const std::string &messageClass)
{
    requireConnected();
    // The kind is sent as a plain number; the text values are percent-encoded.
    Headers headers = mailboxHeaders(mailboxId);
    headers.append({"X-Zep-Message-Name", encode(messageName)});
    headers.append({"X-Zep-Message-Class", encode(messageClass)});
    headers.append({"X-Zep-Kind", QByteArray::number(kind)});
    postFile("/zep/send-message", headers, path, Source::Http2);
}

void TZEPlinkHTTP::ListMail(int, int, int, int, int &count, std::string &headerBase)
{
    requireConnected();
    const Answer answer = post("/zep/mail/list", mailboxHeaders(GetValue("MailboxID")), {}, Source::Http2);
    // Each trimmed, non-empty line needs at least 25 bytes, with bytes 0 to 22 and 23 to 24 both
    // plain names; bytes past 25 are not checked. Any other line fails the whole list.
    count = 0;
    for (const QByteArray &line : answer.body.split('\n')) {
        const QByteArray entry = line.trimmed();
        if (entry.size() >= 25 && plainValue(entry.left(23), true) && plainValue(entry.mid(23, 2), true))
            ++count;
        else if (!entry.isEmpty())
            fail(Source::Http2, kMalformed, "Malformed mail list from the data centre");
    }
    headerBase.clear();
    // The body is spooled unchanged, and only when it listed something; headerBase is the base
    // name without ".000".
    if (count > 0)
        headerBase = spoolFile("mail", ".000", answer.body);
}

void TZEPlinkHTTP::ReceiveMail(int, const std::string &messageId, int, int, int, int &ok, std::string &fileBase)
{
    requireConnected();
    Headers headers = mailboxHeaders(GetValue("MailboxID"));
    headers.append({"X-Zep-Message-Id", encode(messageId)});
    const Answer answer = post("/zep/mail/receive", headers, {}, Source::Http2);
    // ok is set to 1 whenever this returns, since every failure throws; fileBase has no suffix.
    fileBase = spoolFile("msg", ".000", answer.body);
    ok = 1;
}

void TZEPlinkHTTP::AcknowledgeMail(int, const std::string &messageId, int, int &ok)
{
    requireConnected();
    Headers headers = mailboxHeaders(GetValue("MailboxID"));
    headers.append({"X-Zep-Message-Id", encode(messageId)});
    // The answer body is ignored; reaching the next line means the data centre accepted the
    // acknowledgement.
    post("/zep/mail/acknowledge", headers, {}, Source::Http2);
    ok = 1;
}

void TZEPlinkHTTP::Exchange(int kind, const std::string &request, std::string &responseText,
                            std::string &responseFile, std::int16_t &inFile)
{
    requireConnected();
    Headers headers = mailboxHeaders(GetValue("MailboxID"));
    headers.append({"X-Zep-Kind", QByteArray::number(kind)});
    const Answer answer = post("/zep/exchange", headers, QByteArray::fromStdString(request), Source::Http2);
    responseText.clear();
    responseFile.clear();
    // The answer goes to a file when the data centre asks for it or when it exceeds 32,768 bytes:
    // a 40,000-byte answer is filed even without the header.
    if (answer.header("X-Zep-Answer-As") == "file" || answer.body.size() > kAnswerAsFileAbove) {
        responseFile = spoolFile("answer", ".txt", answer.body) + ".txt";
        inFile = 1;
    } else {
        responseText = toStd(answer.body);
        inFile = 0;
    }
}

} // namespace zep
