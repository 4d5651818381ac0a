// The exchange procedures over stand-in link components: connection and its flag, error
// texts, message numbers, sending PLD files, and the mail loop.
#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "link/Exchange.h"
#include "tests/support/LinkMocks.h"
#include "tests/support/Tables.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace zep {
namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::Invoke;
using ::testing::InSequence;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::SetArgReferee;
using ::testing::Throw;
using test::MockAccount;
using test::MockHttp2;
using test::MockHttp3;
using test::MockSession;

// Row order matters: S2 is the first non-main record, S1 is the only main one, and S3's account is
// in lower case. Rows give no values for trailing columns.
const char *kShipperSchema = "SHIPPER_ID C(10); SH_ACCTNO C(12); MAIN L; PLDUSER1 C(20); PLDPASS1 C(20); "
                             "PLDMAILBOX C(24); PLDPWD C(20); PLDREGID C(20); COMMD L; BOOK1 N(10)";

class Exchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ZEP_REGISTRY is set before anything reads the registry file. Each test may rewrite that
        // file to change what the link reads.
        setenv("ZEP_REGISTRY", dir.file("registry.ini").c_str(), 1);
        test::writeFile(dir.file("registry.ini"), registry);
        test::writeFile(dir.file("NORVANEX.INI"), ini);
        test::createTable(dir.file("SHIPPER.DBF"), kShipperSchema,
                          {{"S2", "B222", "F", "", "", "MBX-B", "pwB", "REG-B"},
                           {"S1", "A111", "T", "user1", "pass1"},
                           {"S3", "c333", "F", "", "", "MBX-C", "pwC", "REG-C"}});
        // SEQNO starts at 41, so the first NextMessageSeqNo gives 42.
        test::createTable(dir.file("pldsetup.dbf"), "SEQNO N(5)", {{"41"}});
        // The data session is opened first because TSystemSettings is built over it and registered
        // as the process-wide instance.
        session = OpenData();
        setProcessSession(session.get());
        settings = std::make_unique<TSystemSettings>(dir.file("NORVANEX.INI"), false, *session);
        TSystemSettings::setInstance(settings.get());
        // The four mocks are installed as the link components. GetValue("MailboxID") defaults to
        // MBX-MAIN, which is the mailbox SendPLDFile passes to SendFile.
        UseLinkComponents(&linkSession, &account, &http2, &http3);
        ON_CALL(http2, GetValue("MailboxID")).WillByDefault(Return("MBX-MAIN"));
    }

    void TearDown() override
    {
        // TearDown undoes SetUp in reverse: components and handlers are cleared before the
        // settings and session go away, and the registry variable goes last.
        UseLinkComponents(nullptr, nullptr, nullptr, nullptr);
        SetRequestHandlers({});
        settings.reset();
        setProcessSession(nullptr);
        unsetenv("ZEP_REGISTRY");
    }

    // Error sources as the link would leave them.
    void errors(int first, const std::string &firstText, int detail, const std::string &detailText, int sessionCode,
                const std::string &sessionText)
    {
        // Each of the three error sources becomes a default for every later call. Calling errors
        // again replaces them, which is how a test gives each attempt its own error.
        ON_CALL(http2, GetErrorInfo(_, _)).WillByDefault(DoAll(SetArgReferee<0>(first), SetArgReferee<1>(firstText)));
        ON_CALL(http2, GetErrorDetail(_, _))
            .WillByDefault(DoAll(SetArgReferee<0>(detail), SetArgReferee<1>(detailText)));
        ON_CALL(linkSession, GetErrorInfo(_, _))
            .WillByDefault(DoAll(SetArgReferee<0>(sessionCode), SetArgReferee<1>(sessionText)));
    }

    void connect()
    {
        // Expects exactly one Connect on the session mock and requires the connection to succeed.
        EXPECT_CALL(linkSession, Connect(_));
        std::string message;
        ASSERT_TRUE(ConnectDataCentre(message));
    }

    // The default registry sets ISPEnabled to n, and the ini selects US texts.
    std::string registry = "[RIZ\\ISP]\nISPEnabled=n\n";
    std::string ini = "[System Settings]\nLanguage=US\n";
    test::TempDir dir;
    std::unique_ptr<DataSession> session;
    std::unique_ptr<TSystemSettings> settings;
    NiceMock<MockSession> linkSession;
    NiceMock<MockAccount> account;
    NiceMock<MockHttp2> http2;
    NiceMock<MockHttp3> http3;
};

TEST_F(Exchange, LastLinkErrorTakesTheFirstSourceThenTheDetailThenTheSession)
{
    // LastLinkError uses the first source unless its code is 0 or 50510; then it uses the detail
    // if that is nonzero, else the session. If all three are empty, it returns 0 and leaves the
    // message as it was. For example, 50510/0/7 gives code 7 with the session text.
    const struct {
        int first;
        int detail;
        int session;
        int code;
        const char *message;
    } cases[] = {
        {3010, 0, 0, 3010, "first"},     {50510, 1002, 0, 1002, "detail"}, {0, 0, 4010, 4010, "session"},
        {50510, 0, 0, 0, "unchanged"},   {50510, 0, 7, 7, "session"},      {0, 0, 0, 0, "unchanged"},
    };
    for (const auto &c : cases) {
        errors(c.first, "first", c.detail, "detail", c.session, "session");
        std::string message = "unchanged";
        EXPECT_EQ(LastLinkError(message), c.code) << c.first << "/" << c.detail << "/" << c.session;
        EXPECT_EQ(message, c.message) << c.first << "/" << c.detail << "/" << c.session;
    }
}

TEST_F(Exchange, ConnectionModeComesFromTheRegistryValues)
{
    // Only a lowercase y turns a flag on, and ISP comes before VEZADU. Both on gives 2, VEZADU
    // alone gives 3, and Y, yes or no entry at all gives mode 1.
    const std::pair<const char *, int> cases[] = {
        {"[RIZ\\ISP]\nISPEnabled=y\n[RIZ\\VEZADU]\nVEZADUEnabled=y\n", 2},
        {"[RIZ\\VEZADU]\nVEZADUEnabled=y\n", 3},
        {"[RIZ\\VEZADU]\nVEZADUEnabled=Y\n[RIZ\\ISP]\nISPEnabled=yes\n", 1},
        {"", 1},
    };
    for (const auto &[reg, mode] : cases) {
        test::writeFile(dir.file("registry.ini"), reg);
        UseLinkComponents(&linkSession, &account, &http2, &http3);
        int used = 0;
        // The mode is passed to Connect by reference; the lambda records the value it received.
        EXPECT_CALL(linkSession, Connect(_)).WillOnce(Invoke([&](int &m) { used = m; }));
        std::string message;
        EXPECT_TRUE(OpenLinkSession(message));
        EXPECT_EQ(used, mode) << reg;
    }
}

TEST_F(Exchange, ConnectsOnceWithTheMainRecordsAccount)
{
    // The account comes from the main record S1 with slot 1, and it is set once along with the
    // single Connect.
    EXPECT_CALL(account, SetAccount(1, "user1", "pass1")).Times(1);
    EXPECT_CALL(linkSession, Connect(_)).Times(1);
    std::string message;
    EXPECT_TRUE(ConnectDataCentre(message));
    EXPECT_TRUE(ConnectDataCentre(message)); // neither SetAccount nor Connect again
    EXPECT_TRUE(LinkConnected());
}

TEST_F(Exchange, AFailedConnectGivesTheLinkTextOrTheFixedOneAndMayBeTriedAgain)
{
    // Two failures and then a success show that a failed Connect leaves no state that blocks a
    // later attempt.
    EXPECT_CALL(linkSession, Connect(_)).WillOnce(Throw(LinkError("x"))).WillOnce(Throw(LinkError("y"))).WillOnce(Return());
    errors(0, "", 0, "", 4010, "Bad account");
    std::string message;
    EXPECT_FALSE(ConnectDataCentre(message));
    // When the session has an error, the message is its text followed by its code.
    EXPECT_EQ(message, "Bad account: 4010");
    EXPECT_FALSE(LinkConnected());
    errors(0, "", 0, "", 0, "");
    EXPECT_FALSE(ConnectDataCentre(message));
    // With no error text from any source, the fixed text with code 999 is used.
    EXPECT_EQ(message, "999: Failed to connect with ZEP Data Centre");
    EXPECT_TRUE(ConnectDataCentre(message));
}

TEST_F(Exchange, AlternateHostConnectsWithTheFirstNonMainRecord)
{
    test::writeFile(dir.file("NORVANEX.INI"), "[System Settings]\nKorvid=1\n");
    // Settings are rebuilt so that Korvid=1 takes effect. That selects the first non-main shipper
    // record, S2, in place of the main one.
    settings = std::make_unique<TSystemSettings>(dir.file("NORVANEX.INI"), false, *session);
    TSystemSettings::setInstance(settings.get());
    EXPECT_CALL(account, SetAccount(_, _, _)).Times(0); // its PLDUSER1 is empty
    connect();
}

TEST_F(Exchange, MessageNumbersWrapAfter99999)
{
    // The stored value is incremented and then returned, so 41 becomes 42.
    EXPECT_EQ(NextMessageSeqNo(), 42);
    DataTable *t = mOpen(*session, dir.file("PLDSETUP"), "");
    d4top(t);
    ireplace(t, "SEQNO", 99999);
    d4close(t);
    // A stored 99999 wraps to 1, and the 1 is written back to the table.
    EXPECT_EQ(NextMessageSeqNo(), 1);
    t = mOpen(*session, dir.file("PLDSETUP"), "");
    d4top(t);
    EXPECT_EQ(ifetch(t, "SEQNO"), 1);
    d4close(t);
}

TEST_F(Exchange, SendPLDFileWithoutAConnectionSendsNothing)
{
    EXPECT_CALL(http3, SendFile(_, _, _, _, _, _)).Times(0);
    std::string message;
    // Without a connection, the call returns -9 before any SendFile call.
    EXPECT_EQ(SendPLDFile(nullptr, "A111", dir.file("pld12.txt"), "12", "20250101", 0, 0, message), -9);
    EXPECT_EQ(message, "Not Connected to Data Centre");

    // Switching the ini to FR makes the same failure give its French text from the language table.
    test::writeFile(dir.file("NORVANEX.INI"), "[System Settings]\nLanguage=FR\n");
    settings = std::make_unique<TSystemSettings>(dir.file("NORVANEX.INI"), false, *session);
    TSystemSettings::setInstance(settings.get());
    SendPLDFile(nullptr, "A111", dir.file("pld12.txt"), "12", "20250101", 0, 0, message);
    EXPECT_EQ(message, "Non connect\xE9 au Centre de donn\xE9" "es");
}

TEST_F(Exchange, SendPLDFileMapsTheDataCentresCodes)
{
    connect();
    int commissioned = 0;
    SetRequestHandlers({[&] { return ++commissioned, 0; }, nullptr, nullptr, nullptr});
    // The sequence 12 is zero-padded to 15 digits, and the mailbox comes from the GetValue
    // default.
    EXPECT_CALL(http3, SendFile(dir.file("pld12.txt"), 1, "MBX-MAIN", "20250101", "000000000000012", 0))
        .WillOnce(Return())
        .WillOnce(Throw(LinkError("dup")))
        .WillOnce(Throw(LinkError("again")))
        .WillOnce(Throw(LinkError("framing")));
    std::string message;
    EXPECT_EQ(SendPLDFile(nullptr, "A111", dir.file("pld12.txt"), "12", "20250101", 0, 0, message), 0);
    errors(3005, "Already received", 0, "", 0, "");
    // Code 3005 from the data centre counts as success and returns 0.
    EXPECT_EQ(SendPLDFile(nullptr, "A111", dir.file("pld12.txt"), "12", "20250101", 0, 0, message), 0);
    errors(5002, "Commission again", 0, "", 0, "");
    // Code 5002 is returned with its text and runs the first request handler once.
    EXPECT_EQ(SendPLDFile(nullptr, "A111", dir.file("pld12.txt"), "12", "20250101", 0, 0, message), 5002);
    EXPECT_EQ(message, "Commission again");
    EXPECT_EQ(commissioned, 1);
    errors(3010, "Bad framing at 124", 0, "", 0, "");
    // Code 3010 is returned with its text, but it does not run the commissioning handler again.
    EXPECT_EQ(SendPLDFile(nullptr, "A111", dir.file("pld12.txt"), "12", "20250101", 0, 0, message), 3010);
    EXPECT_EQ(message, "Bad framing at 124");
    EXPECT_EQ(commissioned, 1);
}

TEST_F(Exchange, SendPLDFileFetchesTheAccessAccountOnceAndStoresIt)
{
    test::writeFile(dir.file("NORVANEX.INI"), "[System Settings]\nKorvid=1\n");
    settings = std::make_unique<TSystemSettings>(dir.file("NORVANEX.INI"), false, *session);
    TSystemSettings::setInstance(settings.get());
    connect();
    {
        // The mailbox, password and registration ID of record S3 must be set in this order before
        // the account is fetched.
        InSequence order;
        EXPECT_CALL(http2, SetValue("MailboxID", "MBX-C"));
        EXPECT_CALL(http2, SetValue("Password", "pwC"));
        EXPECT_CALL(http2, SetValue("RegistrationID", "REG-C"));
    }
    EXPECT_CALL(http2, GetAccessAccount(_, _, _, _))
        .WillOnce(DoAll(SetArgReferee<0>("acc-user"), SetArgReferee<1>("acc-pass")));
    std::string message;
    // The account C333 finds the row stored as c333, so the account match ignores case. The
    // fetched user and password are written to that third record.
    EXPECT_EQ(SendPLDFile(nullptr, "C333", dir.file("pld1.txt"), "1", "20250101", 0, 0, message), 0);

    DataTable *t = mOpen(*session, dir.file("SHIPPER"), "");
    d4go(t, 3);
    EXPECT_EQ(fetch(t, "PLDUSER1"), "acc-user");
    EXPECT_EQ(fetch(t, "PLDPASS1"), "acc-pass");
    d4close(t);
}

TEST_F(Exchange, MailIsAppliedBeforeItIsAcknowledged)
{
    connect();
    // Each line of the list file is a 23-character message ID followed by a two-digit type. The
    // listing's base name gets .000 added to find the file.
    test::writeFile(dir.file("mail1.000"), "M0000000000000000000001" "52\r\nM0000000000000000000002" "57\r\n");
    test::writeFile(dir.file("msg1.000"), "book numbers");
    test::writeFile(dir.file("msg2.000"), "[ODTRIGGER]");
    test::writeFile(dir.file("mail2.000"), "M0000000000000000000002" "57\r\n");
    // The first listing reports two messages and the second reports one. That second listing ends
    // the loop, because its only message has already failed once in this run.
    EXPECT_CALL(http2, ListMail(38, 2, 0, 1, _, _))
        .WillOnce(DoAll(SetArgReferee<4>(2), SetArgReferee<5>(dir.file("mail1"))))
        .WillOnce(DoAll(SetArgReferee<4>(1), SetArgReferee<5>(dir.file("mail2"))));
    EXPECT_CALL(http2, ReceiveMail(38, "M0000000000000000000001", 0, 1, 1, _, _))
        .WillOnce(DoAll(SetArgReferee<5>(1), SetArgReferee<6>(dir.file("msg1"))));
    EXPECT_CALL(http2, ReceiveMail(38, "M0000000000000000000002", 0, 1, 1, _, _))
        .Times(2)
        .WillRepeatedly(DoAll(SetArgReferee<5>(1), SetArgReferee<6>(dir.file("msg2"))));
    std::vector<std::string> applied;
    // Type 52 goes to the second handler, which takes the table and the file and succeeds. Type 57
    // goes to the third, which takes only the file and fails here. The fourth handler reports
    // whether all books are in.
    SetRequestHandlers({nullptr,
                        [&](DataTable *, const std::string &file) { return applied.push_back(file), true; },
                        [&](const std::string &file) { return applied.push_back(file), false; },
                        [](DataTable *) { return false; }});
    // Only the message that was applied is acknowledged; the failed one stays, is listed
    // again, fails again, and the loop ends since nothing more can be done in this run.
    EXPECT_CALL(http2, AcknowledgeMail(7, "M0000000000000000000001", 1, _)).WillOnce(SetArgReferee<3>(1));
    EXPECT_CALL(http2, AcknowledgeMail(7, "M0000000000000000000002", _, _)).Times(0);
    EXPECT_FALSE(FetchMail());
    EXPECT_EQ(applied,
              (std::vector<std::string>{dir.file("msg1.000"), dir.file("msg2.000"), dir.file("msg2.000")}));
    // The list file is removed once its messages have been handled.
    EXPECT_FALSE(std::filesystem::exists(dir.file("mail1.000")));
}

TEST_F(Exchange, FetchMailStopsWhenAllBooksAreInOrTheMailboxIsEmpty)
{
    connect();
    // An empty mailbox: whether the books are in is what the shipper table says.
    for (const bool allIn : {false, true}) {
        // With an empty mailbox, FetchMail returns whatever the books handler says.
        SetRequestHandlers({nullptr, nullptr, nullptr, [allIn](DataTable *) { return allIn; }});
        EXPECT_CALL(http2, ListMail(_, _, _, _, _, _)).WillOnce(SetArgReferee<4>(0));
        EXPECT_EQ(FetchMail(), allIn);
    }

    test::writeFile(dir.file("mail2.000"), "M0000000000000000000009" "99\r\n");
    EXPECT_CALL(http2, ListMail(_, _, _, _, _, _))
        .WillOnce(DoAll(SetArgReferee<4>(1), SetArgReferee<5>(dir.file("mail2"))));
    EXPECT_CALL(http2, ReceiveMail(_, "M0000000000000000000009", _, _, _, _, _))
        .WillOnce(DoAll(SetArgReferee<5>(1), SetArgReferee<6>(dir.file("other"))));
    EXPECT_CALL(http2, AcknowledgeMail(_, "M0000000000000000000009", _, _)).WillOnce(SetArgReferee<3>(1));
    SetRequestHandlers({nullptr, nullptr, nullptr, [](DataTable *) { return true; }});
    // A message type with no handler is still received and acknowledged, and the books handler
    // then decides the result.
    EXPECT_TRUE(FetchMail()); // another type is received and acknowledged; all books are in

    // A LinkError while listing makes FetchMail return false.
    EXPECT_CALL(http2, ListMail(_, _, _, _, _, _)).WillOnce(Throw(LinkError("down")));
    EXPECT_FALSE(FetchMail());

    // Without the shipper table nothing is listed, received or acknowledged.
    std::filesystem::rename(dir.file("SHIPPER.DBF"), dir.file("SHIPPER.OLD"));
    EXPECT_CALL(http2, ListMail(_, _, _, _, _, _)).Times(0);
    EXPECT_FALSE(FetchMail());
}

TEST(RemoveChar, DropsEveryOccurrence)
{
    EXPECT_EQ(RemoveChar("12*A", '*'), "12A");
    EXPECT_EQ(RemoveChar("**", '*'), "");
    EXPECT_EQ(RemoveChar("none", '*'), "none");
}

} // namespace
} // namespace zep
