// A hostile data centre: answers above every limit, names that try to become paths, settings
// messages that try to write outside their INI file. Each is refused with a clear error and
// changes nothing it should not. The link is driven in this process against a server that
// answers raw bytes; the settings messages go through the reference data centre's mailbox
// to the real zepxmit.
#include "link/LinkInterfaces.h"
#include "link/ZEPlinkHTTP.h"
#include "platform/IniFile.h"
#include "tests/app/HostileServer.h"
#include "tests/app/Installation.h"
#include "tests/app/Runs.h"
#include "tests/support/DataCentre.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>

namespace zep {
namespace {

namespace fs = std::filesystem;
using test::HostileServer;
using test::readFile;
using test::writeFile;

constexpr const char *kOk = "HTTP/1.1 200 OK\r\n";

// The files under `dir`, by their paths below it.
std::set<std::string> filesUnder(const std::string &dir)
{
    std::set<std::string> files;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(dir)) {
        if (e.is_regular_file())
            files.insert(fs::relative(e.path(), dir).string());
    }
    return files;
}

class HostileAnswers : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("ZEP_REGISTRY", registry().c_str(), 1);
        writeFile(registry(), "[ZEPlinkHTTP]\r\nURL=" + server.url() + "\r\nSpoolDir=" + dir.file("spool")
                                  + "\r\nConnectTimeout=5\r\nTransferTimeout=5\r\n"
                                    "[ZEPlinkHTTP\\Clients\\TALWIN]\r\nMailboxID=MB00000001\r\nPassword=pw\r\n");
        link.Initialise();
        int mode = 1;
        ASSERT_NO_THROW(link.Connect(mode));
    }

    void TearDown() override { unsetenv("ZEP_REGISTRY"); }

    std::string registry() const { return dir.file("registry.ini"); }

    // The code and text of the failure of `operation` as its caller sees them (0 when it
    // did not fail).
    int failureOf(const std::function<void()> &operation, std::string &text)
    {
        try {
            operation();
        } catch (const LinkError &) {
            int code = 0;
            link.http2().GetErrorInfo(code, text);
            if (code == 50510)
                link.GetErrorDetail(code, text);
            return code;
        }
        return 0;
    }

    int exchangeFailure(std::string &text)
    {
        return failureOf(
            [this] {
                std::string answer, file;
                std::int16_t inFile = 0;
                link.Exchange(18, "request", answer, file, inFile);
            },
            text);
    }

    test::TempDir dir;
    HostileServer server;
    TZEPlinkHTTP link;
};

TEST_F(HostileAnswers, AnswersAboveTheLimitAreRefusedAndNothingIsKept)
{
    const QByteArray tooLarge((16 << 20) + 1, 'x');
    const struct {
        const char *name;
        QByteArray answer;
        int code;
        size_t textLength; // of the failure's text, when it is the data centre's
    } cases[] = {
        {"a length of a terabyte", kOk + QByteArray("Content-Length: 1099511627776\r\n\r\n0000"), 1005, 0},
        {"a body above 16 MiB", HostileServer::raw(kOk, tooLarge), 1005, 0},
        {"a body above 16 MiB without a length", HostileServer::raw(kOk, tooLarge, false), 1005, 0},
        {"an error code beyond every number", HostileServer::raw("HTTP/1.1 500 Failed\r\nX-Zep-Error: 99999999999999999999\r\n", "x"),
         1005, 0},
        {"an error text of 4 MiB", HostileServer::raw("HTTP/1.1 500 Failed\r\nX-Zep-Error: 4999\r\n", QByteArray(4 << 20, 'e')),
         4999, 1000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.answer("/zep/exchange", c.answer);
        std::string text;
        EXPECT_EQ(exchangeFailure(text), c.code) << text;
        if (c.textLength) {
            EXPECT_EQ(text, std::string(c.textLength, 'e'));
        } else {
            EXPECT_FALSE(text.empty());
        }
        EXPECT_EQ(filesUnder(dir.path()), std::set<std::string>{"registry.ini"}); // nothing spooled
    }
}

TEST_F(HostileAnswers, NamesFromTheDataCentreNeverBecomePaths)
{
    const std::string registryBefore = readFile(registry());
    // An assigned identity that names a path, or breaks the lines of the registry file.
    for (const char *mailbox : {"..%2F..%2Fescape", "MB1%0D%0A%5BEvil%5D%0D%0AURL%3Dhttp%3A%2F%2Fevil", "..",
                                "MB%5C..%5Cescape"}) {
        SCOPED_TRACE(mailbox);
        server.answer("/zep/commission",
                      HostileServer::raw(kOk + QByteArray("X-Zep-Assigned-Mailbox: ") + mailbox
                                             + "\r\nX-Zep-Assigned-Password: pw2\r\n",
                                         "BOOK1=1000\r\n"));
        writeFile(dir.file("pc_comm.req"), "0000S");
        std::string text, response;
        EXPECT_EQ(failureOf([&] { link.Commission(dir.file("pc_comm.req"), response); }, text), 1005);
        EXPECT_NE(text.find("mailbox identity"), std::string::npos) << text;
        EXPECT_EQ(link.GetValue("MailboxID"), "MB00000001");
        EXPECT_EQ(readFile(registry()), registryBefore);
        fs::remove(dir.file("pc_comm.req"));
    }

    // Message ids (23 characters, then the type) that name paths or hold control characters.
    for (const char *id : {"../../../../../../../esc", "..\\..\\..\\..\\..\\..\\..\\esc", "00000000000\x1b[2J00000000"}) {
        SCOPED_TRACE(id);
        server.answer("/zep/mail/list", HostileServer::raw(kOk, QByteArray(id, 23) + "57\r\n"));
        std::string text, headerBase;
        int count = 0;
        EXPECT_EQ(failureOf([&] { link.ListMail(38, 2, 0, 1, count, headerBase); }, text), 1005);
        EXPECT_EQ(count, 0);
    }
    EXPECT_EQ(filesUnder(dir.path()), std::set<std::string>{"registry.ini"});

    // File names offered with an answer are not taken: the answer is kept under the link's own
    // name in its spool directory.
    server.answer("/zep/exchange",
                  HostileServer::raw(kOk + QByteArray("X-Zep-Answer-As: file\r\n"
                                                      "Content-Disposition: attachment; filename=\"../../escape.txt\"\r\n"
                                                      "X-Zep-File-Name: ../../escape.txt\r\n"),
                                     "0001"));
    std::string answer, file;
    std::int16_t inFile = 0;
    ASSERT_NO_THROW(link.Exchange(18, "request", answer, file, inFile));
    EXPECT_EQ(inFile, 1);
    EXPECT_EQ(fs::path(file).parent_path(), fs::path(dir.file("spool")));
    EXPECT_EQ(readFile(file), "0001");
    EXPECT_EQ(filesUnder(dir.path()).size(), 2u);
    EXPECT_FALSE(fs::exists(fs::path(dir.path()).parent_path() / "escape.txt"));
}

// ---- settings messages, through the real program ----

TEST(HostileSettings, MessagesThatReachOutsideTheIniFileAreRefusedAndDoNotBlockTheMailbox)
{
    const std::string host = "; written by the host\r\n[System Settings]\r\nLanguage=US\r\n"
                             "[Printer Setup]\r\nReportPrinter=Windows Default\r\n";
    test::TempDir store;
    test::DataCentre dc(store.path());
    ASSERT_TRUE(dc.running());
    test::Installation inst(dc.url(), {test::shipperRow("S1", "A111", "T"), test::shipperRow("S2", "B222", "F", "F", "T")},
                            host);
    const test::Outcome commissioned = test::runProgram(inst, {"/C"});
    ASSERT_EQ(readFile(inst.file("success.txt")), "Success\r\n") << commissioned.err;
    const std::string mailbox = IniFile(inst.registryFile()).readString("ZEPlinkHTTP\\Clients\\TALWIN", "MailboxID", "");

    const char *hostile[] = {
        "[ODTRIGGER]\r\nDate=1\r\n[..\\..\\WINDOWS\\win]\r\nload=x.exe\r\n",
        "[ODTRIGGER]\r\nDate=2\r\n[../../etc/zep]\r\nURL=http://evil\r\n",
        "[ODTRIGGER]\r\nDate=3\r\n../../registry.ini=x\r\n",
        "[ODTRIGGER]\r\nDate=4\r\nOff\rset=9\r\n",
        "[ODTRIGGER]\r\nDate=5\r\n[System Settings\r]\r\nLanguage=FR\r\n",
    };
    for (const char *message : hostile)
        ASSERT_EQ(dc.admin("queue?mailbox=" + mailbox + "&type=57", message), 200);
    // An answer that waits behind them: the book numbers of S2 (request 42).
    inst.setShipperField(2, "SEQNO", "42");
    ASSERT_EQ(dc.admin("queue?mailbox=" + mailbox + "&type=52",
                       QByteArray::fromStdString(test::addShipperAnswer(mailbox, 42, "BOOK1=7001\r\nBOOK2=7002\r\n"))),
              200);
    fs::remove(inst.file("success.txt"));
    const std::set<std::string> before = test::listDir(inst.home());
    const std::string iniBefore = readFile(inst.file("NORVANEX.INI"));

    const test::Outcome r = test::runProgram(inst, {"/B"});
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_EQ(readFile(inst.file("success.txt")), "Got all books\r\n") << r.err;
    EXPECT_EQ(inst.shipperField(2, "BOOK1"), "7001");
    size_t refusals = 0;
    for (size_t at = 0; (at = r.err.find("zepxmit: The settings message was refused", at)) != std::string::npos; ++at)
        ++refusals;
    EXPECT_EQ(refusals, std::size(hostile)) << r.err;

    // Nothing of them is in the INI file, which is as the run before left it; no other file
    // appeared.
    EXPECT_EQ(readFile(inst.file("NORVANEX.INI")), iniBefore);
    std::set<std::string> after = test::listDir(inst.home());
    after.erase("success.txt");
    EXPECT_EQ(after, before);
    for (const QJsonValue &i : QJsonDocument::fromJson(dc.state()).object().value("installations").toArray()) {
        if (i["mailbox"].toString().toStdString() == mailbox) {
            EXPECT_EQ(i["mail"].toInteger(), 0); // refused, acknowledged: the mailbox does not block
        }
    }
}

} // namespace
} // namespace zep
