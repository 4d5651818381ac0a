// What the HTTP front end hands to the data centre's core and gets back: the operation, the
// request's headers and body, and the answer to write (or to withhold). Header values are
// bytes after percent-decoding; bodies are raw bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zep::dc {

enum class Operation {
    Connect,
    Commission,
    AccessAccount,
    SendFile,
    SendMessage,
    MailList,
    MailReceive,
    MailAcknowledge,
    Exchange,
};

// The operation's name as the fault injection knows it ("send-file", ...), and back.
std::string_view operationName(Operation op);
std::optional<Operation> operationFromName(std::string_view name);
// The request path of the operation ("/zep/send-file").
std::string_view operationPath(Operation op);
// Every operation, in protocol order.
const std::vector<Operation> &allOperations();

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Request {
    HeaderList headers;
    std::string body;

    // The first header of that name (compared without regard to ASCII case); empty when absent.
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
};

// Error codes of the protocol that the data centre answers.
namespace code {
constexpr int kDuplicateFile = 3005;
constexpr int kBadFraming = 3010;
constexpr int kBadAccount = 4010;
constexpr int kNeedsAccount = 4011;
constexpr int kBadCommission = 4020;
constexpr int kUnknownMailbox = 4030;
constexpr int kBadMessage = 4040;
constexpr int kNoSuchMessage = 4050;
constexpr int kUnknownKind = 4060;
constexpr int kBadExchange = 4061;
constexpr int kCommissionAgain = 5001;
} // namespace code

struct Answer {
    enum class Kind {
        Reply,   // write status, headers and body
        Timeout, // write nothing; close the connection after delaySeconds
        Drop,    // close the connection at once without an answer
    };

    static constexpr std::size_t kMaxErrorText = 1000;

    Kind kind = Kind::Reply;
    int status = 200;
    // Values as they are to be read by the client (the front end percent-encodes X-Zep-*).
    HeaderList headers;
    std::string body;
    int delaySeconds = 0;

    // 200 with the body.
    static Answer ok(std::string body = {});
    // A protocol failure: X-Zep-Error: <code>, the text (cut to kMaxErrorText) as body, and
    // an HTTP status that suits the code.
    static Answer error(int code, std::string_view text);
    // A failure outside the protocol (the store cannot be written, a bad admin request):
    // the status and a text, without X-Zep-Error, so that the link takes it for a transport
    // failure.
    static Answer plain(int status, std::string_view text);

    // The value of a header of the answer; empty when absent.
    std::string header(std::string_view name) const;
    // The X-Zep-Error code, 0 when there is none.
    int errorCode() const;
};

} // namespace zep::dc
