// The real link component against the reference data centre on 127.0.0.1: connection modes,
// accounts, a server that is down, TLS, commissioning, PLD files and their answers, the
// mailbox loop, tracking and pickup exchanges, events, time-outs.
#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "link/Exchange.h"
#include "link/ZEPlinkHTTP.h"
#include "msgfile/TMsg.h"
#include "platform/Registry.h"
#include "tests/support/DataCentre.h"
#include "tests/support/Tables.h"
#include "tests/support/TempDir.h"

#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace zep {
namespace {

using test::DataCentre;
using test::readFile;
using test::writeFile;

// A text cut or padded with blanks to its width; also a whole segment padded to its length.
std::string field(const std::string &text, size_t width)
{
    // Takes at most width characters, then pads with blanks. For example, field("ON", 5) gives
    // "ON" followed by three blanks.
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}

// A PLD file of one shipment per tracking number: *BA, *CA 18, *PA, *SA.
std::string pldFile(const std::string &mailbox, int sequence, const std::vector<std::string> &tracks)
{
    char seq[16];
    std::snprintf(seq, sizeof seq, "%015d", sequence);
    // The header comes to 77 characters: 4 + 2 + 24 + 10 + 8 + 15 + 2 + 3 + 9.
    std::string file = "0200" "48" + field(mailbox, 24) + field("ZEP 9.1.0", 10) + "20250101" + seq + "00" "123"
                       + "000000001";
    char count[8];
    std::snprintf(count, sizeof count, "%06zu", tracks.size());
    // The *AA segment adds 47 more (3 + 10 + 2 + 15 + 1 + 7 + 3 + 6), so every file starts with
    // 124 bytes.
    file += "*AA" + field("A111", 10) + "CA" + field("", 15) + " " + field("MAN0001", 7) + "000" + count;
    for (const std::string &track : tracks) {
        // Each shipment is 135 + 282 + 169 + 9 = 595 bytes, ending in a count field of six digits.
        file += field("*BA" + field(track, 35) + "00001", 135);
        file += field("*CA18" + field("Pat Doe", 35) + field("Acme Receiving", 35) + field("1 Main St", 35)
                            + field("", 70) + field("Ottawa", 30) + field("ON", 5) + field("K1A0B1", 9) + "CA",
                        282);
        file += field("*PA" + field(track, 35), 169);
        file += "*SA000004";
    }
    return file;
}

class Link : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("ZEP_REGISTRY", dir.file("registry.ini").c_str(), 1);
        writeFile(dir.file("NORVANEX.INI"), "[System Settings]\nLanguage=US\n");
        test::createTable(dir.file("SHIPPER.DBF"),
                          "SHIPPER_ID C(10); SH_ACCTNO C(12); MAIN L; PLDUSER1 C(20); PLDPASS1 C(20); "
                          "PLDMAILBOX C(24); PLDPWD C(20); PLDREGID C(20)",
                          {{"S1", "A111", "T"}});
        test::createTable(dir.file("pldsetup.dbf"), "SEQNO N(5)", {{"0"}});
        session = OpenData();
        setProcessSession(session.get());
        settings = std::make_unique<TSystemSettings>(dir.file("NORVANEX.INI"), false, *session);
        TSystemSettings::setInstance(settings.get());
    }

    void TearDown() override
    {
        // The link session is closed before the components are released.
        CloseLinkSession();
        UseLinkComponents(nullptr, nullptr, nullptr, nullptr);
        SetRequestHandlers({});
        settings.reset();
        setProcessSession(nullptr);
        unsetenv("ZEP_REGISTRY");
    }

    // Points the link at `url` (and the mode addresses), then makes the components.
    void useDataCentre(const std::string &url, const std::string &more = "")
    {
        // Both timeouts are 5 and the spool directory sits in the temporary directory. The more
        // string is appended as is, so it can add URL2, registry sections or further keys.
        writeFile(dir.file("registry.ini"), "[ZEPlinkHTTP]\nURL=" + url + "\nTransferTimeout=5\nConnectTimeout=5\n"
                                                + "SpoolDir=" + dir.file("spool") + "\n" + more);
        // The components are rebuilt on each call, so every change to the registry is read by a
        // fresh link.
        CreateLinkComponents(nullptr);
        // Status events and transfer progress are recorded for the tests to inspect.
        AttachLinkHandlers(
            [this](std::int16_t code, std::string &text, bool &) { statuses.push_back({code, text}); },
            [this](std::string &text, std::int16_t code, std::int32_t bytes, std::int32_t total) {
                progress.push_back({code, text, bytes, total});
            });
    }

    bool connect(std::string &message) { return ConnectDataCentre(message); }

    // Commissions through the link: the mailbox identity the later calls use.
    void commission()
    {
        const std::string body = "{shipper=A111}\r\n";
        char length[16];
        std::snprintf(length, sizeof length, "%08zu", body.size());
        // The request is 0000S, the shipper padded to 10, the body length as 8 digits, and then
        // the body. Here the body is 16 bytes, so the length field is 00000016.
        writeFile(dir.file("pc_comm.req"), "0000S" + field("A111", 10) + length + body);
        std::string response;
        LinkComponent()->SetValue("MailboxID", "PC_COMMISSION_REQ");
        LinkComponent()->SetValue("Password", "40917");
        LinkComponent()->SetValue("CommissionStatus", "4");
        LinkComponent()->Commission(dir.file("pc_comm.req"), response);
        // Commission writes its answer to a file and passes that file's path back in response.
        commissionResponse = readFile(response);
    }

    struct Status {
        int code;
        std::string text;
    };
    struct Progress {
        int code;
        std::string text;
        int bytes;
        int total;
    };

    test::TempDir dir;
    test::TempDir store;
    std::unique_ptr<DataSession> session;
    std::unique_ptr<TSystemSettings> settings;
    std::vector<Status> statuses;
    std::vector<Progress> progress;
    std::string commissionResponse;
};

TEST_F(Link, ConnectsInTheModeTheRegistryChooses)
{
    DataCentre dc(store.path());
    ASSERT_TRUE(dc.running());
    // Mode 2 (ISP) has the only address that answers.
    useDataCentre("http://127.0.0.1:1", "URL2=" + dc.url() + "\n[RIZ\\ISP]\nISPEnabled=y\n");
    std::string message;
    EXPECT_TRUE(connect(message)) << message;
    // The first status code is 1 and the last is 2.
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_EQ(statuses[0].code, 1);
    EXPECT_EQ(statuses.back().code, 2);
}

TEST_F(Link, ABadAccountOrAServerThatIsDownIsReportedWithItsCode)
{
    // The data centre knows user1 only with the password right, so the password wrong that is
    // stored below fails with 4010 and a final status of 9.
    writeFile(store.file("accounts.txt"), "user1:right\n");
    DataCentre dc(store.path());
    useDataCentre(dc.url());
    DataTable *t = mOpen(*session, dir.file("SHIPPER"), "");
    d4top(t);
    replace(t, "PLDUSER1", "user1");
    replace(t, "PLDPASS1", "wrong");
    d4close(t);
    std::string message;
    EXPECT_FALSE(connect(message));
    EXPECT_NE(message.find(": 4010"), std::string::npos) << message;
    EXPECT_EQ(statuses.back().code, 9);

    dc.stop();
    // Listening on port 0 gets a free port from the system. Closing the server leaves that port
    // refusing connections, which gives 1001.
    QTcpServer closed; // a port that nothing listens on
    closed.listen(QHostAddress::LocalHost, 0);
    const int port = closed.serverPort();
    closed.close();
    useDataCentre("http://127.0.0.1:" + std::to_string(port));
    EXPECT_FALSE(connect(message));
    EXPECT_NE(message.find(": 1001"), std::string::npos) << message;

    // An empty URL gives 1008 without any network call.
    useDataCentre("");
    EXPECT_FALSE(connect(message));
    EXPECT_NE(message.find(": 1008"), std::string::npos) << message;
}

TEST_F(Link, CommissioningGivesBooksAMailboxAndAnAccessAccount)
{
    DataCentre dc(store.path());
    useDataCentre(dc.url());
    std::string message;
    ASSERT_TRUE(connect(message)) << message;
    ASSERT_NO_THROW(commission());
    EXPECT_NE(commissionResponse.find("BOOK1="), std::string::npos);
    EXPECT_NE(commissionResponse.find("BOOK2="), std::string::npos);
    const std::string mailbox = LinkMailboxId();
    EXPECT_FALSE(mailbox.empty());
    EXPECT_NE(mailbox, "PC_COMMISSION_REQ");
    // The mailbox ID must fit the 24-character mailbox field of a PLD header.
    EXPECT_LE(mailbox.size(), 24u);
    // Commissioning also stores the mailbox ID in the registry under the client key.
    EXPECT_EQ(ReadCarrierKey("MailboxID", "ZEPlinkHTTP\\Clients\\TALWIN"), mailbox);
    std::string user, password, third, fourth;
    LinkComponent()->GetAccessAccount(user, password, third, fourth);
    EXPECT_FALSE(user.empty());
    EXPECT_FALSE(password.empty());
}

TEST_F(Link, PldFilesAreAcceptedOnceAndItsFaultsReported)
{
    DataCentre dc(store.path());
    useDataCentre(dc.url());
    std::string message;
    ASSERT_TRUE(connect(message));
    commission();
    int commissioned = 0;
    SetRequestHandlers({[&] { return ++commissioned, 0; }, nullptr, nullptr, nullptr});

    // A file large enough for several progress events.
    std::vector<std::string> tracks;
    // 400 shipments make the file 400 × 595 + 124 = 238124 bytes, which is enough to produce
    // several progress events.
    for (int i = 0; i < 400; ++i) {
        char t[24];
        std::snprintf(t, sizeof t, "1Z999AA10%09d", i);
        tracks.push_back(t);
    }
    writeFile(dir.file("pld12.txt"), pldFile(LinkMailboxId(), 12, tracks));
    progress.clear();
    EXPECT_EQ(SendPLDFile(nullptr, "A111", dir.file("pld12.txt"), "12", "20250101", 0, 0, message), 0) << message;
    bool sawBytes = false;
    for (const Progress &p : progress)
        sawBytes = sawBytes || (p.code == 4 && p.bytes > 0 && p.total == static_cast<int>(tracks.size() * 595 + 124));
    EXPECT_TRUE(sawBytes);

    // The same sequence again: the data centre says it has it, which counts as success.
    EXPECT_EQ(SendPLDFile(nullptr, "A111", dir.file("pld12.txt"), "12", "20250101", 0, 0, message), 0);

    // A broken file names the problem.
    std::string broken = pldFile(LinkMailboxId(), 13, {"1Z999AA10000000001"});
    // Changes the final count from 000004 to 000009, so the file no longer matches its own
    // segments. The data centre answers this with 3010.
    broken.replace(broken.size() - 6, 6, "000009");
    writeFile(dir.file("pld13.txt"), broken);
    EXPECT_EQ(SendPLDFile(nullptr, "A111", dir.file("pld13.txt"), "13", "20250101", 0, 0, message), 3010);
    EXPECT_FALSE(message.empty());

    // 5001 asks for commissioning again.
    ASSERT_EQ(dc.admin("fail?op=send-file&code=5001"), 200);
    writeFile(dir.file("pld14.txt"), pldFile(LinkMailboxId(), 14, {"1Z999AA10000000002"}));
    EXPECT_EQ(SendPLDFile(nullptr, "A111", dir.file("pld14.txt"), "14", "20250101", 0, 0, message), 5001);
    EXPECT_EQ(commissioned, 1);

    // A file that cannot be read is named, and nothing reaches the data centre.
    const QByteArray before = dc.state();
    // pld15.txt is never written, so the send fails with 1006 and a message that names the file.
    // The data centre's state stays byte for byte the same.
    EXPECT_EQ(SendPLDFile(nullptr, "A111", dir.file("pld15.txt"), "15", "20250101", 0, 0, message), 1006);
    EXPECT_NE(message.find("pld15.txt"), std::string::npos) << message;
    EXPECT_EQ(dc.state(), before);
}

TEST_F(Link, TheMailboxLoopReceivesAppliesAndAcknowledges)
{
    DataCentre dc(store.path());
    useDataCentre(dc.url());
    std::string message;
    ASSERT_TRUE(connect(message));
    commission();
    // An add-shipper request is answered through the mailbox with a type 52 message.
    const long seq = NextMessageSeqNo();
    std::string body = "{shipper=B222}\r\nshipperNumber=B222\r\n";
    char header[80];
    // The header is 4 + 15 + 8 + 15 + 24 + 8 = 74 characters, which fits the 80-byte buffer. The
    // sequence number starts at offset 27.
    std::snprintf(header, sizeof header, "0000%-15s20250101%015ld%-24s%08zu", "AddShipper", seq,
                  LinkMailboxId().c_str(), body.size());
    writeFile(dir.file("addship.req"), header + body);
    LinkComponent()->SendMessageFile(6, dir.file("addship.req"), "PC_CONFIG_MSG", LinkMailboxId(), 1, 1,
                                     "ZEP_CONFIG");
    // A type 57 message is queued directly in the mailbox through the admin interface.
    ASSERT_EQ(dc.admin("queue?mailbox=" + LinkMailboxId() + "&type=57", "[ODTRIGGER]\r\nDate=20250101\r\n"), 200);

    std::vector<std::string> received;
    SetRequestHandlers({nullptr,
                        [&](DataTable *, const std::string &file) { return received.push_back(readFile(file)), true; },
                        [&](const std::string &file) { return received.push_back(readFile(file)), true; },
                        [](DataTable *) { return false; }});
    // Both messages are handled, but the books handler returns false, so the loop ends when the
    // mailbox is empty.
    EXPECT_FALSE(FetchMail()); // the handler says books are missing; the mailbox runs dry
    ASSERT_EQ(received.size(), 2u);
    char sequence[16];
    std::snprintf(sequence, sizeof sequence, "%015ld", seq);
    // The answer repeats the request's 15-digit sequence number at the same offset 27 used in the
    // request header.
    EXPECT_EQ(received[0].substr(27, 15), sequence); // the answer names the request it answers
    EXPECT_NE(received[0].find("BOOK1="), std::string::npos);
    EXPECT_EQ(received[1].substr(0, 11), "[ODTRIGGER]");

    int count = -1;
    std::string headerBase;
    // A fresh listing after the loop shows that both messages were acknowledged.
    LinkComponent()->ListMail(38, 2, 0, 1, count, headerBase);
    EXPECT_EQ(count, 0); // both were acknowledged
}

TEST_F(Link, TrackingAndPickupExchangesAnswerAsTextOrAsFile)
{
    DataCentre dc(store.path());
    useDataCentre(dc.url());
    std::string message;
    ASSERT_TRUE(connect(message));
    commission();
    writeFile(dir.file("pld1.txt"), pldFile(LinkMailboxId(), 1, {"1Z999AA10123456784"}));
    ASSERT_EQ(SendPLDFile(nullptr, "A111", dir.file("pld1.txt"), "1", "20250101", 0, 0, message), 0) << message;

    const auto trackRequest = [](const std::string &track) {
        // Builds a request of 4 + 10 + 1 + 40 + 32 = 87 characters, the same length used for the
        // time-out case below.
        return "0001" "0000000001" "T" + field(track, 40) + std::string(32, ' ');
    };
    std::string text, file;
    std::int16_t inFile = 1;
    LinkComponent()->Exchange(18, trackRequest("1Z999AA10123456784"), text, file, inFile);
    EXPECT_EQ(inFile, 0);
    // The status is at offset 4, the count at 18 and the tracking number at 32.
    EXPECT_EQ(text.substr(4, 4), "0000");
    EXPECT_EQ(text.substr(18, 6), "000001");
    EXPECT_EQ(text.substr(32, 18), "1Z999AA10123456784");

    inFile = 1;
    LinkComponent()->Exchange(18, trackRequest("1Z999AA10000000000"), text, file, inFile);
    // A tracking number that was never sent in a PLD gives a nonzero status.
    EXPECT_NE(text.substr(4, 4), "0000");

    // Once the data centre is told to answer as a file, inFile comes back as 1 and the text is
    // empty.
    ASSERT_EQ(dc.admin("answer-as-file?on=1"), 200);
    std::string pickup = std::string(539, ' ');
    pickup.replace(317, 13, "3*ORD1234*1*2");
    inFile = 1;
    LinkComponent()->Exchange(26, pickup, text, file, inFile);
    EXPECT_EQ(inFile, 1);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(readFile(file).substr(4, 4), "0000");
    // The same pickup a second time gives status 0018.
    LinkComponent()->Exchange(26, pickup, text, file, inFile);
    EXPECT_EQ(readFile(file).substr(4, 4), "0018");
    // The answer file is named by the link and lies inside its spool directory.
    EXPECT_EQ(file.rfind(dir.file("spool"), 0), 0u); // named by the link, in its spool
}

TEST_F(Link, FailuresOfOperationsGoThroughTheDetailAndTheFirstSource)
{
    DataCentre dc(store.path());
    // This adds a TransferTimeout of 1 after the default of 5.
    useDataCentre(dc.url(), "TransferTimeout=1\n");
    std::string message;
    ASSERT_TRUE(connect(message));
    commission();

    ASSERT_EQ(dc.admin("fail?op=exchange&code=timeout"), 200);
    std::string text, file;
    std::int16_t inFile = 1;
    // The exchange throws, and LastLinkError reports the time-out as 1002 from the detail source.
    EXPECT_THROW(LinkComponent()->Exchange(18, std::string(87, ' '), text, file, inFile), LinkError);
    EXPECT_EQ(LastLinkError(message), 1002);

    // The fault text is URL-encoded and comes back through the first source as Mailbox closed.
    ASSERT_EQ(dc.admin("fail?op=mail-list&code=4999&text=Mailbox%20closed"), 200);
    int count = 0;
    std::string base;
    EXPECT_THROW(LinkComponent()->ListMail(38, 2, 0, 1, count, base), LinkError);
    EXPECT_EQ(LastLinkError(message), 4999);
    EXPECT_EQ(message, "Mailbox closed");
}

TEST_F(Link, TlsNeedsATrustedCertificate)
{
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                              QString::fromStdString(dir.file("key.pem")), "-out",
                              QString::fromStdString(dir.file("cert.pem"))});
    // The test is skipped, not failed, when openssl is missing or does not finish within 60
    // seconds.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        GTEST_SKIP() << "openssl is not available to make a certificate";
    DataCentre dc(store.path(), {"--tls-cert", QString::fromStdString(dir.file("cert.pem")), "--tls-key",
                                 QString::fromStdString(dir.file("key.pem"))});
    ASSERT_EQ(dc.url().rfind("https://", 0), 0u) << dc.url();
    std::string message;
    useDataCentre(dc.url());
    // Without CAFile the certificate is not trusted, and the connection fails with 1003.
    EXPECT_FALSE(connect(message));
    EXPECT_NE(message.find(": 1003"), std::string::npos) << message;
    // Naming the certificate as CAFile lets the same server be trusted.
    useDataCentre(dc.url(), "CAFile=" + dir.file("cert.pem") + "\n");
    EXPECT_TRUE(connect(message)) << message;
}

} // namespace
} // namespace zep
