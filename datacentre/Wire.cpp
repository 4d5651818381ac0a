/*
 * Maps each protocol operation to its fault-injection name and request path through one table, and
 * builds and reads the request and answer values passed between the HTTP front end and the core.
 * Header lookups ignore ASCII case and take the first match, so a repeated header yields its
 * earliest value. Error answers carry the protocol code in an X-Zep-Error header with an HTTP
 * status chosen from that code, and errorCode reads the code back from the same header.
 */
#include "datacentre/Wire.h"

#include <algorithm>
#include <charconv>

namespace zep::dc {
namespace {

struct OperationInfo {
    Operation op;
    std::string_view name;
    std::string_view path;
};

// One entry per Operation; info() dereferences its find result unchecked, so every enumerator must
// be listed here, and allOperations gives them in this order.
constexpr OperationInfo kOperations[] = {
    {Operation::Connect, "connect", "/zep/connect"},
    {Operation::Commission, "commission", "/zep/commission"},
    {Operation::AccessAccount, "access-account", "/zep/access-account"},
    {Operation::SendFile, "send-file", "/zep/send-file"},
    {Operation::SendMessage, "send-message", "/zep/send-message"},
    {Operation::MailList, "mail-list", "/zep/mail/list"},
    {Operation::MailReceive, "mail-receive", "/zep/mail/receive"},
    {Operation::MailAcknowledge, "mail-acknowledge", "/zep/mail/acknowledge"},
    {Operation::Exchange, "exchange", "/zep/exchange"},
};

const OperationInfo &info(Operation op)
{
    return *std::find_if(std::begin(kOperations), std::end(kOperations),
                         [op](const OperationInfo &i) { return i.op == op; });
}

// The four-iterator std::equal also compares lengths, so "content-type" matches "Content-Type" but
// a prefix never does; bytes outside A-Z compare exactly.
bool sameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

const std::string *findHeader(const HeaderList &headers, std::string_view name)
{
    for (const auto &[key, value] : headers) {
        if (sameName(key, name))
            return &value;
    }
    return nullptr;
}

// The HTTP status that goes with a protocol error code; the client reads the code, the
// status only has to be a failure that no HTTP layer treats specially (never 401 or 407).
int statusFor(int code)
{
    switch (code) {
    case code::kDuplicateFile:
        return 409;
    case code::kBadAccount:
    case code::kNeedsAccount:
    case code::kUnknownMailbox:
        return 403;
    case code::kNoSuchMessage:
        return 404;
    case code::kBadFraming:
    case code::kBadCommission:
    case code::kBadMessage:
    case code::kUnknownKind:
    case code::kBadExchange:
        return 400;
    default:
        // Codes 5001 to 5004, kCommissionAgain among them, give 410; any other unlisted code, for
        // example 4999, gives 500.
        return code >= 5001 && code <= 5004 ? 410 : 500;
    }
}

} // namespace

std::string_view operationName(Operation op)
{
    return info(op).name;
}

std::string_view operationPath(Operation op)
{
    return info(op).path;
}

std::optional<Operation> operationFromName(std::string_view name)
{
    for (const auto &i : kOperations) {
        if (i.name == name)
            return i.op;
    }
    return std::nullopt;
}

const std::vector<Operation> &allOperations()
{
    // Built once on first use from the table; a function-local static is initialised only once
    // even under concurrent calls.
    static const std::vector<Operation> ops = [] {
        std::vector<Operation> list;
        for (const auto &i : kOperations)
            list.push_back(i.op);
        return list;
    }();
    return ops;
}

std::string Request::header(std::string_view name) const
{
    const std::string *value = findHeader(headers, name);
    return value ? *value : std::string();
}

bool Request::hasHeader(std::string_view name) const
{
    return findHeader(headers, name) != nullptr;
}

Answer Answer::ok(std::string body)
{
    Answer a;
    a.body = std::move(body);
    return a;
}

Answer Answer::error(int code, std::string_view text)
{
    Answer a;
    a.status = statusFor(code);
    a.headers.emplace_back("X-Zep-Error", std::to_string(code));
    // Only the body is cut, so a 1500-byte text keeps its first 1000 bytes while the code header
    // stays whole.
    a.body = std::string(text.substr(0, kMaxErrorText));
    return a;
}

Answer Answer::plain(int status, std::string_view text)
{
    Answer a;
    a.status = status;
    a.headers.emplace_back("Content-Type", "text/plain");
    a.body = std::string(text.substr(0, kMaxErrorText));
    return a;
}

std::string Answer::header(std::string_view name) const
{
    const std::string *value = findHeader(headers, name);
    return value ? *value : std::string();
}

int Answer::errorCode() const
{
    const std::string text = header("X-Zep-Error");
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A missing header gives empty text, which from_chars fails on, and "4010x" leaves bytes
    // unread, so both give 0, the same as no code at all.
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

} // namespace zep::dc
