// The real zepxmit, started as a host starts it, against the reference data centre: what is
// on disk afterwards (status files, SHIPPER records, NORVANEX.INI, staged files) and what it
// said on standard error.
#include "platform/IniFile.h"
#include "tests/app/Installation.h"
#include "tests/app/Runs.h"
#include "tests/support/DataCentre.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace zep {
namespace {

namespace fs = std::filesystem;
using test::DataCentre;
using test::finish;
using test::Installation;
using test::Outcome;
using test::readFile;
using test::runProgram;
using test::shipperRow;
using test::start;

// The registry-file section in which the link keeps the mailbox id it was given when commissioned.
constexpr const char *kMailboxSection = "ZEPlinkHTTP\\Clients\\TALWIN";

bool exists(const Installation &inst, const char *name)
{
    return fs::exists(inst.file(name));
}

// A job's result goes to success.txt or error.txt. If neither exists, no result was written.
bool noStatusFile(const Installation &inst)
{
    return !exists(inst, "success.txt") && !exists(inst, "error.txt");
}

// Parses the data centre's state JSON and returns one named top-level array. A missing name or
// unparsable JSON yields an empty array.
QJsonArray dcList(DataCentre &dc, const char *name)
{
    return QJsonDocument::fromJson(dc.state()).object().value(name).toArray();
}

// The installation the data centre made for a mailbox (an empty object when none).
QJsonObject dcInstallation(DataCentre &dc, const std::string &mailbox)
{
    // A linear search in which the first installation whose mailbox matches wins.
    for (const QJsonValue &i : dcList(dc, "installations")) {
        if (i["mailbox"].toString().toStdString() == mailbox)
            return i.toObject();
    }
    // Returning an empty object lets callers index ["shipper"] and get an empty string rather than
    // fail.
    return {};
}

std::string registryMailbox(const Installation &inst)
{
    // Empty if no commissioning ever stored a mailbox.
    return IniFile(inst.registryFile()).readString(kMailboxSection, "MailboxID", "");
}

// Runs a job that must succeed with the status line `line`; the success file is then removed,
// so that the next job's outcome is its own.
void runAndExpectSuccess(const Installation &inst, const char *job, const std::string &line)
{
    const Outcome r = runProgram(inst, {job});
    ASSERT_TRUE(r.finished) << job << "\n" << r.err;
    // An exact comparison: the line plus CRLF and nothing else.
    ASSERT_EQ(readFile(inst.file("success.txt")), line + "\r\n") << job << "\n" << r.err;
    // Removing the file means a later job that writes nothing cannot be read as a success.
    fs::remove(inst.file("success.txt"));
}

// ---- commissioning ----

TEST(Zepxmit, CommissioningStoresBooksTheAccessAccountAndTheMailbox)
{
    test::TempDir store;
    DataCentre dc(store.path());
    ASSERT_TRUE(dc.running());
    // The lower-case switch must behave like the upper-case one; each gets its own installation.
    for (const char *job : {"/C", "/c"}) {
        SCOPED_TRACE(job);
        // The main record is the second row (A111, MAIN "T"), so record 2 is the one that receives
        // the books.
        Installation inst(dc.url(), {shipperRow("S2", "B222", "F"), shipperRow("S1", "A111", "T")});
        const Outcome r = runProgram(inst, {job});
        ASSERT_TRUE(r.finished) << r.err;
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(readFile(inst.file("success.txt")), "Success\r\n");
        EXPECT_FALSE(exists(inst, "error.txt"));
        EXPECT_NE(r.err.find("zepxmit: Commissioning Successful\n"), std::string::npos) << r.err;

        // atol gives 0 for an empty or non-numeric field, which then fails the positive check
        // below.
        const long book1 = std::atol(inst.shipperField(2, "BOOK1").c_str());
        const long book2 = std::atol(inst.shipperField(2, "BOOK2").c_str());
        EXPECT_GT(book1, 0);
        EXPECT_GT(book2, 0);
        EXPECT_NE(book1, book2);
        // shipperRow starts PAGE at 5, so "0" shows that commissioning reset it.
        EXPECT_EQ(inst.shipperField(2, "PAGE"), "0");
        EXPECT_EQ(inst.shipperField(2, "COMMD"), "T");

        // The mailbox the link keeps in the registry file is the installation the data centre
        // made, and NORVANEX.INI names it for the host.
        const std::string mailbox = registryMailbox(inst);
        ASSERT_FALSE(mailbox.empty());
        EXPECT_NE(mailbox, "PC_COMMISSION_REQ");
        EXPECT_EQ(IniFile(inst.file("NORVANEX.INI")).readString("ASYNC", "MailboxID", ""), mailbox);
        const QJsonObject installation = dcInstallation(dc, mailbox);
        EXPECT_EQ(installation["shipper"].toString().toStdString(), "A111");
        // Together with the non-empty check that follows, this rules out two empty strings
        // comparing equal.
        EXPECT_EQ(inst.shipperField(2, "PLDUSER1"), installation["accessUser"].toString().toStdString());
        EXPECT_FALSE(inst.shipperField(2, "PLDUSER1").empty());
        EXPECT_FALSE(inst.shipperField(2, "PLDPASS1").empty());
    }
}

// Each case seeds a two-line error.txt, so the check sees it replaced by exactly the run's one
// line.
TEST(Zepxmit, CommissioningFailuresReplaceTheErrorFileWithTextAndCode)
{
    test::TempDir store;
    DataCentre dc(store.path());
    ASSERT_TRUE(dc.running());
    const std::string down = test::closedPortUrl();
    const struct {
        const char *name;
        bool dataCentreDown;
        const char *fault; // admin request made before the run
        bool mainRecord;
        const char *line;  // the error file's line; empty: "<some text>: 1001"
    } cases[] = {
        {"data centre down", true, nullptr, true, ""},
        {"commissioning refused", false, "fail?op=commission&code=4321&text=Commissioning%20closed", true,
         "Commissioning closed: 4321"},
        {"no main record", false, nullptr, false, "There is no shipper to commission: -1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst(c.dataCentreDown ? down : dc.url(), {shipperRow("S1", "A111", c.mainRecord ? "T" : "F")});
        test::writeFile(inst.file("error.txt"), "An earlier failure: 1\r\nA second line\r\n");
        if (c.fault) {
            ASSERT_EQ(dc.admin(c.fault), 200);
        }
        // Counted before the run and compared after it, to show that the failure created no
        // installation.
        const qsizetype installations = dcList(dc, "installations").size();

        const Outcome r = runProgram(inst, {"/C"});
        ASSERT_TRUE(r.finished) << r.err;
        EXPECT_EQ(r.exitCode, 0);
        const std::string error = readFile(inst.file("error.txt"));
        // An empty `line` means the text varies, so only the ": 1001" ending and the single line
        // are checked.
        if (*c.line) {
            EXPECT_EQ(error, std::string(c.line) + "\r\n");
        } else {
            // ": 1001\r\n" is 8 characters. This guard keeps the substr below in range and
            // requires some text before the code.
            ASSERT_GT(error.size(), std::string(": 1001\r\n").size()) << error;
            EXPECT_EQ(error.substr(error.size() - 8), ": 1001\r\n") << error;
            // The first CRLF being the last two characters means the file holds one line.
            EXPECT_EQ(error.find("\r\n"), error.size() - 2) << error; // one line
        }
        // The same line, without its CRLF, must also appear on standard error after "zepxmit: ".
        EXPECT_NE(r.err.find("zepxmit: " + error.substr(0, error.size() - 2) + "\n"), std::string::npos) << r.err;
        EXPECT_FALSE(exists(inst, "success.txt"));
        EXPECT_EQ(dcList(dc, "installations").size(), installations); // nothing was commissioned
        // Record 1 is the only row, and its BOOK1 stays at shipperRow's 0.
        EXPECT_EQ(inst.shipperField(1, "BOOK1"), "0");
    }
}

TEST(Zepxmit, TheAlternateHostCommissionsEveryNacbRecordWithItsOwnMailbox)
{
    test::TempDir store;
    DataCentre dc(store.path());
    ASSERT_TRUE(dc.running());
    // With Korvid=1 in NORVANEX.INI, each row with NACB "T" (rows 1 and 3) must get its own
    // data-centre installation. The MAIN row gets no mailbox.
    Installation inst(dc.url(),
                      {shipperRow("N1", "N111", "F", "T"), shipperRow("M", "M000", "T"),
                       shipperRow("N2", "N222", "F", "T")},
                      "[System Settings]\r\nLanguage=US\r\nKorvid=1\r\n");
    const Outcome r = runProgram(inst, {"/C"});
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_EQ(readFile(inst.file("success.txt")), "Success\r\n") << r.err;
    const struct {
        long recno;
        const char *account;
    } nacb[] = {{1, "N111"}, {3, "N222"}};
    for (const auto &n : nacb) {
        SCOPED_TRACE(n.account);
        const std::string mailbox = inst.shipperField(n.recno, "PLDMAILBOX");
        EXPECT_EQ(dcInstallation(dc, mailbox)["shipper"].toString().toStdString(), n.account) << mailbox;
        EXPECT_FALSE(inst.shipperField(n.recno, "PLDPWD").empty());
        EXPECT_FALSE(inst.shipperField(n.recno, "PLDREGID").empty());
    }
    // The two NACB records must not share a mailbox.
    EXPECT_NE(inst.shipperField(1, "PLDMAILBOX"), inst.shipperField(3, "PLDMAILBOX"));
    EXPECT_EQ(inst.shipperField(2, "PLDMAILBOX"), ""); // the main record is not an NACB account
}

// ---- add-shipper requests and the mail check ----

TEST(Zepxmit, AddedShippersGetTheirBooksFromTheMailCheckOrItsRefusal)
{
    test::TempDir store;
    DataCentre dc(store.path());
    ASSERT_TRUE(dc.running());
    const struct {
        const char *name;
        const char *refused; // an account the data centre refuses, or none
    } cases[] = {{"all accepted", nullptr}, {"one refused", "C333"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refused) {
            // The data centre is shared by both cases, so the refusal is set before this case's
            // installation is made.
            ASSERT_EQ(dc.admin(std::string("refuse-shipper?account=") + c.refused), 200);
        }
        Installation inst(dc.url(), {shipperRow("S1", "A111", "T"), shipperRow("S2", "B222", "F"),
                                     shipperRow("S3", "C333", "F")});
        // ASSERT_NO_FATAL_FAILURE stops the test when an assertion inside the helper fails.
        ASSERT_NO_FATAL_FAILURE(runAndExpectSuccess(inst, "/C", "Success"));
        ASSERT_NO_FATAL_FAILURE(runAndExpectSuccess(inst, "/S", "Success"));
        // /S gives records 2 and 3 consecutive SEQNO values in record order, as the next check
        // shows.
        const long seq = std::atol(inst.shipperField(2, "SEQNO").c_str());
        EXPECT_GT(seq, 0);
        EXPECT_EQ(inst.shipperField(3, "SEQNO"), std::to_string(seq + 1));
        for (long recno : {2L, 3L}) {
            EXPECT_EQ(inst.shipperField(recno, "COMMD"), "T");
            EXPECT_EQ(inst.shipperField(recno, "ERR_MESS"), "Waiting for book numbers");
        }

        const Outcome r = runProgram(inst, {"/B"});
        ASSERT_TRUE(r.finished) << r.err;
        // The added accounts have the books the data centre gave them.
        int answered = 0;
        for (const QJsonValue &b : dcList(dc, "shippers")) {
            const QString account = b["account"].toString();
            // Skips entries from the other case's installation, refused accounts, and any account
            // other than the two added.
            if (b["mailbox"].toString().toStdString() != registryMailbox(inst) || b["refused"].toBool()
                || (account != "B222" && account != "C333"))
                continue;
            const long recno = account == "B222" ? 2 : 3;
            EXPECT_EQ(inst.shipperField(recno, "BOOK1"), std::to_string(b["book1"].toInteger()));
            EXPECT_EQ(inst.shipperField(recno, "BOOK2"), std::to_string(b["book2"].toInteger()));
            ++answered;
        }
        EXPECT_EQ(answered, c.refused ? 1 : 2);
        EXPECT_NE(inst.shipperField(2, "BOOK1"), "0");
        if (c.refused) {
            // With one refusal, no success.txt is written; "Got all books" appears only when every
            // added shipper got its books.
            EXPECT_FALSE(exists(inst, "success.txt"));
            EXPECT_EQ(inst.shipperField(3, "BOOK1"), "0");
            EXPECT_NE(inst.shipperField(3, "ERR_MESS").find("Shipper account C333 cannot be added"), std::string::npos)
                << inst.shipperField(3, "ERR_MESS");
        } else {
            EXPECT_EQ(readFile(inst.file("success.txt")), "Got all books\r\n") << r.err;
            EXPECT_NE(inst.shipperField(3, "BOOK1"), "0");
        }
    }
}

TEST(Zepxmit, TheMailCheckMergesSettingsAndStagesAnUpdateProgram)
{
    test::TempDir store;
    DataCentre dc(store.path());
    ASSERT_TRUE(dc.running());
    Installation inst(dc.url(), {shipperRow("S1", "A111", "T")},
                      "[System Settings]\r\nLanguage=US\r\n[ODTRIGGER]\r\nOffset=3\r\n");
    ASSERT_NO_FATAL_FAILURE(runAndExpectSuccess(inst, "/C", "Success"));
    const std::string mailbox = registryMailbox(inst);
    // The bytes include a NUL and high bytes. Dropping the literal's own terminating NUL via
    // sizeof − 1 makes the QByteArray hold exactly the listed bytes.
    const char bytes[] = "MZ\x90\x00\x03\x00\r\n\xff\x1a update";
    const QByteArray program(bytes, sizeof bytes - 1);
    // Two type-57 messages are queued in order: a settings text, then the program bytes.
    ASSERT_EQ(dc.admin("queue?mailbox=" + mailbox + "&type=57", "[ODTRIGGER]\r\nDate=20250101\r\n"), 200);
    ASSERT_EQ(dc.admin("queue?mailbox=" + mailbox + "&type=57", program), 200);

    const Outcome r = runProgram(inst, {"/B"});
    ASSERT_TRUE(r.finished) << r.err;
    const IniFile ini(inst.file("NORVANEX.INI"));
    EXPECT_EQ(ini.readString("ODTRIGGER", "Date", ""), "20250101");
    EXPECT_EQ(ini.readString("ODTRIGGER", "Offset", ""), "3");
    // A byte-for-byte comparison, so an embedded NUL or a CR/LF change would be caught.
    EXPECT_EQ(readFile(inst.file("RECV/UPDATE.EXE")), program.toStdString());
    EXPECT_EQ(dcInstallation(dc, mailbox)["mail"].toInteger(), 0); // both were acknowledged
}

// ---- the command line ----

TEST(Zepxmit, SwitchesWithoutAJobEndAtOnceWithoutAStatusFile)
{
    // Every installation points at a closed port, so any job that tried to connect would fail.
    const std::string url = test::closedPortUrl();
    for (const char *arg : {"/Q", "/"}) {
        SCOPED_TRACE(arg);
        Installation inst(url, {shipperRow("S1", "A111", "T")});
        const Outcome r = runProgram(inst, {arg});
        ASSERT_TRUE(r.finished) << r.err;
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(noStatusFile(inst));
    }
}

TEST(Zepxmit, AnArgumentThatIsNotASwitchLeavesTheWindowOpen)
{
    const std::string url = test::closedPortUrl();
    // Arguments without a leading "/" are not switches. Both are started together so that they
    // share one wait.
    const char *args[] = {"-U", "U"};
    std::vector<std::unique_ptr<Installation>> installs;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const char *arg : args) {
        installs.push_back(std::make_unique<Installation>(url, test::Rows{shipperRow("S1", "A111", "T")}));
        processes.push_back(start(*installs.back(), {arg}));
    }
    // Well past the first timer tick, which is when a switch runs and the program ends.
    QThread::msleep(1500);
    for (size_t i = 0; i < processes.size(); ++i) {
        SCOPED_TRACE(args[i]);
        // waitForFinished(0) returns false while the process still runs. Its standard error is
        // printed if it ended.
        EXPECT_FALSE(processes[i]->waitForFinished(0)) << processes[i]->readAllStandardError().toStdString();
        EXPECT_EQ(processes[i]->state(), QProcess::Running);
        processes[i]->kill();
        processes[i]->waitForFinished(5000);
        EXPECT_TRUE(noStatusFile(*installs[i]));
    }
}

TEST(Zepxmit, ASecondInstanceOfTheSameFileNameEndsSilently)
{
    Installation inst(test::closedPortUrl(), {shipperRow("S1", "A111", "T")});
    auto first = start(inst, {});
    ASSERT_TRUE(first->waitForStarted(10000));
    const std::string lock = inst.runtimeDir() + "/$RB&N_zepxmit";
    // Polls for the lock every 20 ms, up to 500 times (about 10 s).
    for (int i = 0; i < 500 && !fs::exists(lock); ++i)
        QThread::msleep(20);
    ASSERT_TRUE(fs::exists(lock)) << lock;

    test::TempDir bin;
    fs::create_directory(bin.file("other"));
    const struct {
        const char *copy; // where a copy of the program is run from; nullptr: the program itself
        bool blocked;
    } cases[] = {{nullptr, true}, {"other/zepxmit", true}, {"zepxmit2", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.copy ? c.copy : "zepxmit");
        std::string executable = ZEPXMIT;
        if (c.copy) {
            executable = bin.file(c.copy);
            fs::copy_file(ZEPXMIT, executable);
            // Setting owner_all replaces the copy's permissions, making it executable.
            fs::permissions(executable, fs::perms::owner_all);
        }
        // Removed so that the check below sees only this run's error file.
        fs::remove(inst.file("error.txt"));
        auto second = start(inst, {"/C"}, executable);
        const Outcome r = finish(*second, 10000);
        ASSERT_TRUE(r.finished) << r.err;
        EXPECT_EQ(r.exitCode, 0);
        if (c.blocked) {
            EXPECT_TRUE(noStatusFile(inst));
            // A blocked instance writes no status file and nothing prefixed "zepxmit:" to standard
            // error.
            EXPECT_EQ(r.err.find("zepxmit:"), std::string::npos) << r.err;
        } else {
            // An unblocked copy runs /C against the closed port and fails with code 1001.
            EXPECT_NE(readFile(inst.file("error.txt")).find(": 1001\r\n"), std::string::npos) << r.err;
        }
    }
    // The second instances must not have ended or disturbed the first one.
    EXPECT_EQ(first->state(), QProcess::Running); // never signalled
    first->kill();
    first->waitForFinished(5000);
}

// Unlike /C, which writes error.txt, /U and /P against a closed port report ": 1001" only on
// standard error and write no status file. Both are started first and then finished in turn.
TEST(Zepxmit, UploadAndPickupReportAConnectionFailure)
{
    const std::string url = test::closedPortUrl();
    const struct {
        const char *job;
        const char *said;
    } jobs[] = {{"/U", ": 1001"}, {"/P", ": 1001"}};
    std::vector<std::unique_ptr<Installation>> installs;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const auto &j : jobs) {
        installs.push_back(std::make_unique<Installation>(url, test::Rows{shipperRow("S1", "A111", "T")}));
        processes.push_back(start(*installs.back(), {j.job}));
    }
    for (size_t i = 0; i < processes.size(); ++i) {
        SCOPED_TRACE(jobs[i].job);
        const Outcome r = finish(*processes[i]);
        ASSERT_TRUE(r.finished) << r.err;
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_NE(r.err.find(jobs[i].said), std::string::npos) << r.err;
        EXPECT_TRUE(noStatusFile(*installs[i]));
    }
}

} // namespace
} // namespace zep
