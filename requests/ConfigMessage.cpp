/*
 * Builds messages that each start with a header, writes them to files in the system directory and
 * sends each file over the HTTP link. SendConfigMessage reports the installation's versions and
 * description. SendAddShipperRequests sends one AddShipper message for each SHIPPER record that is
 * neither COMMD nor NACB, then marks that record as waiting for its book numbers. Both return
 * false without the settings instance or the link, and they send only after connecting to the data
 * centre.
 */
#include "requests/ConfigMessage.h"

#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "link/Exchange.h"
#include "msgfile/TMsg.h"
#include "platform/FileNames.h"

namespace zep {
namespace {

constexpr const char *kMessageName = "PC_CONFIG_MSG";
constexpr const char *kMessageClass = "ZEP_CONFIG";
constexpr int kSendKind = 6;

std::string pair(const char *key, const std::string &value)
{
    return std::string(key) + "=" + value + "\r\n";
}

// Writes the message with its placeholder length to `work` (when given) and with the real
// length to `path`; false when a file cannot be written.
bool writeMessage(const std::string &work, const std::string &path, const std::string &message)
{
    // An empty work path skips the placeholder copy, as SendConfigMessage does.
    if (!work.empty()) {
        std::string placeholder = message;
        // MessageHeader puts the length field at 4 + 15 + 8 + 15 + 24 = 66, eight characters wide.
        placeholder.replace(66, 8, "00000000");
        TMsg file(work, true, true);
        file.WriteText(placeholder);
        if (!file.Flush())
            return false;
    }
    TMsg file(path, true, true);
    file.WriteText(message);
    return file.Flush();
}

bool send(const std::string &path, const std::string &mailbox)
{
    std::string message;
    // A failed connection and a LinkError both give false, so callers see a single kind of
    // failure.
    if (!ConnectDataCentre(message))
        return false;
    try {
        LinkHttp2()->SendMessageFile(kSendKind, path, kMessageName, mailbox, 1, 1, kMessageClass);
        return true;
    } catch (const LinkError &) {
        return false;
    }
}

std::string shipperBlock(DataTable *shipper)
{
    std::string country = optFetch(shipper, "SH_COUNTRY");
    if (country.empty())
        country = "CA";
    const std::string account = fetch(shipper, "SH_ACCTNO");
    return "{shipper=" + account + "}\r\n" + pair("address1", fetch(shipper, "SH_ADDR1"))
           + pair("city", fetch(shipper, "SH_CITY")) + pair("contact", fetch(shipper, "SH_CONTACT"))
           + pair("contactPhone", fetch(shipper, "SH_PHONE")) + pair("country", country)
           + pair("postalCode", fetch(shipper, "SH_POSTAL")) + pair("shipperName", fetch(shipper, "SH_NAME"))
           + pair("shipperNumber", account) + pair("stateProv", fetch(shipper, "SH_PROV"));
}

} // namespace

std::string MessageHeader(const std::string &name, const std::string &date, long sequence,
                          const std::string &mailbox, size_t bodyLength)
{
    // The fields in order are "0000", the name 15 wide, the date 8, the sequence 15, the mailbox
    // 24 and the body length 8, giving a 74-character header.
    return "0000" + TMsg::textField(name, 15) + TMsg::textField(date, 8)
           + TMsg::countField(15, static_cast<double>(sequence)) + TMsg::textField(mailbox, 24)
           + TMsg::countField(8, static_cast<double>(bodyLength));
}

bool SendConfigMessage()
{
    TSystemSettings *s = TSystemSettings::instance();
    IZEPlinkHTTP2 *link = LinkHttp2();
    if (!s || !link)
        return false;
    std::int16_t major = 0;
    std::int16_t minor = 0;
    // The link's own version becomes commSoftwareVersion; for example, major 1 and minor 2 give
    // "1.2".
    link->GetVersion(major, minor);
    const std::string body = "{installation}\r\n" + pair("rateVersion", s->RateVersion->value())
                             + pair("shippingSoftwareVersion", s->ZEPRetail->value() ? "RETAIL 8.0" : "ZEP 9.1.0")
                             + pair("commSoftwareVersion", std::to_string(major) + "." + std::to_string(minor))
                             + pair("siteAddress3", s->SystemDescription()) + pair("URC", s->URCVersion->value());
    const std::string mailbox = link->GetValue("MailboxID");
    // A sequence number is taken even if the write or the send then fails.
    const std::string message = MessageHeader("Set", date4today(), NextMessageSeqNo(), mailbox, body.size()) + body;
    const std::string path = joinPath(s->systemDir(), "config.msg");
    if (!writeMessage({}, path, message))
        return false;
    return send(path, mailbox);
}

bool SendAddShipperRequests()
{
    TSystemSettings *s = TSystemSettings::instance();
    DataSession *session = processSession();
    IZEPlinkHTTP2 *link = LinkHttp2();
    if (!s || !session || !link)
        return false;
    DataTable *shipper = mOpen(*session, joinPath(s->dataDir(), "SHIPPER"), "");
    bool result = true;
    for (int rc = d4top(shipper); rc == r4success && result; rc = d4skip(shipper, 1)) {
        // Records already marked COMMD, and records on the alternate host, are skipped.
        if (tfetch(shipper, "COMMD") || tfetch(shipper, "NACB"))
            continue;
        const long sequence = NextMessageSeqNo();
        // The sequence is stored in the record before sending, so a failed send still leaves it
        // there.
        ireplace(shipper, "SEQNO", sequence);
        const std::string mailbox = link->GetValue("MailboxID");
        const std::string body = shipperBlock(shipper);
        const std::string message = MessageHeader("AddShipper", date4today(), sequence, mailbox, body.size()) + body;
        const std::string path = joinPath(s->systemDir(), "addship.req");
        // Every record reuses the same two file names, so each is overwritten. The first failure
        // stops the loop and leaves that record's COMMD false.
        if (!writeMessage(joinPath(s->systemDir(), "tempadd.req"), path, message) || !send(path, mailbox)) {
            result = false;
            break;
        }
        // After a successful send, the record is marked COMMD with its book numbers and page
        // zeroed, and ERR_MESS notes that it is waiting for them.
        treplace(shipper, "COMMD", true);
        ireplace(shipper, "BOOK1", 0);
        ireplace(shipper, "BOOK2", 0);
        ireplace(shipper, "PAGE", 0);
        replace(shipper, "ERR_MESS", "Waiting for book numbers");
        d4flush(shipper);
    }
    d4close(shipper);
    return result;
}

} // namespace zep
