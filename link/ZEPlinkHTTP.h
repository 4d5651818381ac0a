// TZEPlinkHTTP: our link component, speaking the protocol of docs/link-protocol.md over
// HTTP or HTTPS with Qt Network. Every call is synchronous and runs a local event loop, so
// that its events and the window's repaints go on while it waits.
#pragma once

#include "link/LinkInterfaces.h"
#include "link/LinkSettings.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>

#include <map>
#include <memory>
#include <string>

namespace zep {

// The session and IZEPlinkHTTP2 interfaces each have a GetErrorInfo of their own: these two
// adapters give them distinct names in the implementation.
class SessionErrorSource : public ILinkSession {
public:
    void GetErrorInfo(int &code, std::string &text) final { sessionErrorInfo(code, text); }

protected:
    virtual void sessionErrorInfo(int &code, std::string &text) = 0;
};

class Http2ErrorSource : public IZEPlinkHTTP2 {
public:
    void GetErrorInfo(int &code, std::string &text) final { operationErrorInfo(code, text); }

protected:
    virtual void operationErrorInfo(int &code, std::string &text) = 0;
};

class TZEPlinkHTTP : public SessionErrorSource,
                     public Http2ErrorSource,
                     public IZEPlinkHTTP3,
                     public INetworkAccount {
public:
    TZEPlinkHTTP();
    ~TZEPlinkHTTP() override;

    // The two events; replaceable at any time.
    ZEPlinkNotify OnZEPlinkNotify;
    RIZNotify OnRIZNotify;

    // ILinkSession
    void Initialise() override;
    void Connect(int &mode) override;
    void Disconnect() override;

    // IZEPlinkHTTP2
    std::string GetValue(const std::string &name) override;
    void SetValue(const std::string &name, const std::string &text) override;
    void GetVersion(std::int16_t &major, std::int16_t &minor) override;
    void SetLogging(int on) override;
    void GetErrorDetail(int &code, std::string &text) override;
    void Exchange(int kind, const std::string &request, std::string &responseText, std::string &responseFile,
                  std::int16_t &inFile) override;
    void Commission(const std::string &requestPath, std::string &responsePath) override;
    void ListMail(int a, int b, int c, int d, int &count, std::string &headerBase) override;
    void ReceiveMail(int a, const std::string &messageId, int b, int c, int d, int &ok, std::string &fileBase) override;
    void AcknowledgeMail(int a, const std::string &messageId, int b, int &ok) override;
    void SendMessageFile(int kind, const std::string &path, const std::string &messageName,
                         const std::string &mailboxId, int a, int b, const std::string &messageClass) override;
    void GetAccessAccount(std::string &user, std::string &password, std::string &third, std::string &fourth) override;

    // IZEPlinkHTTP3
    void SendFile(const std::string &path, int a, const std::string &mailboxId, const std::string &reference,
                  const std::string &sequence, int b) override;

    // INetworkAccount
    void SetAccount(int kind, const std::string &user, const std::string &password) override;

    // The two interfaces that report errors, as the callers see them.
    ILinkSession &session() { return *this; }
    IZEPlinkHTTP2 &http2() { return *this; }

    // The settings in use (read by Initialise).
    const LinkSettings &settings() const { return m_settings; }

protected:
    void sessionErrorInfo(int &code, std::string &text) override;
    void operationErrorInfo(int &code, std::string &text) override;

private:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    struct Answer {
        QByteArray body;
        Headers headers;
        QByteArray header(const char *name) const;
    };
    enum class Source { Session, Http2 };

    [[noreturn]] void fail(Source source, int code, const std::string &text);
    void clearError(Source source);
    void requireConnected();
    Answer post(const char *path, Headers headers, const QByteArray &body, Source source, int timeoutSeconds = 0);
    // As post, with the body read from `body` (open for reading, `size` bytes) as it is sent.
    Answer post(const char *path, Headers headers, QIODevice &body, qint64 size, Source source,
                int timeoutSeconds = 0);
    // Posts a file of ours, read from the disk as it is sent: a day's PLD file can be some
    // hundred megabytes.
    Answer postFile(const char *path, Headers headers, const std::string &file, Source source);
    Headers mailboxHeaders(const std::string &mailbox) const;
    QByteArray readFile(const std::string &path);
    std::string spoolFile(const char *stem, const char *suffix, const QByteArray &bytes);
    void log(const std::string &line) const;
    void status(std::int16_t code, const char *text);
    void progress(const char *text, std::int16_t code, qint64 bytes, qint64 total);

    LinkSettings m_settings;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::map<std::string, std::string> m_values; // MailboxID, Password, RegistrationID, CommissionStatus
    std::string m_user;
    std::string m_password;
    std::string m_accessUser;
    std::string m_accessPassword;
    bool m_haveAccess = false;
    std::string m_baseUrl;
    bool m_connected = false;
    bool m_logging = false;
    int m_spoolCounter = 0;
    int m_sessionCode = 0;
    std::string m_sessionText;
    int m_errorCode = 0;
    std::string m_errorText;
    int m_detailCode = 0;
    std::string m_detailText;
};

} // namespace zep
