// Commissioning, the config message, add-shipper requests and the mail handlers, over real
// tables and files with a stand-in link: request files byte for byte, the records they
// change, the answers they apply.
#include "data/FileUtil.h"
#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "link/Exchange.h"
#include "platform/IniFile.h"
#include "requests/Commission.h"
#include "requests/ConfigMessage.h"
#include "requests/MailHandlers.h"
#include "tests/support/LinkMocks.h"
#include "tests/support/Tables.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace zep {
namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::InSequence;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::SetArgReferee;
using ::testing::Throw;
using test::readFile;
using test::writeFile;

// Rows fill the fields in this order. The 10th value is MAIN, the 11th NACB, the 12th COMMD, the
// 13th BOOK1, the 14th BOOK2, the 15th PAGE, the 16th SEQNO and the 17th ERR_MESS, which is how
// the positional rows below are read.
const char *kShipperSchema =
    "SHIPPER_ID C(10); SH_ACCTNO C(14); SH_NAME C(35); SH_CONTACT C(35); SH_PHONE C(15); SH_ADDR1 C(35); "
    "SH_CITY C(30); SH_PROV C(5); SH_POSTAL C(10); MAIN L; NACB L; COMMD L; BOOK1 N(10); BOOK2 N(10); PAGE N(3); "
    "SEQNO N(5); ERR_MESS C(80); PLDUSER1 C(20); PLDPASS1 C(20); PLDMAILBOX C(24); PLDPWD C(20); PLDREGID C(20)";

class Requests : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points ZEP_REGISTRY at a file in the test's directory, so nothing outside it is written.
        setenv("ZEP_REGISTRY", dir.file("registry.ini").c_str(), 1);
        writeFile(dir.file("NORVANEX.INI"), ini);
        // The message counter starts at 41; the config message test expects 42 in its header, the
        // next value.
        test::createTable(dir.file("pldsetup.dbf"), "SEQNO N(5)", {{"41"}});
        session = OpenData();
        setProcessSession(session.get());
        openSettings();
        // Routes the code under test to the mocks; TearDown passes nulls before the mocks are
        // destroyed.
        UseLinkComponents(&linkSession, &account, &http2, &http3);
        // The installation's own mailbox. It appears in the add-shipper header and is given back
        // to the link after a refused commissioning.
        ON_CALL(http2, GetValue("MailboxID")).WillByDefault(Return("MBX0001"));
    }

    void TearDown() override
    {
        UseLinkComponents(nullptr, nullptr, nullptr, nullptr);
        // Settings are released while the process session still exists, and the session is
        // detached only afterwards.
        settings.reset();
        setProcessSession(nullptr);
        unsetenv("ZEP_REGISTRY");
    }

    void openSettings()
    {
        settings = std::make_unique<TSystemSettings>(dir.file("NORVANEX.INI"), false, *session);
        // Code under test reads settings through the instance; tests that rewrite NORVANEX.INI
        // call openSettings again so the new file takes effect.
        TSystemSettings::setInstance(settings.get());
    }

    void shippers(const test::Rows &rows, const char *schema = kShipperSchema)
    {
        test::createTable(dir.file("SHIPPER.DBF"), schema, rows);
    }

    // Field values of record `recno` of SHIPPER.
    std::string field(long recno, const char *name)
    {
        // Opens the table afresh for each read, so the value is what the code under test wrote to
        // disk.
        DataTable *t = mOpen(*session, dir.file("SHIPPER"), "");
        d4go(t, recno);
        const std::string value = fetch(t, name);
        d4close(t);
        return value;
    }

    // The link answers a commissioning with a response file holding `lines`.
    void answerCommission(const std::string &lines)
    {
        // Each commissioning gets a new file, answer1.rsp, answer2.rsp and so on. WillRepeatedly
        // accepts any number of calls, and the later check that answer1.rsp is gone shows the code
        // deletes the response it reads.
        EXPECT_CALL(http2, Commission(_, _)).WillRepeatedly(Invoke([this, lines](const std::string &, std::string &r) {
            r = dir.file("answer" + std::to_string(++answers) + ".rsp");
            writeFile(r, lines);
        }));
    }

    std::string ini = "[System Settings]\nLanguage=US\nOldBook1=7\nOldBook2=8\n";
    test::TempDir dir;
    std::unique_ptr<DataSession> session;
    std::unique_ptr<TSystemSettings> settings;
    NiceMock<test::MockSession> linkSession;
    NiceMock<test::MockAccount> account;
    NiceMock<test::MockHttp2> http2;
    NiceMock<test::MockHttp3> http3;
    int answers = 0;
};

// ---- commissioning ----

TEST_F(Requests, TheCommissioningRequestFollowsItsLayoutByteForByte)
{
    // A shipper number over 10 characters, a table without SH_COUNTRY.
    shippers({{"S1", "A1234567890XY", "Acme Ltd", "Pat Doe", "6135550100", "1 Main St", "Ottawa", "ON", "K1A0B1",
               "T"}});
    answerCommission("BOOK1=123\r\n");
    ASSERT_EQ(CommissionAll(), 0);

    const std::string request = readFile(dir.file("pc_comm.req"));
    // The workstation number is not fixed, so it is read from the request: atoi starts after the
    // 13 characters of "{workstation=" and must give 1 to 99.
    const size_t ws = request.find("{workstation=");
    ASSERT_NE(ws, std::string::npos);
    const int n = std::atoi(request.c_str() + ws + 13);
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 99);
    // siteCountry is CA although the table has no SH_COUNTRY. The full 13-character account
    // appears in the shipper section.
    const std::string body =
        "{installation}\r\ncommSoftwareVersion=U1.2\r\nrateVersion=2/94\r\nshippingSoftwareVersion=ZEP 9.1.0\r\n"
        "siteAddress1=1 Main St\r\nsiteAddress3=" + settings->SystemDescription() + "\r\nsiteCity=Ottawa\r\n"
        "siteContact=Pat Doe\r\nsiteCountry=CA\r\nsiteName=Acme Ltd\r\nsitePhone=6135550100\r\n"
        "sitePostalCode=K1A0B1\r\nsiteStateProv=ON\r\nsystemModel=ZEP CX32\r\nsystemVendor=ZEP\r\n"
        "\r\n{workstation=" + std::to_string(n) + "}\r\nCPU=i486\r\nCPUZEP=NO\r\ndiskSz=2147155\r\nfloppy=14400\r\n"
        "memorySz=65535\r\nOS=" + GetOSVersion() + "\r\n"
        "\r\n{shipper=A1234567890XY}\r\naddress1=1 Main St\r\naddress3=\r\ncity=Ottawa\r\ncontact=Pat Doe\r\n"
        "contactPhone=6135550100\r\ncountry=CA\r\npostalCode=K1A0B1\r\nshipperName=Acme Ltd\r\n"
        "shipperNumber=A1234567890XY\r\nstateProv=ON\r\n";
    char length[16];
    // The body length as eight zero-padded digits, e.g. 517 bytes gives "00000517".
    std::snprintf(length, sizeof length, "%08zu", body.size());
    // The header is "0000S", then only the first ten characters of the account (A123456789), then
    // the length, then the body.
    EXPECT_EQ(request, "0000S" "A123456789" + std::string(length) + body);
    // The temporary copy has the same bytes except for a length of eight zeros.
    EXPECT_EQ(readFile(dir.file("pc_comm.tmp")), "0000S" "A123456789" "00000000" + body);
}

TEST_F(Requests, CommissioningTheMainRecordStoresBooksAndTheAccessAccount)
{
    // Record 1 is not MAIN and record 2 is. Only record 2 is commissioned, and record 1's COMMD is
    // cleared from T.
    shippers({{"S2", "B222", "", "", "", "", "", "", "", "F", "F", "T", "9"},
              {"S1", "A111", "", "", "", "", "", "", "", "T", "F", "T", "5"}});
    {
        // The three SetValue calls must happen in this order.
        InSequence order;
        EXPECT_CALL(http2, SetValue("MailboxID", "PC_COMMISSION_REQ"));
        EXPECT_CALL(http2, SetValue("Password", "40917"));
        EXPECT_CALL(http2, SetValue("CommissionStatus", "4"));
    }
    // HELLO is ignored. Only the first two book lines count, so the trailing BOOK1=999 does not
    // replace 123.
    answerCommission("HELLO\r\nBOOK1=123\r\nBOOK2=456\r\nBOOK1=999\r\n");
    // Arguments 0 and 1 receive the access account's user and password, which are stored in
    // PLDUSER1 and PLDPASS1.
    EXPECT_CALL(http2, GetAccessAccount(_, _, _, _))
        .WillOnce(DoAll(SetArgReferee<0>("user9"), SetArgReferee<1>("secret9")));
    EXPECT_EQ(CommissionAll(), 0);
    EXPECT_EQ(field(2, "BOOK1"), "123");
    EXPECT_EQ(field(2, "BOOK2"), "456");
    // PAGE is reset to 0 along with the new books.
    EXPECT_EQ(field(2, "PAGE"), "0");
    EXPECT_EQ(field(2, "COMMD"), "T");
    EXPECT_EQ(field(2, "PLDUSER1"), "user9");
    EXPECT_EQ(field(2, "PLDPASS1"), "secret9");
    EXPECT_EQ(field(1, "COMMD"), "F"); // cleared, not commissioned
    EXPECT_FALSE(std::filesystem::exists(dir.file("answer1.rsp")));
}

TEST_F(Requests, AlternateHostCommissionsNacbRecordsUntilOneFails)
{
    // With Korvid=1 only NACB records are commissioned, one request each.
    writeFile(dir.file("NORVANEX.INI"), "[System Settings]\nKorvid=1\n");
    openSettings();
    shippers({{"N1", "N111", "", "", "", "", "", "", "", "F", "T", "T"},
              {"M", "M000", "", "", "", "", "", "", "", "T", "F", "T"},
              {"N2", "N222", "", "", "", "", "", "", "", "F", "T", "T"},
              {"N3", "N333", "", "", "", "", "", "", "", "F", "T", "T"}});
    int sends = 0;
    // The first send succeeds and the second (N2) throws; Times(2) proves N3 is never tried after
    // the failure.
    EXPECT_CALL(http2, Commission(_, _)).Times(2).WillRepeatedly(Invoke([&](const std::string &, std::string &r) {
        if (++sends == 2)
            throw LinkError("refused");
        r = dir.file("ok.rsp");
        writeFile(r, "BOOK1=11\r\n");
    }));
    // What the link reports after N1's success lands in N1's PLDMAILBOX and PLDREGID.
    ON_CALL(http2, GetValue("MailboxID")).WillByDefault(Return("MBX-N1"));
    ON_CALL(http2, GetValue("Password")).WillByDefault(Return("pw-N1"));
    ON_CALL(http2, GetValue("RegistrationID")).WillByDefault(Return("reg-N1"));
    // One failure gives 1; the first commissioning test shows 0 for a run without failures.
    EXPECT_EQ(CommissionAll(), 1);
    EXPECT_EQ(field(1, "COMMD"), "T");
    EXPECT_EQ(field(1, "PLDMAILBOX"), "MBX-N1");
    EXPECT_EQ(field(1, "PLDREGID"), "reg-N1");
    EXPECT_EQ(field(2, "COMMD"), "T"); // not an NACB record: untouched
    EXPECT_EQ(field(3, "COMMD"), "F");
    EXPECT_EQ(field(4, "COMMD"), "F"); // never sent
}

TEST_F(Requests, ARefusedCommissioningGivesTheLinkItsOwnIdentityBack)
{
    shippers({{"S1", "A111", "", "", "", "", "", "", "", "T", "F", "T", "5"}});
    ON_CALL(http2, GetValue("Password")).WillByDefault(Return("pw0001"));
    {
        InSequence order;
        EXPECT_CALL(http2, SetValue("MailboxID", "PC_COMMISSION_REQ"));
        EXPECT_CALL(http2, SetValue("Password", "40917"));
        EXPECT_CALL(http2, SetValue("CommissionStatus", "4"));
        // The link refuses after the three commissioning values are set, and the following calls
        // restore the installation's mailbox, password and an empty status.
        EXPECT_CALL(http2, Commission(_, _)).WillOnce(Throw(LinkError("refused")));
        // The rest of the run sends under the installation's own mailbox.
        EXPECT_CALL(http2, SetValue("MailboxID", "MBX0001"));
        EXPECT_CALL(http2, SetValue("Password", "pw0001"));
        EXPECT_CALL(http2, SetValue("CommissionStatus", ""));
    }
    EXPECT_EQ(CommissionAll(), 1);
    // A refused record keeps its old BOOK1.
    EXPECT_EQ(field(1, "BOOK1"), "5");
}

TEST_F(Requests, NothingToCommissionIsAFailureWithAText)
{
    EXPECT_CALL(http2, Commission(_, _)).Times(0);
    shippers({{"S2", "B222", "", "", "", "", "", "", "", "F"}});
    std::string message;
    // This overload returns the reason. A table with no MAIN record and an empty table both give
    // -1 without any send.
    EXPECT_EQ(CommissionAll(message), -1);
    EXPECT_EQ(message, "There is no shipper to commission");
    shippers({});
    EXPECT_EQ(CommissionAll(message), -1);
}

// Each case starts from BOOK1 and BOOK2 of 0 and COMMD F.
TEST_F(Requests, BookNumberLines)
{
    const struct {
        const char *response;
        const char *book1;
        const char *book2;
        const char *commd;
    } cases[] = {
        {"BOOK1=123\r\nBOOK2=456\r\n", "123", "456", "T"},
        {"book3=9\r\nBOOK1=5\r\nBOOK2=6\r\n", "5", "0", "T"}, // book3 uses up one of the two
        {"book1=77\n", "77", "0", "T"},
        {"BOOK1=12345678901234\r\n", "1234567890", "0", "T"},
        {"BOOK1=abc\r\nBOOK2=4\r\n", "0", "4", "F"},          // not a number: nothing stored
        {"BOOK1\r\n", "0", "0", "F"},
        {"NONE\r\n", "0", "0", "F"},
    };
    for (const auto &c : cases) {
        shippers({{"S1", "A1", "", "", "", "", "", "", "", "T", "F", "F", "0", "0"}});
        writeFile(dir.file("r.rsp"), c.response);
        DataTable *t = mOpen(*session, dir.file("SHIPPER"), "");
        // ReadBookNumbers writes the current record, so the table is positioned on record 1 first.
        d4top(t);
        ReadBookNumbers(t, dir.file("r.rsp"));
        d4close(t);
        EXPECT_EQ(field(1, "BOOK1"), c.book1) << c.response;
        EXPECT_EQ(field(1, "BOOK2"), c.book2) << c.response;
        // COMMD becomes T in each case where BOOK1 received a number. BOOK2=4 alone leaves it F.
        EXPECT_EQ(field(1, "COMMD"), c.commd) << c.response;
        // The response file is deleted whether or not anything was stored.
        EXPECT_FALSE(std::filesystem::exists(dir.file("r.rsp")));
    }
}

// ---- config message and add-shipper requests ----

TEST_F(Requests, TheConfigMessageHasItsHeaderAndSixLines)
{
    writeFile(dir.file("NORVANEX.INI"),
              "[Version Info]\nRate Version=2025.1\nURC Version=7\n[System Settings]\nOldBook1=1\nOldBook2=2\n");
    openSettings();
    // A 30-character mailbox; the header keeps its first 24 characters.
    ON_CALL(http2, GetValue("MailboxID")).WillByDefault(Return("MAILBOX-ID-OF-THIRTY-CHARS-XYZ"));
    // Major 2 and minor 7 give commSoftwareVersion=2.7.
    EXPECT_CALL(http2, GetVersion(_, _)).WillOnce(DoAll(SetArgReferee<0>(2), SetArgReferee<1>(7)));
    EXPECT_CALL(linkSession, Connect(_));
    EXPECT_CALL(http2, SendMessageFile(6, dir.file("config.msg"), "PC_CONFIG_MSG", "MAILBOX-ID-OF-THIRTY-CHARS-XYZ",
                                       1, 1, "ZEP_CONFIG"));
    EXPECT_TRUE(SendConfigMessage());
    const std::string body = "{installation}\r\nrateVersion=2025.1\r\nshippingSoftwareVersion=ZEP 9.1.0\r\n"
                             "commSoftwareVersion=2.7\r\nsiteAddress3=" + settings->SystemDescription() + "\r\nURC=7\r\n";
    char length[16];
    std::snprintf(length, sizeof length, "%08zu", body.size());
    // The header is "0000", the message type padded to 15, today's date, the 15-digit sequence 42
    // (counter 41 plus one), the 24-character mailbox field and the eight-digit length.
    EXPECT_EQ(readFile(dir.file("config.msg")),
              "0000" "Set            " + date4today() + "000000000000042" "MAILBOX-ID-OF-THIRTY-CHA" + length + body);
}

TEST_F(Requests, AConfigMessageThatCannotConnectIsNotSent)
{
    EXPECT_CALL(linkSession, Connect(_)).WillOnce(Throw(LinkError("down")));
    EXPECT_CALL(http2, SendMessageFile(_, _, _, _, _, _, _)).Times(0);
    EXPECT_FALSE(SendConfigMessage());
    // The file is written before connecting, so it remains after a failed connect.
    EXPECT_TRUE(std::filesystem::exists(dir.file("config.msg")));
}

TEST_F(Requests, AddShipperRequestsGoOutOneByOneAndStopAtAFailure)
{
    shippers({{"S1", "A111", "Main", "", "", "", "", "", "", "T", "F", "T", "100"},
              {"S2", "B222", "Second Co", "Lee", "5145550100", "2 Elm", "Laval", "QC", "H7A1A1", "F", "F", "F"},
              {"S3", "C333", "Nacb Co", "", "", "", "", "", "", "F", "T", "F"},
              {"S4", "D444", "Fourth Co", "", "", "", "", "", "", "F", "F", "F"},
              {"S5", "E555", "Fifth Co", "", "", "", "", "", "", "F", "F", "F"}});
    // The counter is at 99999: the requests are numbered 1, 2, 3.
    DataTable *t = mOpen(*session, dir.file("pldsetup"), "");
    d4top(t);
    // At 99999 the counter wraps, so the next requests are numbered 1, 2 and 3.
    ireplace(t, "SEQNO", 99999);
    d4close(t);
    EXPECT_CALL(linkSession, Connect(_));
    // Every request goes out through the same addship.req. The third send throws and ends the run
    // with false.
    EXPECT_CALL(http2, SendMessageFile(6, dir.file("addship.req"), "PC_CONFIG_MSG", "MBX0001", 1, 1, "ZEP_CONFIG"))
        .WillOnce(Return())
        .WillOnce(Return())
        .WillOnce(Throw(LinkError("refused")));
    EXPECT_FALSE(SendAddShipperRequests());

    EXPECT_EQ(field(2, "SEQNO"), "1");
    EXPECT_EQ(field(2, "COMMD"), "T");
    // A sent request marks its shipper commissioned and waiting for book numbers.
    EXPECT_EQ(field(2, "ERR_MESS"), "Waiting for book numbers");
    EXPECT_EQ(field(3, "SEQNO"), ""); // NACB: skipped
    EXPECT_EQ(field(4, "SEQNO"), "2");
    EXPECT_EQ(field(5, "SEQNO"), "3"); // the failed one keeps its number and nothing else
    EXPECT_EQ(field(5, "COMMD"), "F");
    EXPECT_EQ(field(5, "ERR_MESS"), "");

    // addship.req is left holding the last request, E555's with sequence 3. Country is CA, as in
    // commissioning.
    const std::string body = "{shipper=E555}\r\naddress1=\r\ncity=\r\ncontact=\r\ncontactPhone=\r\ncountry=CA\r\n"
                             "postalCode=\r\nshipperName=Fifth Co\r\nshipperNumber=E555\r\nstateProv=\r\n";
    char length[16];
    std::snprintf(length, sizeof length, "%08zu", body.size());
    // A short mailbox is padded with spaces to the 24-character field (7 plus 17).
    const std::string header = "0000" "AddShipper     " + date4today() + "000000000000003" "MBX0001" +
                               std::string(17, ' ');
    EXPECT_EQ(readFile(dir.file("addship.req")), header + length + body);
    // The temporary copy differs only by its eight-zero length.
    EXPECT_EQ(readFile(dir.file("tempadd.req")), header + "00000000" + body);
}

TEST_F(Requests, NoNewShipperSendsNothing)
{
    shippers({{"S1", "A111", "", "", "", "", "", "", "", "T", "F", "T"},
              {"S3", "C333", "", "", "", "", "", "", "", "F", "T", "F"}});
    EXPECT_CALL(http2, SendMessageFile(_, _, _, _, _, _, _)).Times(0);
    EXPECT_TRUE(SendAddShipperRequests());
}

// ---- mail handlers ----

TEST_F(Requests, ResponseMessagesFindTheirShipperBySequence)
{
    // The main record never sent an add-shipper request: its sequence is 0.
    shippers({{"S1", "A111", "", "", "", "", "", "", "", "T", "F", "T", "100", "", "", "0"},
              {"S2", "B222", "", "", "", "", "", "", "", "F", "F", "T", "0", "0", "0", "42", "Waiting for book numbers"}});
    DataTable *t = mOpen(*session, dir.file("SHIPPER"), "");

    writeFile(dir.file("m1.000"), "0000AddShipper     20250101000000000000042" + std::string(32, ' ')
                                      + "\r\nBOOK1=500\r\nBOOK2=600\r\n");
    EXPECT_TRUE(ApplyResponseMessage(t, dir.file("m1.000")));
    // An applied book answer is deleted.
    EXPECT_FALSE(std::filesystem::exists(dir.file("m1.000")));

    const std::string refusal = "0000error          20250101000000000000042" + std::string(32, ' ')
                                + "\r\nERRORTEXT=Account B222 is not known to the data centre\r\n";
    writeFile(dir.file("m2.000"), refusal);
    EXPECT_TRUE(ApplyResponseMessage(t, dir.file("m2.000")));
    // A refusal fills ERR_MESS with everything after "ERRORTEXT", '=' included, as the check at
    // the end shows.
    EXPECT_TRUE(std::filesystem::exists(dir.file("m2.000"))); // an error answer stays on disk

    writeFile(dir.file("m3.000"), "0000AddShipper     20250101000000000000999" + std::string(32, ' ') + "\r\nBOOK1=1\r\n");
    EXPECT_TRUE(ApplyResponseMessage(t, dir.file("m3.000"))); // answers no shipper: ignored
    // A message answering no shipper returns true but is kept.
    EXPECT_TRUE(std::filesystem::exists(dir.file("m3.000")));
    // Without a sequence number (blanks, zeros) it answers none of our requests either.
    for (const char *sequence : {"               ", "000000000000000"}) {
        writeFile(dir.file("m4.000"), std::string("0000AddShipper     20250101") + sequence + std::string(32, ' ')
                                          + "\r\nBOOK1=1\r\nBOOK2=2\r\n");
        EXPECT_TRUE(ApplyResponseMessage(t, dir.file("m4.000"))) << sequence;
    }
    d4close(t);

    EXPECT_EQ(field(2, "BOOK1"), "500");
    EXPECT_EQ(field(2, "BOOK2"), "600");
    EXPECT_EQ(field(2, "ERR_MESS"), "=Account B222 is not known to the data centre");
    EXPECT_EQ(field(1, "BOOK1"), "100");
}

TEST_F(Requests, SettingsMessagesMergeAndUpdateProgramsAreStaged)
{
    writeFile(dir.file("NORVANEX.INI"), "; host\r\n[ODTRIGGER]\r\nOffset=3\r\n[Other]\r\nKeep=me\r\n");
    openSettings();
    // "[odtrigger]" merges into ODTRIGGER, matched without case. A line without '=' and a line
    // with an empty key are skipped, and the 300-character value is cut to 255.
    writeFile(dir.file("s.000"), "[odtrigger]\r\nDate=20250101\r\nno equals sign\r\n=novalue\r\n[New Section]\r\nLong="
                                      + std::string(300, 'x') + "\r\n");
    EXPECT_TRUE(ApplyUpdateMessage(dir.file("s.000")));
    IniFile ini(dir.file("NORVANEX.INI"));
    EXPECT_EQ(ini.readString("ODTRIGGER", "Date", ""), "20250101");
    // Keys the message does not name, and whole sections it does not name, keep their values.
    EXPECT_EQ(ini.readString("ODTRIGGER", "Offset", ""), "3");
    EXPECT_EQ(ini.readString("New Section", "Long", ""), std::string(255, 'x'));
    EXPECT_EQ(ini.readString("Other", "Keep", ""), "me");

    writeFile(dir.file("u.000"), "MZ program one");
    // A message that is not read as settings is staged as RECV/UPDATE.EXE.
    EXPECT_TRUE(ApplyUpdateMessage(dir.file("u.000")));
    EXPECT_EQ(readFile(dir.file("RECV/UPDATE.EXE")), "MZ program one");
    writeFile(dir.file("u2.000"), "MZ program two");
    EXPECT_TRUE(ApplyUpdateMessage(dir.file("u2.000")));
    // A second update does not replace the one waiting in UPDATE.EXE; it goes to UPDATE.TMP.
    EXPECT_EQ(readFile(dir.file("RECV/UPDATE.EXE")), "MZ program one"); // the waiting one is kept
    EXPECT_EQ(readFile(dir.file("RECV/UPDATE.TMP")), "MZ program two");
    writeFile(dir.file("short.000"), "MZ");
    EXPECT_TRUE(ApplyUpdateMessage(dir.file("short.000"))); // shorter than 11 bytes: an update program
}

TEST_F(Requests, SettingsMessagesWithNamesTheFileCannotHoldAreRefusedWhole)
{
    const std::string host = "; host\r\n[ODTRIGGER]\r\nOffset=3\r\n[System Directories]\r\nData=C:\\DATA\r\n";
    std::string many = "[ODTRIGGER]\r\n";
    // The loop runs kMaxSettings + 1 times, one setting more than a message may hold.
    for (size_t i = 0; i <= kMaxSettings; ++i)
        many += "K" + std::to_string(i) + "=1\r\n";
    const struct {
        const char *name;
        std::string message;
    } cases[] = {
        {"a path in a section", "[ODTRIGGER]\r\nDate=1\r\n[..\\..\\WINDOWS\\win]\r\nload=x.exe\r\n"},
        {"a path in a key", "[ODTRIGGER]\r\nDate=1\r\n../../etc/passwd=x\r\n"},
        {"a carriage return in a key", "[ODTRIGGER]\r\nDate=1\r\nOff\rset=9\r\n"},
        {"a carriage return in a section", "[ODTRIGGER]\r\nDate=1\r\n[Sys\rtem]\r\nk=v\r\n"},
        {"a control character in a key", "[ODTRIGGER]\r\nDate=1\r\nA\x01=9\r\n"},
        {"more settings than a message holds", many},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file("NORVANEX.INI"), host);
        writeFile(dir.file("s.000"), c.message);
        // Snapshot of the directory, to prove a refusal creates no file.
        const std::set<std::string> files = test::listDir(dir.path());
        std::string reason;
        EXPECT_EQ(MergeSettingsMessage(dir.file("s.000"), dir.file("NORVANEX.INI"), reason), SettingsMerge::Refused);
        EXPECT_NE(reason.find("The settings message was refused"), std::string::npos) << reason;
        // A refusal is all or nothing: the valid Date line before the bad one is not written
        // either.
        EXPECT_EQ(readFile(dir.file("NORVANEX.INI")), host); // nothing written, not even Date
        EXPECT_EQ(test::listDir(dir.path()), files); // and no other file
    }

    // "=" ends the key: the rest is the value. A refused message needs nothing more.
    writeFile(dir.file("NORVANEX.INI"), host);
    openSettings();
    writeFile(dir.file("s.000"), "[ODTRIGGER]\r\nA=B=C\r\n");
    EXPECT_TRUE(ApplyUpdateMessage(dir.file("s.000")));
    // Only the first '=' splits key from value.
    EXPECT_EQ(IniFile(dir.file("NORVANEX.INI")).readString("ODTRIGGER", "A", ""), "B=C");
    writeFile(dir.file("s.000"), cases[0].message);
    // A refused message still gives true from ApplyUpdateMessage.
    EXPECT_TRUE(ApplyUpdateMessage(dir.file("s.000")));
}

TEST_F(Requests, AllBooksAssignedLooksAtCommissionedShippersOnly)
{
    const struct {
        test::Rows rows;
        bool expected;
    } cases[] = {
        {{}, true},
        {{{"S1", "A", "", "", "", "", "", "", "", "T", "F", "T", "5"}, {"S2", "B", "", "", "", "", "", "", "", "F", "F", "T", "0"}}, false},
        {{{"S1", "A", "", "", "", "", "", "", "", "T", "F", "T", "5"}, {"S2", "B", "", "", "", "", "", "", "", "F", "F", "F", "0"}}, true},
    };
    for (const auto &c : cases) {
        shippers(c.rows);
        DataTable *t = mOpen(*session, dir.file("SHIPPER"), "");
        EXPECT_EQ(AllBooksAssigned(t), c.expected) << c.rows.size();
        d4close(t);
    }
    // A null table gives false, not true.
    EXPECT_FALSE(AllBooksAssigned(nullptr)); // a table that could not be opened
}

} // namespace
} // namespace zep
