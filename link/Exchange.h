// The process-wide use of the link: creating the components, the connection (once per run,
// with the connection mode and network account), error texts, message numbering, sending
// PLD files and fetching the mailbox.
#pragma once

#include "link/LinkInterfaces.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace zep {

class DataTable;
class TZEPlinkHTTP;

// What the mail check does with a received message and whether all book numbers are in;
// and the whole-table commissioning a refused send asks for. The request code installs
// them; a handler returns false when it could not apply the message (it stays in the
// mailbox and is received again by the next mail check).
struct RequestHandlers {
    std::function<int()> commissionAll;
    std::function<bool(DataTable *shipper, const std::string &file)> applyResponseMessage;
    std::function<bool(const std::string &file)> applyUpdateMessage;
    std::function<bool(DataTable *shipper)> allBooksAssigned;
};
void SetRequestHandlers(RequestHandlers handlers);

void CreateLinkComponents(QWidget *owner);
// Uses the given components instead of our own (for tests and other transports); the
// caller keeps them alive. The connection starts closed.
void UseLinkComponents(ILinkSession *session, INetworkAccount *account, IZEPlinkHTTP2 *http2, IZEPlinkHTTP3 *http3);
void AttachLinkHandlers(RIZNotify status, ZEPlinkNotify progress);
void CloseLinkSession();
// The components (nullptr before CreateLinkComponents).
TZEPlinkHTTP *LinkComponent();
// The interface the request code uses for values, commissioning and messages (nullptr
// before the components exist).
IZEPlinkHTTP2 *LinkHttp2();
IICCSetup *SetupComponent();
bool LinkConnected();

bool ConnectDataCentre(std::string &message);
bool OpenLinkSession(std::string &message);
// The code of the last failed link call (0 = none); `message` gets its text (left
// unchanged when the result is 0).
int LastLinkError(std::string &message);
// The next message sequence number from "pldsetup" (1 to 99999, wrapping to 1).
long NextMessageSeqNo();
int SendPLDFile(QWidget *window, const std::string &account, const std::string &path, const std::string &sequence,
                const std::string &reference, int count1, int count2, std::string &message);
std::string LinkMailboxId();
bool FetchMail();
// Receives, applies and acknowledges up to `count` messages; gives how many were
// acknowledged.
int ReceiveMessages(DataTable *shipper, int count, const std::string &headerBase);
std::string RemoveChar(std::string_view text, char c);

// One waiting message of a mail header file: its id and type.
struct MailEntry {
    std::string id;
    std::string type;
};
// Reads every entry of a mail header file (a line per message: 23-character id, 2-character
// type; shorter lines are passed over) and deletes the file.
std::vector<MailEntry> ReadMailHeaders(const std::string &file);

} // namespace zep
