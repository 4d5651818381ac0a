// The data centre's core without HTTP: accounts, commissioning, PLD files, messages and the
// mailbox, tracking and pickup exchanges, faults, and the store across a restart.
#include "datacentre/DataCentre.h"

#include "tests/datacentre/PldFiles.h"
#include "tests/support/TempDir.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace zep {
namespace {

using namespace dc;
using test::digits;
using test::pad;
using test::pldFile;

// What commissioning hands out: the mailbox, password and registration go as headers on mailbox
// calls, and the access user and password serve Basic authorization.
struct Identity {
    std::string mailbox;
    std::string password;
    std::string registration;
    std::string accessUser;
    std::string accessPassword;
};

// Builds a commissioning request: 0000, the type S, the account padded to 10, the body length in 8
// digits, then the body, a 23-byte header in all. The data centre refuses it when the declared
// length and the body differ.
std::string commissionRequest(const std::string &account)
{
    const std::string body = "{installation}\r\nsiteCity=Toronto\r\nsiteCountry=CA\r\nsiteStateProv=ON\r\n\r\n"
                             "{workstation=7}\r\nCPU=i486\r\n\r\n{shipper=" + account + "}\r\naddress1=1 Bay St\r\n";
    return "0000S" + pad(account, 10) + digits(static_cast<long long>(body.size()), 8) + body;
}

// Builds a message file with a 74-byte header: 4 + 15 name + 8 date + 15 sequence + 24 mailbox + 8
// body length, then the body. Answers in the mailbox use the same layout.
std::string messageFile(const std::string &name, long long sequence, const std::string &mailbox,
                        const std::string &body)
{
    return "0000" + pad(name, 15) + "20250101" + digits(sequence, 15) + pad(mailbox, 24) +
           digits(static_cast<long long>(body.size()), 8) + body;
}

// Builds an 87-byte tracking request: 0001, a 10-digit value that the answer header echoes, T, the
// number padded to 40 and 32 blanks.
std::string trackingRequest(const std::string &track)
{
    return "0001" "0000000042" "T" + pad(track, 40) + std::string(32, ' ');
}

// Builds a 539-byte pickup message, all blanks except the fields placed at 0, 4 and 14 and the
// room line at 317; one byte fewer is refused.
std::string pickupMessage(const std::string &room)
{
    std::string message(539, ' ');
    message.replace(0, 4, "0000");
    message.replace(4, 4, "A111");
    message.replace(14, 4, "OTP1");
    message.replace(317, room.size(), room);
    return message;
}

// The Authorization value for HTTP Basic: the base64 of user:password.
std::string basic(const std::string &user, const std::string &password)
{
    return "Basic " + QByteArray::fromStdString(user + ":" + password).toBase64().toStdString();
}

std::string date(long long t)
{
    // The day and time of a second in the local time zone, in the forms the answers use, so
    // expected fields can be built from the fixture's clock.
    return QDateTime::fromSecsSinceEpoch(t).toString("yyyyMMdd").toStdString();
}

std::string time(long long t)
{
    return QDateTime::fromSecsSinceEpoch(t).toString("HHmmss").toStdString();
}

int number(const std::string &digitsText)
{
    // std::stoi throws on text without digits, which fails the test.
    return std::stoi(digitsText);
}

class DataCentreTest : public ::testing::Test {
protected:
    void SetUp() override { reopen(); }

    // The old data centre is destroyed before the new one opens the same store, so only one has it
    // open at a time. The clock reads the fixture's now, so tests move time by changing now. A
    // deliverAfter of -1 is the default, which the delivery tests leave to the admin command.
    void reopen(long long deliverAfter = -1)
    {
        dc.reset();
        dc = std::make_unique<DataCentre>(DataCentreOptions{store.path(), deliverAfter, false, [this] { return now; }});
        std::string error;
        ASSERT_TRUE(dc->open(error)) << error;
    }

    Answer call(Operation op, HeaderList headers, std::string body = {})
    {
        return dc->handle(op, Request{std::move(headers), std::move(body)});
    }

    // Commissions an account and collects the assigned values from the answer headers, expecting
    // status 200.
    Identity commission(const std::string &account = "A111")
    {
        const Answer a = call(Operation::Commission, {}, commissionRequest(account));
        EXPECT_EQ(a.status, 200) << a.body;
        return {a.header("X-Zep-Assigned-Mailbox"), a.header("X-Zep-Assigned-Password"),
                a.header("X-Zep-Assigned-Registration"), a.header("X-Zep-Access-User"),
                a.header("X-Zep-Access-Password")};
    }

    static HeaderList identity(const Identity &id, HeaderList more = {})
    {
        // The three mailbox headers come first and any extra headers follow them.
        HeaderList h{{"X-Zep-Mailbox", id.mailbox},
                     {"X-Zep-Mailbox-Password", id.password},
                     {"X-Zep-Registration", id.registration}};
        h.insert(h.end(), more.begin(), more.end());
        return h;
    }

    Answer sendFile(const Identity &id, long long sequence, const std::vector<std::string> &tracks)
    {
        return call(Operation::SendFile, identity(id), pldFile(sequence, tracks, id.mailbox));
    }

    Answer exchange(const std::string &kind, const std::string &body)
    {
        return call(Operation::Exchange, {{"X-Zep-Kind", kind}}, body);
    }

    Answer admin(const std::string &command, DataCentre::Params params = {}, const std::string &body = {})
    {
        return dc->admin(command, params, body);
    }

    // The list body is a run of 27-byte lines: a 23-character message id, a 2-character type, then
    // CRLF, each checked for its CRLF.
    std::vector<std::string> mailLines(const Identity &id)
    {
        const Answer a = call(Operation::MailList, identity(id));
        EXPECT_EQ(a.status, 200) << a.body;
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < a.body.size(); at += 27) {
            EXPECT_EQ(a.body.substr(at + 25, 2), "\r\n");
            lines.push_back(a.body.substr(at, 25));
        }
        return lines;
    }

    // Also used with MailAcknowledge, which takes the same headers.
    Answer receive(const Identity &id, const std::string &messageId, Operation op = Operation::MailReceive)
    {
        return call(op, identity(id, {{"X-Zep-Message-Id", messageId}}));
    }

    // The store directory outlives reopen, which is what lets state survive a restart.
    test::TempDir store;
    long long now = 1750000000;
    std::unique_ptr<DataCentre> dc;
};

// ---- accounts and identity ----

TEST_F(DataCentreTest, CommissioningChecksItsHeaderAndGivesNewNumbers)
{
    struct Case {
        const char *what;
        std::string request;
    };
    // One extra byte makes the declared length one short of the body.
    std::string longer = commissionRequest("A111") + "x";
    std::string badType = commissionRequest("A111");
    // Index 4 is the type letter S of the header.
    badType[4] = 'X';
    const Case bad[] = {{"length one short", longer}, {"not S", badType}, {"shorter than the header", "0000S"}};
    for (const Case &c : bad) {
        const Answer a = call(Operation::Commission, {}, c.request);
        EXPECT_EQ(a.errorCode(), 4020) << c.what;
        EXPECT_FALSE(a.body.empty()) << c.what;
    }

    const Answer first = call(Operation::Commission, {}, commissionRequest("A111"));
    ASSERT_EQ(first.status, 200);
    // The first commission gets book numbers 1000 and 1001; later ones continue the count, 1002
    // and 1003 here.
    EXPECT_EQ(first.body.substr(0, 24), "BOOK1=1000\r\nBOOK2=1001\r\n");
    const Answer second = call(Operation::Commission, {}, commissionRequest("B222"));
    EXPECT_EQ(second.body.substr(0, 24), "BOOK1=1002\r\nBOOK2=1003\r\n");
    const std::string mailbox = second.header("X-Zep-Assigned-Mailbox");
    EXPECT_FALSE(mailbox.empty());
    EXPECT_LE(mailbox.size(), 24u);
    EXPECT_NE(mailbox, first.header("X-Zep-Assigned-Mailbox"));
    for (const char *name : {"X-Zep-Assigned-Password", "X-Zep-Assigned-Registration", "X-Zep-Access-User",
                             "X-Zep-Access-Password"})
        EXPECT_FALSE(second.header(name).empty()) << name;
}

TEST_F(DataCentreTest, AccountsOfTheFileAndOfCommissioningAreChecked)
{
    const Identity id = commission(); // before accounts.txt: anything goes
    // From here on the file's accounts are checked; the line starting with # is a comment.
    test::writeFile(store.file("accounts.txt"), "# network accounts\nuser1:secret\n");
    struct Case {
        const char *what;
        Operation op;
        std::string authorization; // empty: none
        int code;
    };
    // Connect and Commission pass without an account, mail and exchange give 4011 without one, and
    // bad or non-Basic credentials give 4010 with a text. The access account from commissioning is
    // also accepted.
    const Case cases[] = {
        {"no account, connect", Operation::Connect, "", 0},
        {"no account, commission", Operation::Commission, "", 0},
        {"no account, mail", Operation::MailList, "", 4011},
        {"no account, exchange", Operation::Exchange, "", 4011},
        {"file account", Operation::Connect, basic("user1", "secret"), 0},
        {"wrong password", Operation::Connect, basic("user1", "wrong"), 4010},
        {"unknown account", Operation::Connect, basic("nobody", "secret"), 4010},
        {"not Basic", Operation::Connect, "Bearer xyz", 4010},
        {"access account", Operation::Connect, basic(id.accessUser, id.accessPassword), 0},
        {"access account, wrong password", Operation::Connect, basic(id.accessUser, "x"), 4010},
    };
    for (const Case &c : cases) {
        HeaderList headers = identity(id);
        if (!c.authorization.empty())
            headers.emplace_back("Authorization", c.authorization);
        // Commission calls need a valid request body to succeed; the others go without a body.
        const std::string body = c.op == Operation::Commission ? commissionRequest("C333") : "";
        const Answer a = call(c.op, headers, body);
        EXPECT_EQ(a.errorCode(), c.code) << c.what << ": " << a.body;
        if (c.code == 4010) {
            EXPECT_FALSE(a.body.empty()) << c.what;
        }
    }
}

TEST_F(DataCentreTest, TheMailboxIdentityIsCheckedAndGivesTheAccessAccount)
{
    const Identity id = commission();
    struct Case {
        const char *what;
        Identity identity;
        int code;
    };
    // Leaving out the registration is accepted, a wrong password or unknown mailbox gives 4030,
    // and a different registration gives 5001.
    const Case cases[] = {
        {"right", id, 0},
        {"no registration sent", {id.mailbox, id.password, "", "", ""}, 0},
        {"wrong password", {id.mailbox, "nope", id.registration, "", ""}, 4030},
        {"unknown mailbox", {"MB99999999", id.password, id.registration, "", ""}, 4030},
        {"other registration", {id.mailbox, id.password, "R1", "", ""}, 5001},
    };
    for (const Case &c : cases) {
        const Answer a = call(Operation::AccessAccount, identity(c.identity));
        EXPECT_EQ(a.errorCode(), c.code) << c.what << ": " << a.body;
        if (c.code == 0) {
            EXPECT_EQ(a.header("X-Zep-Access-User"), id.accessUser);
            EXPECT_EQ(a.header("X-Zep-Access-Password"), id.accessPassword);
        }
    }
}

// ---- PLD files ----

TEST_F(DataCentreTest, AFileIsTakenOncePerMailboxAndItsFramingChecked)
{
    const Identity id = commission();
    const Identity other = commission("B222");
    EXPECT_EQ(sendFile(id, 7, {"1ZA"}).status, 200);
    // Sequence 7 from the same mailbox is refused with 3005 and the sequence in 15 digits in the
    // text; another mailbox may send its own 7.
    const Answer again = sendFile(id, 7, {"1ZA"});
    EXPECT_EQ(again.errorCode(), 3005);
    EXPECT_NE(again.body.find("000000000000007"), std::string::npos) << again.body;
    EXPECT_EQ(sendFile(other, 7, {"1ZB"}).status, 200);

    std::string broken = pldFile(8, {"1ZC"}, id.mailbox);
    // Overwriting the last six bytes breaks the framing, and the error names the offset where they
    // start.
    broken.replace(broken.size() - 6, 6, "000009");
    const Answer framing = call(Operation::SendFile, identity(id), broken);
    EXPECT_EQ(framing.errorCode(), 3010);
    EXPECT_NE(framing.body.find("offset " + std::to_string(broken.size() - 6)), std::string::npos) << framing.body;

    // An X-Zep-Sequence header equal to the file's sequence is accepted; 11 against a file of 10
    // is refused with 3010.
    EXPECT_EQ(call(Operation::SendFile, identity(id, {{"X-Zep-Sequence", "9"}}), pldFile(9, {"1ZD"})).status, 200);
    EXPECT_EQ(call(Operation::SendFile, identity(id, {{"X-Zep-Sequence", "11"}}), pldFile(10, {"1ZE"})).errorCode(),
              3010);
}

// ---- tracking ----

struct Field {
    std::size_t offset;
    std::size_t width;
    std::string expected;
};

// Compares each slice of the record with its expected text padded to the slice's width.
void expectFields(const std::string &record, std::initializer_list<Field> fields, const char *what)
{
    for (const Field &f : fields)
        EXPECT_EQ(record.substr(f.offset, f.width), pad(f.expected, f.width)) << what << " at " << f.offset;
}

TEST_F(DataCentreTest, TrackingAnswersAKnownPackageInTheFixedLayout)
{
    const Identity id = commission();
    // The package is recorded at the moment of the file's arrival, and the query comes two hours
    // later.
    const long long received = now;
    ASSERT_EQ(sendFile(id, 1, {"1Z999AA10123456784"}).status, 200);
    now += 7200;

    // The number is asked in lower case and still found.
    const Answer a = exchange("18", trackingRequest("1z999aa10123456784"));
    ASSERT_EQ(a.status, 200);
    const std::string &text = a.body;
    // A 32-byte header: 0001, status 0000, the echoed 10-digit value, the count of records, and
    // zeros in the length field.
    expectFields(text, {{0, 4, "0001"}, {4, 4, "0000"}, {8, 10, "0000000042"}, {18, 6, "000001"}, {24, 8, "00000000"}},
                 "header");
    // One 338-byte record follows, then one 215-byte block per scan.
    ASSERT_EQ(text.size(), 32u + 338 + 2 * 215);
    const std::string record = text.substr(32, 338);
    // At 325 is the count of extra blocks and at 326 the count of scans; the status at 85 is blank
    // while undelivered.
    expectFields(record,
                 {{0, 40, "1Z999AA10123456784"}, {85, 4, ""},        {89, 35, "Acme Receiving"}, {124, 35, "1 Main St"},
                  {194, 30, "Ottawa"},           {224, 5, "ON"},      {229, 9, "K1A0B1"},         {238, 3, "CA"},
                  {241, 8, ""},                  {249, 6, ""},        {255, 35, ""},              {325, 1, "0"},
                  {326, 4, "0002"},              {330, 8, date(received)}},
                 "record");
    // Scans come newest first: the in-transit scan half an hour after receipt, then the pickup at
    // receipt.
    const long long transit = received + 1800;
    expectFields(text.substr(370, 215),
                 {{0, 4, ""}, {4, 4, "IT"}, {8, 35, "In transit"}, {163, 30, "Toronto"}, {193, 5, "ON"},
                  {198, 3, "CA"}, {201, 8, date(transit)}, {209, 6, time(transit)}},
                 "in-transit scan");
    expectFields(text.substr(585, 215),
                 {{0, 4, ""}, {4, 4, "PU"}, {8, 35, "Picked up"}, {201, 8, date(received)}, {209, 6, time(received)}},
                 "pickup scan");

    // Two extra blocks put two 30-byte blocks between the record and the scans, so the first
    // scan's code moves 60 bytes on.
    ASSERT_EQ(admin("extra-blocks", {{"count", "2"}}).status, 200);
    const std::string withBlocks = exchange("18", trackingRequest("1Z999AA10123456784")).body;
    ASSERT_EQ(withBlocks.size(), 32u + 338 + 2 * 30 + 2 * 215);
    EXPECT_EQ(withBlocks.substr(32 + 325, 1), "2");
    EXPECT_EQ(withBlocks.substr(32 + 338 + 60 + 4, 4), "IT  ");
}

TEST_F(DataCentreTest, AnUnknownNumberAnswersAnErrorWithoutRecords)
{
    const Answer a = exchange("18", trackingRequest("1ZNOPE"));
    ASSERT_EQ(a.status, 200);
    // Status 2002 and no records; the length field gives the size of the error text that follows
    // the header.
    EXPECT_EQ(a.body.substr(4, 4), "2002");
    EXPECT_EQ(a.body.substr(18, 6), "000000");
    const int length = number(a.body.substr(24, 8));
    EXPECT_EQ(a.body.size(), 32u + length);
    EXPECT_EQ(a.body.substr(32), "Tracking number not found: 1ZNOPE");

    // One byte short gives 4061 and an unknown exchange kind gives 4060.
    EXPECT_EQ(exchange("18", trackingRequest("X").substr(1)).errorCode(), 4061);
    EXPECT_EQ(exchange("19", trackingRequest("X")).errorCode(), 4060);
}

TEST_F(DataCentreTest, APackageIsDeliveredByTheAdminCommand)
{
    const Identity id = commission();
    ASSERT_EQ(sendFile(id, 1, {"1ZA"}).status, 200);
    now += 600;
    // An unknown number answers 404.
    EXPECT_EQ(admin("deliver", {{"track", "1ZNOPE"}}).status, 404);
    ASSERT_EQ(admin("deliver", {{"track", "1ZA"}}).status, 200);
    const long long delivered = now;
    now += 3600;

    const std::string text = exchange("18", trackingRequest("1ZA")).body;
    // Delivery adds a third scan, which comes first.
    ASSERT_EQ(text.size(), 32u + 338 + 3 * 215);
    const std::string record = text.substr(32, 338);
    // The record shows D at 85, the delivery day and time, a signer at 255 and a location at 290.
    expectFields(record,
                 {{85, 4, "D"}, {241, 8, date(delivered)}, {249, 6, time(delivered)}, {255, 35, "Pat Doe"},
                  {326, 4, "0003"}},
                 "record");
    EXPECT_NE(record.substr(290, 35), std::string(35, ' ')); // LOCATION
    expectFields(text.substr(370, 215),
                 {{0, 4, "D"}, {4, 4, "DL"}, {8, 35, "Delivered"}, {163, 30, "Ottawa"}, {201, 8, date(delivered)},
                  {209, 6, time(delivered)}},
                 "delivery scan");
    // The in-transit scan comes no later than the delivery.
    EXPECT_EQ(text.substr(370 + 215 + 209, 6), time(delivered));
}

TEST_F(DataCentreTest, DeliverAfterDeliversOnceTheTimeHasCome)
{
    // With deliverAfter 3600 a package counts as delivered 3600 seconds after receipt, without an
    // admin command.
    reopen(3600);
    const Identity id = commission();
    const long long received = now;
    ASSERT_EQ(sendFile(id, 1, {"1ZA"}).status, 200);
    now += 3599;
    // One second early the status is still blank.
    EXPECT_EQ(exchange("18", trackingRequest("1ZA")).body.substr(32 + 85, 4), "    ");
    now += 1;
    const std::string text = exchange("18", trackingRequest("1ZA")).body;
    EXPECT_EQ(text.substr(32 + 85, 4), "D   ");
    // The delivery time is receipt plus 3600, whatever the time of the query.
    EXPECT_EQ(text.substr(32 + 249, 6), time(received + 3600));
}

// ---- pickups ----

TEST_F(DataCentreTest, APickupIsCancelledOnceThenAnsweredAsAlreadyCancelled)
{
    struct Case {
        const char *what;
        std::string message;
        const char *code;
    };
    // The room line at 317 holds 3, the order number and optionally unit and floor. Cancelling an
    // order a second time answers 0018, and a malformed message answers 0027.
    const Case cases[] = {
        {"first cancellation", pickupMessage("3*ORD1*1*2"), "0000"},
        {"second cancellation", pickupMessage("3*ORD1*1*2"), "0018"},
        {"without unit and floor", pickupMessage("3*ORD2"), "0000"},
        {"wrong length", pickupMessage("3*ORD3*1*2").substr(0, 538), "0027"},
        {"not a room line", pickupMessage("4*ORD3*1*2"), "0027"},
        {"no order number", pickupMessage("3**1*2"), "0027"},
    };
    for (const Case &c : cases) {
        const Answer a = exchange("26", c.message);
        ASSERT_EQ(a.status, 200) << c.what;
        EXPECT_EQ(a.body.substr(4, 4), c.code) << c.what;
        // Pickup answers have a 28-byte header with the text's length in 8 digits at 20.
        const int length = number(a.body.substr(20, 8));
        EXPECT_GT(length, 0) << c.what;
        EXPECT_EQ(a.body.size(), 28u + length) << c.what;
    }
}

// ---- messages and the mailbox ----

TEST_F(DataCentreTest, AddShipperIsAnsweredThroughTheMailbox)
{
    const Identity id = commission();
    // The refused account's AddShipper is answered with ERROR rather than book numbers.
    ASSERT_EQ(admin("refuse-shipper", {{"account", "C333"}}).status, 200);
    struct Case {
        std::string account;
        long long sequence;
        std::string name;
        std::string body;
    };
    const Case cases[] = {
        {"B222", 17, "AddShipper", "\r\nBOOK1=1002\r\nBOOK2=1003\r\n"},
        {"C333", 18, "ERROR", "\r\nERRORTEXT="},
    };
    for (const Case &c : cases) {
        const std::string body =
            "{shipper=" + c.account + "}\r\naddress1=1 Bay St\r\nshipperNumber=" + c.account + "\r\n";
        ASSERT_EQ(call(Operation::SendMessage, identity(id), messageFile("AddShipper", c.sequence, id.mailbox, body))
                      .status,
                  200);
    }
    // Each AddShipper message leaves one mailbox entry of type 52, in the order sent.
    const std::vector<std::string> lines = mailLines(id);
    ASSERT_EQ(lines.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(lines[i].substr(23), "52");
        const std::string message = receive(id, lines[i].substr(0, 23)).body;
        ASSERT_GE(message.size(), 74u) << c.account;
        // The answer reuses the 74-byte message header with the answer's name, the current day,
        // the sequence sent and the body length, and ends in CRLF.
        expectFields(message,
                     {{0, 4, "0000"},
                      {4, 15, c.name},
                      {19, 8, date(now)},
                      {27, 15, digits(c.sequence, 15)},
                      {42, 24, id.mailbox},
                      {66, 8, digits(static_cast<long long>(message.size() - 74), 8)}},
                     c.account.c_str());
        EXPECT_EQ(message.substr(74, c.body.size()), c.body);
        EXPECT_EQ(message.substr(message.size() - 2), "\r\n");
    }
    // The ERROR answer carries some text after ERRORTEXT=.
    EXPECT_GT(receive(id, lines[1].substr(0, 23)).body.size(), std::string("ERRORTEXT=\r\n").size() + 74);

    // Acknowledging removes the message: a second acknowledgement or a receive then gives 4050 and
    // the list shrinks to one.
    EXPECT_EQ(receive(id, lines[0].substr(0, 23), Operation::MailAcknowledge).status, 200);
    EXPECT_EQ(receive(id, lines[0].substr(0, 23), Operation::MailAcknowledge).errorCode(), 4050);
    EXPECT_EQ(receive(id, lines[0].substr(0, 23)).errorCode(), 4050);
    EXPECT_EQ(mailLines(id).size(), 1u);
}

TEST_F(DataCentreTest, MessagesAreCheckedAndConfigMessagesKept)
{
    const Identity id = commission();
    const std::string config = "{installation}\r\nrateVersion=2/94\r\n";
    EXPECT_EQ(call(Operation::SendMessage, identity(id), messageFile("Set", 1, id.mailbox, config)).status, 200);
    // The admin state counts the kept config message.
    const auto state = QJsonDocument::fromJson(QByteArray::fromStdString(admin("state").body)).object();
    EXPECT_EQ(state["configMessages"].toInt(), 1);

    std::string wrongLength = messageFile("Set", 2, id.mailbox, config);
    wrongLength += "x";
    // Each is refused with 4040: an extra byte, a cut header, an unknown name, and AddShipper with
    // no shipper section or with two.
    const std::string cases[] = {
        wrongLength,
        messageFile("Set", 2, id.mailbox, config).substr(0, 60),
        messageFile("Unknown", 2, id.mailbox, config),
        messageFile("AddShipper", 2, id.mailbox, "address1=x\r\n"),
        messageFile("AddShipper", 2, id.mailbox, "{shipper=B1}\r\n{shipper=B2}\r\n"),
    };
    for (const std::string &message : cases)
        EXPECT_EQ(call(Operation::SendMessage, identity(id), message).errorCode(), 4040) << message;
    // None of the refused messages put anything in the mailbox.
    EXPECT_TRUE(mailLines(id).empty());
}

TEST_F(DataCentreTest, TheAdminQueuesMessagesForAMailbox)
{
    const Identity id = commission();
    // An unknown mailbox answers 404 and a type that is not two digits answers 400.
    EXPECT_EQ(admin("queue", {{"mailbox", "MB99999999"}, {"type", "57"}}, "x").status, 404);
    EXPECT_EQ(admin("queue", {{"mailbox", id.mailbox}, {"type", "5/"}}, "x").status, 400);
    const std::string settings = "[ODTRIGGER]\r\nDate=20250101\r\n";
    ASSERT_EQ(admin("queue", {{"mailbox", id.mailbox}, {"type", "57"}}, settings).status, 200);
    const auto lines = mailLines(id);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(23), "57");
    // The queued body comes back unchanged, under type 57.
    EXPECT_EQ(receive(id, lines[0].substr(0, 23)).body, settings);
}

// ---- switches and faults ----

TEST_F(DataCentreTest, AnswersGoAsFileWhenSwitchedOn)
{
    EXPECT_EQ(exchange("18", trackingRequest("1ZA")).header("X-Zep-Answer-As"), "");
    // The switch marks tracking and pickup answers with X-Zep-Answer-As: file until switched off.
    ASSERT_EQ(admin("answer-as-file", {{"on", "1"}}).status, 200);
    EXPECT_EQ(exchange("18", trackingRequest("1ZA")).header("X-Zep-Answer-As"), "file");
    EXPECT_EQ(exchange("26", pickupMessage("3*O1")).header("X-Zep-Answer-As"), "file");
    ASSERT_EQ(admin("answer-as-file", {{"on", "0"}}).status, 200);
    EXPECT_EQ(exchange("18", trackingRequest("1ZA")).header("X-Zep-Answer-As"), "");
}

TEST_F(DataCentreTest, InjectedFaultsApplyToTheNextCallsOfTheirOperation)
{
    // Faults queue per operation: connect fails twice with its code and text, and the exchange
    // faults are used in the order given.
    ASSERT_EQ(admin("fail", {{"op", "connect"}, {"code", "4999"}, {"count", "2"}, {"text", "Closed"}}).status, 200);
    ASSERT_EQ(admin("fail", {{"op", "exchange"}, {"code", "timeout"}, {"delay", "90"}}).status, 200);
    ASSERT_EQ(admin("fail", {{"op", "exchange"}, {"code", "drop"}}).status, 200);
    // An unknown operation and a code of 0 are refused with 400.
    EXPECT_EQ(admin("fail", {{"op", "nothing"}, {"code", "1"}}).status, 400);
    EXPECT_EQ(admin("fail", {{"op", "connect"}, {"code", "0"}}).status, 400);

    for (int i = 0; i < 2; ++i) {
        const Answer a = call(Operation::Connect, {});
        EXPECT_EQ(a.errorCode(), 4999);
        EXPECT_EQ(a.body, "Closed");
    }
    // After its count of two is used up, connect succeeds again.
    EXPECT_EQ(call(Operation::Connect, {}).status, 200);
    const Answer timeout = exchange("18", trackingRequest("1ZA"));
    EXPECT_EQ(timeout.kind, Answer::Kind::Timeout);
    EXPECT_EQ(timeout.delaySeconds, 90);
    EXPECT_EQ(exchange("18", trackingRequest("1ZA")).kind, Answer::Kind::Drop);
    // With both exchange faults used, the call answers normally even for an unknown number.
    EXPECT_EQ(exchange("18", trackingRequest("1ZA")).kind, Answer::Kind::Reply);
}

TEST(FaultOption, ParsesOperationCodeAndCount)
{
    struct Case {
        const char *text;
        bool ok;
        Operation op;
        Fault::Kind kind;
        int code;
        int count;
    };
    // Text is operation=kind with an optional :count that defaults to 1; timeout and drop leave
    // the code 0. A count of 0, text that is no code, an unknown operation or a missing = are
    // refused.
    const Case cases[] = {
        {"exchange=4999:2", true, Operation::Exchange, Fault::Kind::Code, 4999, 2},
        {"mail-list=timeout", true, Operation::MailList, Fault::Kind::Timeout, 0, 1},
        {"send-file=drop:3", true, Operation::SendFile, Fault::Kind::Drop, 0, 3},
        {"nothing=4999", false, {}, {}, 0, 0},
        {"exchange=abc", false, {}, {}, 0, 0},
        {"exchange=4999:0", false, {}, {}, 0, 0},
        {"exchange", false, {}, {}, 0, 0},
    };
    for (const Case &c : cases) {
        Operation op{};
        Fault fault;
        std::string error;
        // op and fault are filled by the call, and error on failure.
        ASSERT_EQ(parseFaultOption(c.text, op, fault, error), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(op, c.op) << c.text;
        EXPECT_EQ(fault.kind, c.kind) << c.text;
        EXPECT_EQ(fault.code, c.code) << c.text;
        EXPECT_EQ(fault.count, c.count) << c.text;
    }
}

// ---- restart ----

TEST_F(DataCentreTest, TheStateSurvivesARestart)
{
    const Identity id = commission();
    ASSERT_EQ(sendFile(id, 5, {"1ZA"}).status, 200);
    ASSERT_EQ(admin("deliver", {{"track", "1ZA"}}).status, 200);
    ASSERT_EQ(exchange("26", pickupMessage("3*ORD9")).body.substr(4, 4), "0000");
    ASSERT_EQ(call(Operation::SendMessage, identity(id),
                   messageFile("AddShipper", 3, id.mailbox, "{shipper=B222}\r\n"))
                  .status,
              200);
    ASSERT_EQ(admin("answer-as-file", {{"on", "1"}}).status, 200);
    const std::vector<std::string> mail = mailLines(id);
    // The accounts file is written before the restart, so Connect after it needs credentials.
    test::writeFile(store.file("accounts.txt"), "user1:secret\n");

    reopen();
    // The access account from before the restart is still accepted.
    EXPECT_EQ(call(Operation::Connect, {{"Authorization", basic(id.accessUser, id.accessPassword)}}).status, 200);
    EXPECT_EQ(call(Operation::AccessAccount,
                   identity(id, {{"Authorization", basic(id.accessUser, id.accessPassword)}}))
                  .header("X-Zep-Access-User"),
              id.accessUser);
    // Removing the file lets the mail calls below run without Basic credentials.
    std::remove(store.file("accounts.txt").c_str());
    EXPECT_EQ(mailLines(id), mail);
    // The mailbox list, the taken sequence, the delivery, the answer-as-file switch and the
    // cancelled order all come back from the store.
    EXPECT_EQ(sendFile(id, 5, {"1ZA"}).errorCode(), 3005);
    const Answer tracking = exchange("18", trackingRequest("1ZA"));
    EXPECT_EQ(tracking.body.substr(32 + 85, 4), "D   ");
    EXPECT_EQ(tracking.header("X-Zep-Answer-As"), "file");
    EXPECT_EQ(exchange("26", pickupMessage("3*ORD9")).body.substr(4, 4), "0018");
    const Answer next = call(Operation::Commission, {}, commissionRequest("D444"));
    // Book numbers continue from the count before the restart, and the new mailbox is not a reused
    // one.
    EXPECT_EQ(next.body.substr(0, 24), "BOOK1=1004\r\nBOOK2=1005\r\n");
    EXPECT_NE(next.header("X-Zep-Assigned-Mailbox"), id.mailbox);
}

} // namespace
} // namespace zep
