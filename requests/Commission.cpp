/*
 * Registers SHIPPER records with the data centre through the HTTP link. CommissionAll picks the
 * records and clears their COMMD flag, then calls CommissionShipper on each record in turn.
 * CommissionShipper builds the text with CommissionRequest, writes it to pc_comm.tmp and
 * pc_comm.req in the system directory, swaps the commissioning identity into the link and sends.
 * It passes the answer file to ReadBookNumbers. The link's values are shared state: on success,
 * the ones it holds afterwards can be copied into the record. Every step works on the table's
 * current record, so that record must be positioned first.
 */
#include "requests/Commission.h"

#include "data/FileUtil.h"
#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "data/TextUtil.h"
#include "i18n/Language.h"
#include "link/Exchange.h"
#include "msgfile/TMsg.h"
#include "platform/FileNames.h"

#include <chrono>
#include <random>
#include <utility>
#include <vector>

namespace zep {
namespace {

// The request header is "0000", "S", the account in a 10-wide field and the body length in an
// 8-wide field. So 4 + 1 + 10 = 15 is where the length starts, and 15 + 8 = 23 is where the body
// begins.
constexpr size_t kHeaderLength = 23;
constexpr size_t kLengthAt = 15;

TSystemSettings &settings()
{
    return *TSystemSettings::instance();
}

std::string pair(const char *key, const std::string &value)
{
    return std::string(key) + "=" + value + "\r\n";
}

// A whole number from 1 to 99, drawn from a generator seeded from the clock.
int workstationNumber()
{
    std::mt19937 random(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    // The range includes 0, which the loop below draws again, so the result is always 1 to 99.
    std::uniform_int_distribution<int> draw(0, 99);
    int n = 0;
    while (n == 0)
        n = draw(random);
    return n;
}

bool writeWhole(const std::string &path, const std::string &bytes)
{
    TMsg file(path, true, true);
    file.WriteText(bytes);
    return file.Flush();
}

// The value of a book-number line: the text after the first "=", at most 10 characters,
// read as a number; false when it holds no number (the line then stores nothing).
bool bookValue(const std::string &line, long &value)
{
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    // Only 10 characters after "=" are kept before trimming. For example, "BOOK1= 00012345" gives
    // "00012345", which is read as 12345.
    const std::string text = LTrim(line.substr(eq + 1, 10));
    // One leading sign is allowed, but a digit must follow it: "BOOK2=-" or "BOOK2=x1" gives
    // false.
    const size_t digitAt = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    if (digitAt >= text.size() || !IsNumber(text[digitAt]))
        return false;
    value = static_cast<long>(zep::atoi(text));
    return true;
}

} // namespace

std::string CommissionRequest(DataTable *shipper, int workstation)
{
    TSystemSettings &s = settings();
    const std::string account = fetch(shipper, "SH_ACCTNO");
    std::string country = optFetch(shipper, "SH_COUNTRY");
    // A blank country is sent as CA, both in the installation block and in the shipper block.
    if (country.empty())
        country = "CA";
    const std::string version = s.ZEPRetail->value() ? "RETAIL 8.0" : "ZEP 9.1.0";

    std::string body = "{installation}\r\n";
    body += pair("commSoftwareVersion", "U1.2");
    body += pair("rateVersion", "2/94");
    body += pair("shippingSoftwareVersion", version);
    body += pair("siteAddress1", fetch(shipper, "SH_ADDR1"));
    body += pair("siteAddress3", s.SystemDescription());
    body += pair("siteCity", fetch(shipper, "SH_CITY"));
    body += pair("siteContact", fetch(shipper, "SH_CONTACT"));
    body += pair("siteCountry", country);
    body += pair("siteName", fetch(shipper, "SH_NAME"));
    body += pair("sitePhone", fetch(shipper, "SH_PHONE"));
    body += pair("sitePostalCode", fetch(shipper, "SH_POSTAL"));
    body += pair("siteStateProv", fetch(shipper, "SH_PROV"));
    body += pair("systemModel", s.Mode->isEX() ? "ZEP EX32" : "ZEP CX32");
    body += pair("systemVendor", "ZEP");
    body += "\r\n{workstation=" + std::to_string(workstation) + "}\r\n";
    body += pair("CPU", "i486");
    body += pair("CPUZEP", "NO");
    body += pair("diskSz", "2147155");
    body += pair("floppy", "14400");
    body += pair("memorySz", "65535");
    body += pair("OS", GetOSVersion());
    body += "\r\n{shipper=" + account + "}\r\n";
    body += pair("address1", fetch(shipper, "SH_ADDR1"));
    body += pair("address3", "");
    body += pair("city", fetch(shipper, "SH_CITY"));
    body += pair("contact", fetch(shipper, "SH_CONTACT"));
    body += pair("contactPhone", fetch(shipper, "SH_PHONE"));
    body += pair("country", country);
    body += pair("postalCode", fetch(shipper, "SH_POSTAL"));
    body += pair("shipperName", fetch(shipper, "SH_NAME"));
    body += pair("shipperNumber", account);
    body += pair("stateProv", fetch(shipper, "SH_PROV"));
    // The length field counts only the body, not the 23 header characters in front of it.
    return "0000" "S" + TMsg::textField(account, 10) + TMsg::countField(8, static_cast<double>(body.size())) + body;
}

int CommissionShipper(DataTable *shipper)
{
    TSystemSettings &s = settings();
    IZEPlinkHTTP2 *link = LinkHttp2();
    const std::string request = CommissionRequest(shipper, workstationNumber());
    // The work file holds the placeholder length; the request the real one.
    std::string work = request;
    work.replace(kLengthAt, kHeaderLength - kLengthAt, "00000000");
    const std::string requestPath = joinPath(s.systemDir(), "pc_comm.req");
    // Both files are written before the link is checked, so a missing link leaves them on disk and
    // returns -1, just like a write failure.
    if (!writeWhole(joinPath(s.systemDir(), "pc_comm.tmp"), work) || !writeWhole(requestPath, request) || !link)
        return -1;

    // The commissioning identity is the link's only while it commissions: a refusal gives the
    // installation's own back, so that the rest of the run still sends under it.
    const std::pair<const char *, const char *> commissioning[] = {
        {"MailboxID", "PC_COMMISSION_REQ"}, {"Password", "40917"}, {"CommissionStatus", "4"}};
    // Holds the link's values from before the swap, in the order of `commissioning`, so the catch
    // below can restore each one by index.
    std::vector<std::string> own;
    for (const auto &[name, value] : commissioning) {
        own.push_back(link->GetValue(name));
        link->SetValue(name, value);
    }
    std::string responsePath;
    try {
        // Commission fills `responsePath` with the answer file, which ReadBookNumbers reads and
        // then deletes.
        link->Commission(requestPath, responsePath);
    } catch (const LinkError &) {
        for (size_t i = 0; i < own.size(); ++i)
            link->SetValue(commissioning[i].first, own[i]);
        return 1;
    }
    ReadBookNumbers(shipper, responsePath);
    // With the alternate host on, the identity the link holds after commissioning is kept in the
    // record.
    if (s.Korvid->value()) {
        replace(shipper, "PLDMAILBOX", link->GetValue("MailboxID"));
        replace(shipper, "PLDPWD", link->GetValue("Password"));
        replace(shipper, "PLDREGID", link->GetValue("RegistrationID"));
    }
    std::string user, password, third, fourth;
    // A refused access-account request does not fail the commissioning: the record gets an empty
    // user and password, and 0 is still returned.
    try {
        link->GetAccessAccount(user, password, third, fourth);
    } catch (const LinkError &) {
        user.clear();
        password.clear();
    }
    replace(shipper, "PLDUSER1", user);
    replace(shipper, "PLDPASS1", password);
    d4flush(shipper);
    return 0;
}

void ReadBookNumbers(DataTable *shipper, const std::string &responseFile)
{
    {
        TMsg response(responseFile, false, false);
        int counted = 0;
        // Stops after two BOOK lines or at the end of the file. A BOOK line with no number still
        // counts toward the two, so any later BOOK line goes unread.
        while (counted < 2) {
            const std::string line = response.ReadLine();
            // The first four characters are compared in upper case, so "book1=5" counts too.
            if (UpperCase(CopyLeft(line, 4)) == "BOOK") {
                ++counted;
                long value = 0;
                const char book = line.size() > 4 ? line[4] : ' ';
                if (book == '1' && bookValue(line, value)) {
                    // Only a valid book 1 resets PAGE to 0 and sets COMMD. A valid book 2 on its
                    // own stores BOOK2 and leaves COMMD as it was.
                    ireplace(shipper, "PAGE", 0);
                    ireplace(shipper, "BOOK1", value);
                    treplace(shipper, "COMMD", true);
                } else if (book == '2' && bookValue(line, value)) {
                    ireplace(shipper, "BOOK2", value);
                }
            }
            // The end is checked after the line is handled, so the last line of the file is still
            // examined.
            if (response.AtEnd())
                break;
        }
    }
    removeFile(responseFile);
}

int CommissionAll(std::string &message)
{
    DataSession *session = processSession();
    if (!session || !TSystemSettings::instance()) {
        message = "The settings and tables are not open";
        return -1;
    }
    TSystemSettings &s = settings();
    DataTable *shipper = mOpen(*session, joinPath(s.dataDir(), "SHIPPER"), "");
    // The Korvid setting selects the alternate host, which commissions every NACB record rather
    // than only the first MAIN record.
    const bool alternateHost = s.Korvid->value();
    int result = 0;
    int tried = 0;
    // Every record considered is not commissioned until its book 1 arrives.
    for (int rc = d4top(shipper); rc == r4success; rc = d4skip(shipper, 1)) {
        if (!alternateHost || tfetch(shipper, "NACB"))
            treplace(shipper, "COMMD", false);
    }
    if (alternateHost) {
        // The loop ends at the first result other than 0, which leaves any later NACB records with
        // COMMD false.
        for (int rc = d4top(shipper); rc == r4success && result == 0; rc = d4skip(shipper, 1)) {
            if (tfetch(shipper, "NACB")) {
                ++tried;
                result = CommissionShipper(shipper);
            }
        }
    } else {
        int rc = d4top(shipper);
        while (rc == r4success && !tfetch(shipper, "MAIN"))
            rc = d4skip(shipper, 1);
        if (rc == r4success) {
            ++tried;
            result = CommissionShipper(shipper);
        }
    }
    d4close(shipper);
    if (tried == 0) {
        message = pickLanguage(s.Language->value(), "There is no shipper to commission",
                               "Aucun expéditeur à mettre en service");
        return -1;
    }
    // A refusal (1) sets no message; only a write failure (-1) does.
    if (result < 0)
        message = pickLanguage(s.Language->value(), "The commissioning request could not be written",
                               "La demande de mise en service n'a pu être écrite");
    return result;
}

int CommissionAll()
{
    std::string message;
    return CommissionAll(message);
}

} // namespace zep
