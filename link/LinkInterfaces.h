// The interfaces of the link component that carries all traffic with the data centre, and
// of the setup component that edits its settings. Texts are Windows-1252 bytes. A failed
// operation throws LinkError; the caller catches it and asks GetErrorInfo (and, behind code
// 50510, GetErrorDetail) what went wrong. Events are delivered on the calling thread during
// the (synchronous) call.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

class QWidget;

namespace zep {

// Thrown by every link operation that fails.
class LinkError : public std::runtime_error {
public:
    explicit LinkError(const std::string &what) : std::runtime_error(what) {}
};

// The session: initialise once, connect in a mode (1 to 3), disconnect at shutdown; the
// second error source.
class ILinkSession {
public:
    virtual ~ILinkSession() = default;
    virtual void Initialise() = 0;
    virtual void Connect(int &mode) = 0;
    virtual void Disconnect() = 0;
    virtual void GetErrorInfo(int &code, std::string &text) = 0;
};

class IZEPlinkHTTP2 {
public:
    virtual ~IZEPlinkHTTP2() = default;
    // Names: "MailboxID", "Password", "RegistrationID"; SetValue also "CommissionStatus".
    virtual std::string GetValue(const std::string &name) = 0;
    virtual void SetValue(const std::string &name, const std::string &text) = 0;
    virtual void GetVersion(std::int16_t &major, std::int16_t &minor) = 0;
    virtual void SetLogging(int on) = 0;
    // The first error source; code 50510 sends the caller to GetErrorDetail.
    virtual void GetErrorInfo(int &code, std::string &text) = 0;
    virtual void GetErrorDetail(int &code, std::string &text) = 0;
    // inFile is 1 on entry; 1 afterwards means the answer is in responseFile, 0 that it is
    // responseText.
    virtual void Exchange(int kind, const std::string &request, std::string &responseText, std::string &responseFile,
                          std::int16_t &inFile) = 0;
    virtual void Commission(const std::string &requestPath, std::string &responsePath) = 0;
    // count 0 means no mail; the headers are in headerBase + ".000".
    virtual void ListMail(int a, int b, int c, int d, int &count, std::string &headerBase) = 0;
    // The message is in fileBase + ".000".
    virtual void ReceiveMail(int a, const std::string &messageId, int b, int c, int d, int &ok,
                             std::string &fileBase) = 0;
    virtual void AcknowledgeMail(int a, const std::string &messageId, int b, int &ok) = 0;
    virtual void SendMessageFile(int kind, const std::string &path, const std::string &messageName,
                                 const std::string &mailboxId, int a, int b, const std::string &messageClass) = 0;
    virtual void GetAccessAccount(std::string &user, std::string &password, std::string &third,
                                  std::string &fourth) = 0;
};

class IZEPlinkHTTP3 {
public:
    virtual ~IZEPlinkHTTP3() = default;
    virtual void SendFile(const std::string &path, int a, const std::string &mailboxId, const std::string &reference,
                          const std::string &sequence, int b) = 0;
};

class INetworkAccount {
public:
    virtual ~INetworkAccount() = default;
    // Used by the next Connect.
    virtual void SetAccount(int kind, const std::string &user, const std::string &password) = 0;
};

class IICCSetup {
public:
    virtual ~IICCSetup() = default;
    // A modal dialog that edits the link's settings.
    virtual void ShowSetup(QWidget *owner) = 0;
};

// The two events: progress (codes 4 and 6 carry byte counts) and connection status.
using ZEPlinkNotify = std::function<void(std::string &text, std::int16_t code, std::int32_t bytes, std::int32_t total)>;
using RIZNotify = std::function<void(std::int16_t code, std::string &text, bool &abort)>;

} // namespace zep
