/*
 * Acts as the carrier's data centre behind the link. Each request, named by an Operation, goes
 * through handle: an injected fault is consumed first, then the network account is checked, then
 * dispatch routes it. Connect, Commission and Exchange need no mailbox; every other operation is
 * first resolved to an Installation by checkMailbox. State lives in m_store: installations,
 * received files and their packages, mail queues, book numbers, deliveries and cancelled pickups.
 * Tracking answers are made up from a stored package and now(). Admin commands come from a fixed
 * table: they inject faults, queue mail, deliver packages or change answer options, and state
 * reports the store as JSON.
 */
#include "datacentre/DataCentre.h"

#include "datacentre/Pld.h"
#include "datacentre/Text.h"
#include "platform/Cp1252.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <algorithm>

namespace zep::dc {
namespace {

// The commissioning header is "0000S", a 10-byte account at offset 5 and an 8-digit body length at
// offset 15: 5 + 10 + 8 = 23.
constexpr std::size_t kCommissionHeaderLength = 23;
// Given to takeNumbers as the first value of the NextBook counter; book numbers are taken two at a
// time, as book and book + 1.
constexpr long long kFirstBookNumber = 1000;
constexpr long long kInTransitAfterSeconds = 30 * 60;
// Sent inside a 200 answer as the tracking error code, not as a protocol error.
constexpr int kTrackingNotFound = 2002;
// Pickup answer codes: 27 for a malformed message, 0 for a cancellation made, 18 for an order
// cancelled before.
constexpr int kPickupRefused = 27;
constexpr int kPickupCancelled = 0;
constexpr int kPickupAlreadyCancelled = 18;
constexpr const char *kDeliveryLocation = "RECEPTION";
constexpr const char *kAddShipperType = "52";

bool hasControl(std::string_view text)
{
    // Only bytes below 0x20 count; DEL and bytes from 0x80 up do not.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The "*"-separated parts of a text; one (empty) part for an empty text.
std::vector<std::string> splitStars(std::string_view text)
{
    // Example: "3*A1**" gives {"3", "A1", "", ""} and "" gives {""}, so the result is never empty
    // and front() is valid.
    std::vector<std::string> parts;
    while (true) {
        const std::size_t star = text.find('*');
        parts.emplace_back(text.substr(0, star));
        if (star == std::string_view::npos)
            return parts;
        text = text.substr(star + 1);
    }
}

std::string randomText(std::string_view alphabet, int length)
{
    std::string text;
    for (int i = 0; i < length; ++i)
        text += alphabet[QRandomGenerator::system()->bounded(static_cast<quint32>(alphabet.size()))];
    return text;
}

// A request value for an error text: cut short, so that no request can fill an answer.
std::string shown(std::string_view value)
{
    // Example: a 50-byte value shows its first 40 bytes followed by "..." inside the quotes.
    return "\"" + std::string(value.substr(0, 40)) + (value.size() > 40 ? "...\"" : "\"");
}

std::string param(const DataCentre::Params &params, const std::string &name)
{
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

// A text file of lines "key=value" grouped under block lines "{head}" (commissioning request,
// add-shipper request).
struct Block {
    // The text between the braces, such as "shipper=ACC1" or "installation".
    std::string head;
    // For a duplicate key, emplace keeps the first value.
    std::map<std::string, std::string> values;

    std::string value(const std::string &key) const
    {
        const auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
};

std::vector<Block> parseBlocks(std::string_view text)
{
    std::vector<Block> blocks;
    // Lines are split on LF and a trailing CR is removed, so CR LF and LF texts parse alike.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // "{}" gives a block with an empty head; a lone "{" is shorter than 2 and is treated as an
        // ordinary line.
        if (line.size() >= 2 && line.front() == '{' && line.back() == '}') {
            blocks.push_back({std::string(line.substr(1, line.size() - 2)), {}});
        } else if (const std::size_t equals = line.find('='); equals != std::string_view::npos && !blocks.empty()) {
            blocks.back().values.emplace(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
        }
    }
    return blocks;
}

// The blocks whose head is "shipper=ACCOUNT".
std::vector<const Block *> shipperBlocks(const std::vector<Block> &blocks)
{
    std::vector<const Block *> found;
    for (const Block &b : blocks) {
        // rfind at position 0 tests for the prefix only.
        if (b.head.rfind("shipper=", 0) == 0)
            found.push_back(&b);
    }
    return found;
}

std::string shipperAccount(const Block &block)
{
    // Drops the 8 bytes of "shipper=" and the surrounding blanks: "shipper= ACC1 " gives "ACC1".
    return trim(std::string_view(block.head).substr(8));
}

// "Basic base64(user:password)"; false when the header is not of that form.
bool parseBasic(const std::string &header, std::string &user, std::string &password)
{
    // substr stops at the header's end, so a header shorter than 6 bytes fails the size test. The
    // scheme is matched without regard to case, and the blank after it is required.
    const std::string scheme = header.substr(0, 6);
    if (scheme.size() != 6 || QByteArray::fromStdString(scheme).toLower() != "basic ")
        return false;
    // Strict decoding: an invalid base64 character makes the whole header count as malformed
    // instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(trim(header.substr(6))),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const std::string text = decoded.decoded.toStdString();
    // Split at the first colon, so a password may contain colons: "u:p:q" gives user "u" and
    // password "p:q".
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    user = text.substr(0, colon);
    password = text.substr(colon + 1);
    return true;
}

QString json(std::string_view text)
{
    // Store texts are Windows-1252 bytes, while JSON strings are Unicode, so each text is
    // converted first.
    return QString::fromStdString(cp1252ToUtf8(text));
}

Answer storeFailure(std::string_view what)
{
    return Answer::plain(500, "The data centre cannot write its store (" + std::string(what) + ")");
}

} // namespace

std::string formatDate(long long secondsSinceEpoch)
{
    // Formatted in the process's local time, as QDateTime::fromSecsSinceEpoch gives it.
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch).toString(QStringLiteral("yyyyMMdd")).toStdString();
}

std::string formatTime(long long secondsSinceEpoch)
{
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch).toString(QStringLiteral("HHmmss")).toStdString();
}

std::span<const DataCentre::AdminCommand> DataCentre::adminCommands()
{
    // Only state is marked true; admin dispatches by name alone and never reads the flag.
    static const AdminCommand commands[] = {
        {"fail", false, &DataCentre::adminFail},
        {"queue", false, &DataCentre::adminQueue},
        {"deliver", false, &DataCentre::adminDeliver},
        {"refuse-shipper", false, &DataCentre::adminRefuseShipper},
        {"answer-as-file", false, &DataCentre::adminAnswerAsFile},
        {"extra-blocks", false, &DataCentre::adminExtraBlocks},
        {"state", true, &DataCentre::adminState},
    };
    return commands;
}

DataCentre::DataCentre(DataCentreOptions options)
    : m_options(std::move(options)), m_store(m_options.storeDir)
{
}

bool DataCentre::open(std::string &error)
{
    // Nothing in this file opens the store otherwise, so this has to succeed before handle or
    // admin are used.
    return m_store.open(error);
}

long long DataCentre::now() const
{
    // A clock given in the options replaces the wall clock, so time can be moved for deliveries
    // and in-transit scans.
    return m_options.clock ? m_options.clock() : QDateTime::currentSecsSinceEpoch();
}

void DataCentre::addFault(Operation op, Fault fault)
{
    m_faults.add(op, std::move(fault));
}

// ---- requests ----------------------------------------------------------------------------

Answer DataCentre::handle(Operation op, const Request &request)
{
    // An injected fault takes priority over every check, even for a request that would be refused;
    // m_faults.take is asked once per request.
    if (const auto fault = m_faults.take(op))
        return faultAnswer(op, *fault);
    if (auto refusal = checkAccount(op, request))
        return std::move(*refusal);
    return dispatch(op, request);
}

Answer DataCentre::dispatch(Operation op, const Request &request)
{
    if (op == Operation::Connect)
        return Answer::ok();
    if (op == Operation::Commission)
        return commission(request);
    if (op == Operation::Exchange)
        return exchange(request);
    // The others name a mailbox.
    Answer refusal;
    // refusal is filled only when checkMailbox returns null.
    const Installation *installation = checkMailbox(request, refusal);
    if (!installation)
        return refusal;
    switch (op) {
    case Operation::AccessAccount:
        return accessAccount(*installation);
    case Operation::SendFile:
        return sendFile(*installation, request);
    case Operation::SendMessage:
        return sendMessage(*installation, request);
    case Operation::MailList:
        return mailList(*installation);
    case Operation::MailReceive:
        return mailReceive(*installation, request);
    case Operation::MailAcknowledge:
        return mailAcknowledge(*installation, request);
    // Any operation not listed above gets a 500.
    default:
        return Answer::plain(500, "Operation without a handler");
    }
}

// Without accounts.txt every account is accepted. With it, a request names an account of
// that file or the access account of an installation, with its password; a request without
// an account may only connect and commission.
std::optional<Answer> DataCentre::checkAccount(Operation op, const Request &request) const
{
    // Without an accounts file nothing is checked, not even whether an Authorization header is
    // present.
    const auto accounts = m_store.fileAccounts();
    if (!accounts)
        return std::nullopt;
    const std::string header = request.header("Authorization");
    std::string user, password;
    // A missing header leaves user and password empty; a header that is present but malformed is
    // refused.
    if (!header.empty() && !parseBasic(header, user, password))
        return Answer::error(code::kBadAccount, "The Authorization header is not of the form \"Basic\" and "
                                                "base64 of user:password");
    // Empty user and password count as no account, whether the header is missing or decodes to a
    // bare colon.
    if (user.empty() && password.empty()) {
        if (op == Operation::Connect || op == Operation::Commission)
            return std::nullopt;
        return Answer::error(code::kNeedsAccount,
                             "No network account given: without one, only commissioning is allowed");
    }
    const auto it = accounts->find(user);
    // An entry in accounts.txt takes priority over an installation with the same access user: its
    // password is the one expected.
    const Installation *installation = m_store.installationByAccessUser(user);
    if (it == accounts->end() && !installation)
        return Answer::error(code::kBadAccount, "Unknown network account " + shown(user));
    const std::string &expected = it != accounts->end() ? it->second : installation->accessPassword;
    if (password != expected)
        return Answer::error(code::kBadAccount, "Wrong password for network account " + shown(user));
    return std::nullopt;
}

const Installation *DataCentre::checkMailbox(const Request &request, Answer &refusal) const
{
    const std::string mailbox = request.header("X-Zep-Mailbox");
    const Installation *installation = m_store.installation(mailbox);
    if (!installation) {
        refusal = Answer::error(code::kUnknownMailbox, "Unknown mailbox " + shown(mailbox));
        return nullptr;
    }
    // The same error code covers an unknown mailbox and a wrong password; only the text differs.
    if (request.header("X-Zep-Mailbox-Password") != installation->password) {
        refusal = Answer::error(code::kUnknownMailbox, "Wrong password for mailbox " + shown(mailbox));
        return nullptr;
    }
    const std::string registration = request.header("X-Zep-Registration");
    // A missing registration header is accepted; only one that differs asks for commissioning
    // again.
    if (!registration.empty() && registration != installation->registration) {
        refusal = Answer::error(code::kCommissionAgain, "The registration ID does not match mailbox " +
                                                            shown(mailbox) + ": commission again");
        return nullptr;
    }
    return installation;
}

Answer DataCentre::commission(const Request &request)
{
    const std::string_view body = request.body;
    // Checked before the fixed substr calls at offsets 5 and 15, so they stay inside the body.
    if (body.size() < kCommissionHeaderLength)
        return Answer::error(code::kBadCommission, "The commissioning request has " + std::to_string(body.size()) +
                                                       " bytes, less than its 23-byte header");
    if (body.substr(0, 5) != "0000S")
        return Answer::error(code::kBadCommission, "The commissioning request must begin with \"0000S\"");
    const std::string_view length = body.substr(15, 8);
    const auto actual = static_cast<long long>(body.size() - kCommissionHeaderLength);
    long long announced = -1;
    // allDigits refuses signs and blanks before parseInteger runs, and the announced length must
    // equal the bytes after the 23-byte header. Example: a 123-byte body needs the field
    // "00000100".
    if (!allDigits(length) || !parseInteger(length, 0, 99999999, announced) || announced != actual) {
        return Answer::error(code::kBadCommission, "The commissioning header gives the body length " +
                                                       shown(length) + ", the body has " + std::to_string(actual) +
                                                       " bytes");
    }
    const std::vector<Block> blocks = parseBlocks(body.substr(kCommissionHeaderLength));
    const auto shippers = shipperBlocks(blocks);
    // A {shipper=...} block takes priority over the account in the header, and only the first such
    // block is used.
    const std::string account = shippers.empty() ? trim(body.substr(5, 10)) : shipperAccount(*shippers.front());
    if (account.empty())
        return Answer::error(code::kBadCommission, "The commissioning request names no shipper account");
    const auto site =
        std::find_if(blocks.begin(), blocks.end(), [](const Block &b) { return b.head == "installation"; });
    const Block noSite;
    // noSite lives until the function ends, so siteBlock always refers to a live object; a missing
    // site key reads as an empty field.
    const Block &siteBlock = site == blocks.end() ? noSite : *site;

    long long mailboxNumber = 0, book = 0;
    // Both counters are taken before anything is written, so a counter failure adds no
    // installation.
    if (!m_store.takeNumbers("NextMailbox", 1, 1, mailboxNumber) ||
        !m_store.takeNumbers("NextBook", kFirstBookNumber, 2, book))
        return storeFailure("counters");
    // 56 characters: the letters and digits without I, O, l, o, 0 and 1.
    constexpr std::string_view kLetters = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
    Installation installation;
    // Example: mailbox number 7 gives MB00000007, access user acc00000007 and a registration of
    // R00000007 followed by 6 random digits.
    installation.mailbox = "MB" + zeroPadded(mailboxNumber, 8);
    installation.password = randomText(kLetters, 10);
    installation.registration = "R" + zeroPadded(mailboxNumber, 8) + randomText("0123456789", 6);
    installation.accessUser = "acc" + zeroPadded(mailboxNumber, 8);
    installation.accessPassword = randomText(kLetters, 12);
    installation.shipper = account;
    installation.siteName = siteBlock.value("siteName");
    installation.siteCity = siteBlock.value("siteCity");
    installation.siteProvince = siteBlock.value("siteStateProv");
    installation.siteCountry = siteBlock.value("siteCountry");
    installation.commissioned = now();
    // The raw commissioning body is stored with the installation.
    if (!m_store.addInstallation(installation, body))
        return storeFailure("installation");
    // The commissioning shipper gets its two book numbers at once, with no message sequence and
    // not refused.
    if (!m_store.addShipperBooks({installation.mailbox, account, {}, book, book + 1, false, now()}))
        return storeFailure("book numbers");

    // Body lines end in CR LF; the credentials are sent only in headers, apart from the mailbox,
    // which appears in both.
    Answer answer = Answer::ok("BOOK1=" + std::to_string(book) + "\r\nBOOK2=" + std::to_string(book + 1) +
                               "\r\nMailboxID=" + installation.mailbox + "\r\nShipper=" + account + "\r\n");
    // This assignment replaces any headers that Answer::ok set.
    answer.headers = {{"X-Zep-Assigned-Mailbox", installation.mailbox},
                      {"X-Zep-Assigned-Password", installation.password},
                      {"X-Zep-Assigned-Registration", installation.registration},
                      {"X-Zep-Access-User", installation.accessUser},
                      {"X-Zep-Access-Password", installation.accessPassword}};
    return answer;
}

Answer DataCentre::accessAccount(const Installation &installation)
{
    Answer answer = Answer::ok();
    answer.headers = {{"X-Zep-Access-User", installation.accessUser},
                      {"X-Zep-Access-Password", installation.accessPassword}};
    return answer;
}

Answer DataCentre::sendFile(const Installation &installation, const Request &request)
{
    // Framing is checked before the sequence; pld.error tells where the framing failed.
    const PldResult pld = readPld(request.body);
    if (!pld.ok)
        return Answer::error(code::kBadFraming, "PLD framing fault at " + pld.error);
    const std::string &sequence = pld.file.sequence;
    const std::string given = request.header("X-Zep-Sequence");
    long long givenNumber = 0, fileNumber = 0;
    // The result is not checked here: fileNumber stays 0 when the file's sequence does not parse.
    parseInteger(sequence, 0, 999999999999999LL, fileNumber);
    // X-Zep-Sequence is optional; when given it must be numerically equal to the file's sequence,
    // so "42" matches "000000000000042".
    if (!given.empty() && (!parseInteger(given, 0, 999999999999999LL, givenNumber) || givenNumber != fileNumber)) {
        return Answer::error(code::kBadFraming, "X-Zep-Sequence " + shown(given) +
                                                    " differs from the sequence number " + sequence +
                                                    " of the file header (offset 48)");
    }
    // A duplicate is judged by mailbox and the file's sequence text alone, not by its content.
    if (const ReceivedFile *earlier = m_store.receivedFile(installation.mailbox, sequence)) {
        return Answer::error(code::kDuplicateFile, "The file with sequence number " + sequence +
                                                       " was already received on " + formatDate(earlier->time) +
                                                       " at " + formatTime(earlier->time));
    }
    const long long time = now();
    const ReceivedFile file{installation.mailbox, sequence, request.header("X-Zep-File-Name"),
                            request.header("X-Zep-Reference"), static_cast<long long>(request.body.size()), time};
    std::vector<Package> packages;
    for (const PldShipment &shipment : pld.file.shipments) {
        for (const PldPackage &p : shipment.packages) {
            // Void packages and packages without a tracking number are not kept, so they can never
            // be tracked.
            if (p.isVoid || p.tracking.empty())
                continue;
            const PldAddress &a = shipment.shipTo;
            // The ship-to contact is used first; the package's own contact fills in when the
            // address has none.
            packages.push_back({p.tracking, time, installation.mailbox, sequence,
                                a.contact.empty() ? p.contact : a.contact, a.name, a.line1, a.line2, a.city,
                                a.province, a.postal, a.country});
        }
    }
    // The file is stored before its packages, and either failure gives the same 500.
    if (!m_store.addFile(file, request.body) || !m_store.addPackages(packages))
        return storeFailure("received file");
    return Answer::ok();
}

Answer DataCentre::sendMessage(const Installation &installation, const Request &request)
{
    MessageHeader header;
    std::string error;
    if (!parseMessageHeader(request.body, header, error))
        return Answer::error(code::kBadMessage, "Malformed message: " + error);
    // Compared exactly, after parseMessageHeader has removed trailing blanks from the name.
    if (header.name == "Set") {
        long long number = 0;
        // A "Set" message is stored under the next NextConfig number and is not answered through
        // the mailbox.
        if (!m_store.takeNumbers("NextConfig", 1, 1, number) ||
            !m_store.addConfigMessage(installation.mailbox, request.body, number))
            return storeFailure("config message");
        return Answer::ok();
    }
    if (header.name == "AddShipper")
        return addShipper(installation, header, std::string_view(request.body).substr(kMessageHeaderLength));
    return Answer::error(code::kBadMessage, "Unknown message name " + shown(header.name) +
                                                " (expected \"Set\" or \"AddShipper\")");
}

// Answered through the mailbox with a type "52" message: new book numbers, or a refusal for
// an account of refuse-shippers.txt.
Answer DataCentre::addShipper(const Installation &installation, const MessageHeader &header, std::string_view body)
{
    const std::vector<Block> blocks = parseBlocks(body);
    const auto shippers = shipperBlocks(blocks);
    // Exactly one shipper block with a non-blank account is needed; none or several are refused
    // and their count is named.
    if (shippers.size() != 1 || shipperAccount(*shippers.front()).empty()) {
        return Answer::error(code::kBadMessage, "An AddShipper message holds one {shipper=ACCOUNT} block, this one "
                                                "holds " + std::to_string(shippers.size()));
    }
    const std::string account = shipperAccount(*shippers.front());
    const long long time = now();
    // The message's own sequence is recorded with the books; the book numbers stay 0 for a
    // refusal.
    ShipperBooks books{installation.mailbox, account, header.sequence, 0, 0, false, time};
    std::string message;
    if (m_store.isRefusedShipper(account)) {
        books.refused = true;
        message = buildAddShipperRefusal(header.sequence, installation.mailbox, formatDate(time),
                                         "Shipper account " + account + " cannot be added: call the carrier");
    } else {
        // A refused account takes no book numbers.
        if (!m_store.takeNumbers("NextBook", kFirstBookNumber, 2, books.book1))
            return storeFailure("counters");
        books.book2 = books.book1 + 1;
        message = buildAddShipperAnswer(header.sequence, installation.mailbox, formatDate(time), books.book1,
                                        books.book2);
    }
    std::string id;
    // The mail answer is queued before the books are recorded. The HTTP answer is a bare ok; the
    // real answer arrives through the mailbox.
    if (!m_store.queueMail(installation.mailbox, kAddShipperType, message, time, id) ||
        !m_store.addShipperBooks(books))
        return storeFailure("mailbox");
    return Answer::ok();
}

Answer DataCentre::mailList(const Installation &installation)
{
    std::string lines;
    for (const MailItem &item : m_store.mail(installation.mailbox))
        lines += item.id + item.type + "\r\n";
    return Answer::ok(lines);
}

Answer DataCentre::mailReceive(const Installation &installation, const Request &request)
{
    const std::string id = request.header("X-Zep-Message-Id");
    std::string bytes;
    switch (m_store.readMail(installation.mailbox, id, bytes)) {
    case Store::Lookup::Found:
        return Answer::ok(std::move(bytes));
    case Store::Lookup::Missing:
        return Answer::error(code::kNoSuchMessage, "No message " + shown(id) + " in mailbox " + installation.mailbox);
    case Store::Lookup::Failed:
        // A read failure falls through to the 500 after the switch.
        break;
    }
    return Answer::plain(500, "The data centre cannot read message " + id);
}

Answer DataCentre::mailAcknowledge(const Installation &installation, const Request &request)
{
    const std::string id = request.header("X-Zep-Message-Id");
    switch (m_store.removeMail(installation.mailbox, id)) {
    case Store::Lookup::Found:
        return Answer::ok();
    case Store::Lookup::Missing:
        return Answer::error(code::kNoSuchMessage, "No message " + shown(id) + " in mailbox " + installation.mailbox);
    case Store::Lookup::Failed:
        break;
    }
    return storeFailure("mailbox");
}

Answer DataCentre::exchange(const Request &request)
{
    // Blanks around the kind are ignored.
    const std::string kind = trim(request.header("X-Zep-Kind"));
    Answer answer;
    if (kind == "18")
        answer = tracking(request.body);
    else if (kind == "26")
        answer = pickup(request.body);
    else
        return Answer::error(code::kUnknownKind, "Unknown exchange kind " + shown(kind) +
                                                     " (18 tracking, 26 pickup change)");
    // Only successful answers get this header; either the start option or the store's setting from
    // answer-as-file turns it on.
    if (answer.status == 200 && (m_options.answerAsFile || m_store.answerAsFile()))
        answer.headers.emplace_back("X-Zep-Answer-As", "file");
    return answer;
}

Answer DataCentre::tracking(std::string_view message)
{
    // The length is checked first, so message[14] and the substrings are in range. Layout: "0001",
    // a 10-digit sequence at 4, "T" at 14 and the tracking number at 15 for 40 bytes, with 32
    // bytes after it to reach 87.
    if (message.size() != kTrackingRequestLength || message.substr(0, 4) != "0001" || message[14] != 'T' ||
        !allDigits(message.substr(4, 10))) {
        return Answer::error(code::kBadExchange, "A tracking request has 87 bytes: \"0001\", a 10-digit sequence "
                                                 "number, \"T\" and the tracking number; this one has " +
                                                     std::to_string(message.size()) + " bytes");
    }
    const std::string_view sequence = message.substr(4, 10);
    const std::string number = trim(message.substr(15, 40));
    const Package *package = m_store.package(number);
    if (!package) {
        // An unknown number is answered with status 200 and a tracking error inside, code
        // kTrackingNotFound.
        const std::string text = number.empty() ? "No tracking number given" : "Tracking number not found: " + number;
        return Answer::ok(buildTrackingError(sequence, kTrackingNotFound, text));
    }
    return Answer::ok(buildTrackingAnswer(sequence, trackingRecord(*package)));
}

std::optional<long long> DataCentre::deliveryTime(const Package &package) const
{
    // When both exist, the earlier of the admin delivery and the automatic one is used.
    std::optional<long long> at = m_store.deliveredAt(package.tracking);
    // A negative deliverAfterSeconds turns automatic delivery off; otherwise it applies only once
    // due has passed. Example: received at 1000 with 3600 gives due 4600; at now 5000 with no
    // admin delivery, the package counts as delivered at 4600.
    if (m_options.deliverAfterSeconds >= 0) {
        const long long due = package.received + m_options.deliverAfterSeconds;
        // An admin delivery earlier than due is kept.
        if (now() >= due && (!at || due < *at))
            at = due;
    }
    return at;
}

// The package's history as the data centre makes it up: picked up when its file arrived, in
// transit half an hour later (or sooner, when asked or delivered sooner), delivered when the
// admin command or --deliver-after says so. Newest scan first.
TrackingRecord DataCentre::trackingRecord(const Package &p) const
{
    const Installation *origin = m_store.installation(p.mailbox);
    const Installation none;
    // When the package's mailbox has no installation, the pickup and in-transit scans have blank
    // site fields.
    const Installation &site = origin ? *origin : none;
    const std::optional<long long> delivered = deliveryTime(p);
    // In transit at received + 1800, or earlier at the delivery time or now when that comes
    // sooner, but never before received. Example: received 1000, now 1600, not delivered:
    // min(2800, 1600) = 1600.
    const long long inTransit =
        std::max(p.received, std::min(p.received + kInTransitAfterSeconds, delivered ? *delivered : now()));

    TrackingRecord r;
    r.tracking = p.tracking;
    r.address1 = p.name;
    r.address2 = p.line1;
    r.address3 = p.line2;
    r.city = p.city;
    r.province = p.province;
    r.postal = p.postal;
    r.country = p.country;
    // The store's count; buildTrackingAnswer still clamps it to 0 to 9.
    r.extraBlocks = m_store.extraBlocks();
    r.originDate = formatDate(p.received);
    if (delivered) {
        r.delivered = true;
        r.deliveryDate = formatDate(*delivered);
        r.deliveryTime = formatTime(*delivered);
        // The contact, or the name line when there is no contact.
        r.recipient = p.contact.empty() ? p.name : p.contact;
        r.location = kDeliveryLocation;
        // The delivery scan is added first, so the scans run newest first.
        r.scans.push_back({true, "DL", "Delivered", "Delivered to " + r.recipient + ", " + r.location, p.city,
                           p.province, p.country, r.deliveryDate, r.deliveryTime});
    }
    r.scans.push_back({false, "IT", "In transit", "Departed the origin facility", site.siteCity, site.siteProvince,
                       site.siteCountry, formatDate(inTransit), formatTime(inTransit)});
    r.scans.push_back({false, "PU", "Picked up", "Picked up; shipment information received", site.siteCity,
                       site.siteProvince, site.siteCountry, formatDate(p.received), formatTime(p.received)});
    return r;
}

// A pickup change cancels the pickup whose order number is in the room line ("3*ORDERNO*
// unit*floor", offset 317). Malformed messages are refused inside the answer, not by the
// protocol's error codes.
Answer DataCentre::pickup(std::string_view message)
{
    // The account is read before the length check, so that refusals can echo it; a message shorter
    // than 14 bytes gives an empty account.
    const std::string account = message.size() >= 14 ? trim(message.substr(4, 10)) : std::string();
    const auto refuse = [&account](const std::string &text) {
        return Answer::ok(buildPickupAnswer(kPickupRefused, account, text));
    };
    if (message.size() != kPickupMessageLength)
        return refuse("A pickup message has 539 bytes, this one has " + std::to_string(message.size()));
    // The room line is bytes 317 to 351, trimmed before it is split.
    const std::string room = trim(message.substr(317, 35));
    const std::vector<std::string> parts = splitStars(room);
    const std::string order = parts.size() >= 2 ? trim(parts[1]) : std::string();
    // The first part must be exactly "3". Example: "3*P123*A*2" gives order P123, while "3**A" has
    // an empty order and is refused.
    if (parts.front() != "3" || order.empty() || hasControl(order))
        return refuse("The room line (offset 317) must be \"3*ORDERNO*unit*floor\", found " + shown(room));
    // A second cancellation answers code 18 with status 200 and records nothing new.
    if (m_store.isCancelled(order))
        return Answer::ok(buildPickupAnswer(kPickupAlreadyCancelled, account, "Pickup " + order +
                                                                                " was already cancelled"));
    if (!m_store.addCancellation(order, account, now()))
        return storeFailure("pickups");
    return Answer::ok(buildPickupAnswer(kPickupCancelled, account, "Pickup " + order + " cancelled"));
}

// ---- admin -------------------------------------------------------------------------------

Answer DataCentre::admin(std::string_view command, const Params &params, std::string_view body)
{
    // Linear search by exact name over the fixed table.
    for (const AdminCommand &c : adminCommands()) {
        if (c.name == command)
            return (this->*c.handler)(params, body);
    }
    return Answer::plain(404, "Unknown admin command " + shown(command));
}

Answer DataCentre::adminFail(const Params &params, std::string_view)
{
    const auto op = operationFromName(param(params, "op"));
    if (!op)
        return Answer::plain(400, "fail: unknown op " + shown(param(params, "op")));
    Fault fault;
    std::string error;
    if (!parseFaultCode(param(params, "code"), fault, error))
        return Answer::plain(400, "fail: " + error);
    // When count or delay are absent the defaults are used: 1 call and
    // Fault::kDefaultDelaySeconds.
    long long count = 1, delay = Fault::kDefaultDelaySeconds;
    // A count or delay that is given but out of range or not a number is refused, with one message
    // for both.
    if ((params.count("count") && !parseInteger(param(params, "count"), 1, 1000000, count)) ||
        (params.count("delay") && !parseInteger(param(params, "delay"), 1, 86400, delay)))
        return Answer::plain(400, "fail: count must be 1 to 1000000 and delay 1 to 86400 seconds");
    fault.count = static_cast<int>(count);
    fault.delaySeconds = static_cast<int>(delay);
    fault.text = param(params, "text");
    m_faults.add(*op, fault);
    return Answer::ok("the next " + std::to_string(count) + " calls of " + std::string(operationName(*op)) +
                      " fail\n");
}

Answer DataCentre::adminQueue(const Params &params, std::string_view body)
{
    const std::string mailbox = param(params, "mailbox");
    // "57" is used only when type is absent; a given type must pass isMessageType.
    const std::string type = params.count("type") ? param(params, "type") : "57";
    if (!m_store.installation(mailbox))
        return Answer::plain(404, "queue: unknown mailbox " + shown(mailbox));
    if (!Store::isMessageType(type))
        return Answer::plain(400, "queue: the type must be 2 letters or digits");
    if (body.empty())
        return Answer::plain(400, "queue: the body (the message) is empty");
    std::string id;
    // The answer is the id that the store assigned, followed by a newline.
    if (!m_store.queueMail(mailbox, type, body, now(), id))
        return storeFailure("mailbox");
    return Answer::ok(id + "\n");
}

Answer DataCentre::adminDeliver(const Params &params, std::string_view)
{
    const std::string track = param(params, "track");
    const Package *package = m_store.package(track);
    if (!package)
        return Answer::plain(404, "deliver: unknown tracking number " + shown(track));
    // A second delivery changes nothing; the first delivery time stays.
    if (m_store.deliveredAt(track))
        return Answer::ok("already delivered\n");
    // The stored package->tracking is recorded rather than the parameter.
    if (!m_store.addDelivery(package->tracking, now()))
        return storeFailure("deliveries");
    return Answer::ok("delivered\n");
}

Answer DataCentre::adminRefuseShipper(const Params &params, std::string_view)
{
    const std::string account = trim(param(params, "account"));
    // Trimmed first, so an account made only of blanks is refused.
    if (account.empty() || hasControl(account))
        return Answer::plain(400, "refuse-shipper: give the account");
    if (!m_store.addRefusedShipper(account))
        return storeFailure("refused shippers");
    return Answer::ok("refused\n");
}

Answer DataCentre::adminAnswerAsFile(const Params &params, std::string_view)
{
    const std::string on = param(params, "on");
    // Only "0" and "1" are accepted; "true" or an empty value is refused.
    if (on != "0" && on != "1")
        return Answer::plain(400, "answer-as-file: on must be 0 or 1");
    // Only the store's setting changes; an answerAsFile option given at start stays in force,
    // since exchange ORs the two.
    if (!m_store.setAnswerAsFile(on == "1"))
        return storeFailure("state");
    return Answer::ok(on == "1" ? "on\n" : "off\n");
}

Answer DataCentre::adminExtraBlocks(const Params &params, std::string_view)
{
    long long count = 0;
    // count must be 0 to 9, the same range that buildTrackingAnswer clamps to.
    if (!parseInteger(param(params, "count"), 0, 9, count))
        return Answer::plain(400, "extra-blocks: count must be 0 to 9");
    if (!m_store.setExtraBlocks(static_cast<int>(count)))
        return storeFailure("state");
    return Answer::ok(std::to_string(count) + "\n");
}

Answer DataCentre::adminState(const Params &, std::string_view)
{
    QJsonArray installations;
    for (const auto &[mailbox, i] : m_store.installations()) {
        const std::string &box = mailbox; // a structured binding cannot be captured before clang 16
        // Files are counted by scanning all received files once for each installation.
        const auto files = std::count_if(m_store.receivedFiles().begin(), m_store.receivedFiles().end(),
                                         [&box](const ReceivedFile &f) { return f.mailbox == box; });
        installations.append(QJsonObject{{"mailbox", json(mailbox)},
                                         {"shipper", json(i.shipper)},
                                         {"accessUser", json(i.accessUser)},
                                         {"commissioned", i.commissioned},
                                         {"mail", static_cast<qint64>(m_store.mail(mailbox).size())},
                                         {"files", static_cast<qint64>(files)}});
    }
    QJsonArray shippers;
    for (const ShipperBooks &b : m_store.shipperBooks()) {
        shippers.append(QJsonObject{{"mailbox", json(b.mailbox)}, {"account", json(b.account)},
                                    {"book1", b.book1},           {"book2", b.book2},
                                    {"refused", b.refused}});
    }
    QJsonArray faults;
    for (const auto &[op, f] : m_faults.pending()) {
        // Any kind other than Timeout and Drop is shown as "code".
        const char *kind = f.kind == Fault::Kind::Timeout ? "timeout" : f.kind == Fault::Kind::Drop ? "drop" : "code";
        faults.append(QJsonObject{{"op", json(operationName(op))}, {"kind", kind}, {"code", f.code},
                                  {"count", f.count}});
    }
    const QJsonObject state{{"installations", installations},
                            {"shippers", shippers},
                            {"files", static_cast<qint64>(m_store.receivedFiles().size())},
                            {"packages", static_cast<qint64>(m_store.packageCount())},
                            {"delivered", static_cast<qint64>(m_store.deliveryCount())},
                            {"cancelledPickups", static_cast<qint64>(m_store.cancellationCount())},
                            {"configMessages", static_cast<qint64>(m_store.configMessageCount())},
                            {"answerAsFile", m_options.answerAsFile || m_store.answerAsFile()},
                            {"extraBlocks", m_store.extraBlocks()},
                            {"deliverAfter", m_options.deliverAfterSeconds},
                            {"faults", faults}};
    // toJson without arguments gives indented output.
    Answer answer = Answer::ok(QJsonDocument(state).toJson().toStdString());
    answer.headers.emplace_back("Content-Type", "application/json");
    return answer;
}

} // namespace zep::dc
