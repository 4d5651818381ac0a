/*
 * Keeps one process-wide LinkState holding the link components, the interfaces the rest of the
 * code calls through, the connected flag and the request handlers. The components come either from
 * CreateLinkComponents or from UseLinkComponents. ConnectDataCentre sets the network account from
 * the SHIPPER table, then OpenLinkSession connects once per run. SendPLDFile refreshes mailbox and
 * account values on SHIPPER before sending. FetchMail lists the mailbox and lets ReceiveMessages
 * receive, apply and acknowledge each message through the installed handlers.
 */
#include "link/Exchange.h"

#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "data/TextUtil.h"
#include "i18n/Language.h"
#include "link/SetupDialog.h"
#include "link/ZEPlinkHTTP.h"
#include "msgfile/TMsg.h"
#include "platform/FileNames.h"
#include "platform/Registry.h"

#include <memory>
#include <vector>

namespace zep {
namespace {

// The link components and the connection, for the whole run.
struct LinkState {
    std::unique_ptr<TICCSetup> setup;
    std::unique_ptr<TZEPlinkHTTP> link;
    // These point into link when CreateLinkComponents made it, or to the caller's objects after
    // UseLinkComponents, and are valid only while that owner lives.
    ILinkSession *session = nullptr;
    INetworkAccount *account = nullptr;
    IZEPlinkHTTP2 *http2 = nullptr;
    IZEPlinkHTTP3 *http3 = nullptr;
    bool connected = false;
    RequestHandlers handlers;
};

LinkState &state()
{
    static LinkState s;
    return s;
}

constexpr const char *kConnectFailed = "999: Failed to connect with ZEP Data Centre";
constexpr int kMaxSequence = 99999;

// The main SHIPPER record (standard host) or the first non-main one (alternate host).
void moveToConnectionRecord(DataTable *shipper, bool alternateHost)
{
    // Stops at the first record whose MAIN differs from alternateHost, so MAIN true for the
    // standard host and false for the alternate; with no match the loop ends at end of file.
    for (int rc = d4top(shipper); rc == r4success; rc = d4skip(shipper, 1)) {
        if (tfetch(shipper, "MAIN") != alternateHost)
            return;
    }
}

std::string language()
{
    TSystemSettings *settings = TSystemSettings::instance();
    return settings ? settings->Language->value() : std::string("US");
}

bool alternateHost()
{
    TSystemSettings *settings = TSystemSettings::instance();
    return settings && settings->Korvid->value();
}

std::string dataTable(const char *name)
{
    TSystemSettings *settings = TSystemSettings::instance();
    return joinPath(settings ? settings->dataDir() : std::string("."), name);
}

DataSession &session()
{
    static std::unique_ptr<DataSession> fallback;
    // The process's shared session is preferred; otherwise a session of its own is opened on first
    // need and kept for the rest of the run.
    if (DataSession *s = processSession())
        return *s;
    if (!fallback)
        fallback = OpenData();
    return *fallback;
}

} // namespace

void SetRequestHandlers(RequestHandlers handlers)
{
    state().handlers = std::move(handlers);
}

void CreateLinkComponents(QWidget *owner)
{
    LinkState &s = state();
    s.setup = std::make_unique<TICCSetup>(owner);
    s.link = std::make_unique<TZEPlinkHTTP>();
    s.session = &s.link->session();
    s.link->Initialise();
    s.account = s.link.get();
    s.http2 = &s.link->http2();
    s.http3 = s.link.get();
    s.connected = false;
}

void UseLinkComponents(ILinkSession *session, INetworkAccount *account, IZEPlinkHTTP2 *http2, IZEPlinkHTTP3 *http3)
{
    LinkState &s = state();
    s.link.reset();
    s.session = session;
    s.account = account;
    s.http2 = http2;
    s.http3 = http3;
    s.connected = false;
}

void AttachLinkHandlers(RIZNotify status, ZEPlinkNotify progress)
{
    if (TZEPlinkHTTP *link = state().link.get()) {
        link->OnRIZNotify = std::move(status);
        link->OnZEPlinkNotify = std::move(progress);
    }
}

void CloseLinkSession()
{
    LinkState &s = state();
    if (s.session) {
        try {
            s.session->Disconnect();
        } catch (const LinkError &) {
            // Nothing to report at shutdown.
        }
    }
    s.connected = false;
    s.setup.reset();
}

TZEPlinkHTTP *LinkComponent()
{
    return state().link.get();
}

IZEPlinkHTTP2 *LinkHttp2()
{
    return state().http2;
}

IICCSetup *SetupComponent()
{
    return state().setup.get();
}

bool LinkConnected()
{
    return state().connected;
}

bool ConnectDataCentre(std::string &message)
{
    LinkState &s = state();
    // The account is set only while not connected, since SetAccount applies to the next Connect;
    // an empty PLDUSER1 leaves the account as it was.
    if (!s.connected) {
        DataTable *shipper = mOpen(session(), dataTable("SHIPPER"), "");
        moveToConnectionRecord(shipper, alternateHost());
        const std::string user = fetch(shipper, "PLDUSER1");
        if (!user.empty() && s.account) {
            try {
                s.account->SetAccount(1, user, fetch(shipper, "PLDPASS1"));
            } catch (const LinkError &) {
                // A refused account shows itself at the connect.
            }
        }
        d4close(shipper);
    }
    return OpenLinkSession(message);
}

bool OpenLinkSession(std::string &message)
{
    LinkState &s = state();
    if (s.connected)
        return true;
    // Set before Connect runs, so a call made from an event delivered during the connect finds it
    // true and returns at once; the catch clears it when the connect fails.
    s.connected = true;
    // Mode 2 when the ISP key is "y", else 3 when the VEZADU key is "y", else 1; the ISP key wins
    // when both are set.
    int mode = 1;
    if (ReadCarrierKey("ISPEnabled", "RIZ\\ISP") == "y")
        mode = 2;
    else if (ReadCarrierKey("VEZADUEnabled", "RIZ\\VEZADU") == "y")
        mode = 3;
    try {
        if (!s.session)
            throw LinkError("no link component");
        s.session->Connect(mode);
        return true;
    } catch (const LinkError &) {
        s.connected = false;
        const int n = LastLinkError(message);
        // With code 0 the fixed text replaces the message; otherwise the code is appended, so text
        // "Timeout" with code 12 gives "Timeout: 12".
        message = n == 0 ? std::string(kConnectFailed) : message + ": " + std::to_string(n);
        return false;
    }
}

int LastLinkError(std::string &message)
{
    LinkState &s = state();
    if (!s.http2 || !s.session)
        return 0;
    int code = 0;
    std::string text;
    s.http2->GetErrorInfo(code, text);
    if (code == 50510)
        s.http2->GetErrorDetail(code, text);
    if (code != 0) {
        message = text;
        return code;
    }
    s.session->GetErrorInfo(code, text);
    if (code != 0)
        message = text;
    return code;
}

long NextMessageSeqNo()
{
    TSystemSettings *settings = TSystemSettings::instance();
    DataTable *setup = mOpen(session(), joinPath(settings ? settings->systemDir() : ".", "pldsetup"), "");
    // SEQNO is read from the first record and written back incremented; a stored 99999, or any
    // stored value that is not below 99999 or is below 0, wraps to 1, while 41 gives 42.
    d4top(setup);
    long n = lfetch(setup, "SEQNO") + 1;
    if (n > kMaxSequence || n < 1)
        n = 1;
    ireplace(setup, "SEQNO", n);
    d4close(setup);
    return n;
}

int SendPLDFile(QWidget *, const std::string &account, const std::string &path, const std::string &sequence,
                const std::string &reference, int, int, std::string &message)
{
    LinkState &s = state();
    message.clear();

    DataTable *shipper = mOpen(session(), dataTable("SHIPPER"), "");
    d4top(shipper);
    try {
        // On the alternate host the record is the first non-main one whose account number equals
        // account, case ignored; with no match the loop stops at end of file.
        if (alternateHost()) {
            const std::string wanted = UpperCase(account);
            while (!d4eof(shipper) && (UpperCase(fetch(shipper, "SH_ACCTNO")) != wanted || tfetch(shipper, "MAIN")))
                d4skip(shipper, 1);
            if (s.http2) {
                s.http2->SetValue("MailboxID", fetch(shipper, "PLDMAILBOX"));
                s.http2->SetValue("Password", fetch(shipper, "PLDPWD"));
                s.http2->SetValue("RegistrationID", fetch(shipper, "PLDREGID"));
            }
        } else {
            moveToConnectionRecord(shipper, false);
        }
        // An empty PLDUSER1 is filled from the link's access account and stored on the record,
        // with empty values when that call fails; these are the fields ConnectDataCentre reads.
        if (fetch(shipper, "PLDUSER1").empty() && s.http2) {
            std::string user, password, third, fourth;
            try {
                s.http2->GetAccessAccount(user, password, third, fourth);
            } catch (const LinkError &) {
                user.clear();
                password.clear();
            }
            replace(shipper, "PLDUSER1", user);
            replace(shipper, "PLDPASS1", password);
        }
    } catch (const LinkError &) {
        // SetValue never fails in our link; a failure would leave the values as they were.
    }
    d4close(shipper);

    int code = 0;
    // Sending needs an open connection; -9 marks not connected, with the message in the settings
    // language.
    if (!s.connected || !s.http3) {
        message = pickLanguage(language(), "Not Connected to Data Centre", "Non connecté au Centre de données");
        code = -9;
    } else {
        try {
            // The sequence is zero-padded to 15 characters, so "42" becomes thirteen zeros
            // followed by "42".
            s.http3->SendFile(path, 1, LinkMailboxId(), reference, lPad(sequence, 15, '0'), 0);
        } catch (const LinkError &) {
            code = LastLinkError(message);
        }
    }
    if (code == 3005)
        code = 0;
    // Codes 5001 to 5004 run the commissioning handler when one is installed; the code is still
    // returned.
    if (code >= 5001 && code <= 5004 && s.handlers.commissionAll)
        s.handlers.commissionAll();
    return code;
}

std::string LinkMailboxId()
{
    LinkState &s = state();
    return s.http2 ? s.http2->GetValue("MailboxID") : std::string();
}

bool FetchMail()
{
    LinkState &s = state();
    DataTable *shipper = mOpen(session(), dataTable("SHIPPER"), "");
    // Without the shipper table a received answer could not be stored, and acknowledging it
    // would lose its book numbers: nothing is fetched.
    if (!shipper)
        return false;
    // Without an allBooksAssigned handler every check counts as complete, so one list and receive
    // round ends the loop.
    const auto allBooksIn = [&] { return !s.handlers.allBooksAssigned || s.handlers.allBooksAssigned(shipper); };
    bool result = false;
    // The loop ends when the list call fails, nothing waits, all books are in, or a round
    // acknowledged nothing.
    while (s.http2) {
        int count = 0;
        std::string headerBase;
        try {
            s.http2->ListMail(38, 2, 0, 1, count, headerBase);
        } catch (const LinkError &) {
            break;
        }
        if (count == 0) {
            // Nothing waits: the books may have come with an earlier check (one ended before
            // it reported, or the mail check of an upload).
            result = allBooksIn();
            break;
        }
        const int handled = ReceiveMessages(shipper, count, headerBase);
        result = allBooksIn();
        if (result || handled == 0) // nothing left that this run can apply
            break;
    }
    d4close(shipper);
    return result;
}

int ReceiveMessages(DataTable *shipper, int count, const std::string &headerBase)
{
    LinkState &s = state();
    // The header file is read once and deleted; at most count entries are handled, and fewer when
    // the file lists fewer.
    const std::vector<MailEntry> entries = ReadMailHeaders(headerBase + ".000");
    int acknowledged = 0;
    for (int pass = 0; pass < count && pass < static_cast<int>(entries.size()) && s.http2; ++pass) {
        const MailEntry &entry = entries[static_cast<size_t>(pass)];
        int ok = 0;
        std::string fileBase;
        try {
            s.http2->ReceiveMail(38, entry.id, 0, 1, 1, ok, fileBase);
        } catch (const LinkError &) {
            break;
        }
        if (ok == 0)
            break;
        const std::string response = fileBase + ".000";
        // The message is applied before it is acknowledged: a message that could not be
        // applied stays in the mailbox for the next mail check.
        bool applied = true;
        // Type 57 goes to the update handler and type 52 to the response handler, a missing
        // handler counting as not applied; any other type is acknowledged without being applied.
        if (entry.type == "57")
            applied = s.handlers.applyUpdateMessage && s.handlers.applyUpdateMessage(response);
        else if (entry.type == "52")
            applied = s.handlers.applyResponseMessage && s.handlers.applyResponseMessage(shipper, response);
        if (!applied)
            break;
        try {
            s.http2->AcknowledgeMail(7, entry.id, 1, ok);
        } catch (const LinkError &) {
            break;
        }
        if (ok == 0)
            break;
        ++acknowledged;
    }
    return acknowledged;
}

std::vector<MailEntry> ReadMailHeaders(const std::string &file)
{
    std::vector<MailEntry> entries;
    {
        TMsg header(file, false, false);
        for (;;) {
            const std::string line = header.ReadLine();
            // A line shorter than 25 characters is passed over; a 30-character line gives the id
            // from its first 23 characters and the type from the next two.
            if (line.size() >= 25)
                entries.push_back({line.substr(0, 23), line.substr(23, 2)});
            if (header.AtEnd())
                break;
        }
    }
    removeFile(file);
    return entries;
}

std::string RemoveChar(std::string_view text, char c)
{
    std::string out;
    for (char x : text) {
        if (x != c)
            out += x;
    }
    return out;
}

} // namespace zep
