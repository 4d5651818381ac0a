// Faults of the data centre while the real zepxmit uploads, injected through zep-datacentre:
// after each, every pldstat row is sent exactly when the data centre has its file,
// control.zep lists exactly the rows not sent, and the next run sends them.
#include "data/TableAccess.h"
#include "platform/IniFile.h"
#include "tests/app/Installation.h"
#include "tests/app/Runs.h"
#include "tests/support/DataCentre.h"
#include "tests/support/DayTables.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

namespace zep {
namespace {

namespace fs = std::filesystem;
using test::DataCentre;
using test::Installation;
using test::readFile;
using test::runProgram;

constexpr std::chrono::year_month_day kDay{std::chrono::year{2025}, std::chrono::March, std::chrono::day{14}};
const std::vector<std::string> kManifests = {"250314017", "250314018"};
constexpr const char *kMailboxSection = "ZEPlinkHTTP\\Clients\\TALWIN";

class UploadFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        dc = std::make_unique<DataCentre>(store.path());
        ASSERT_TRUE(dc->running());
        inst = std::make_unique<Installation>(dc->url(), test::Rows{test::shipperRow("S1", "A11111", "T")});
        const test::Outcome r = runProgram(*inst, {"/C"});
        ASSERT_EQ(readFile(inst->file("success.txt")), "Success\r\n") << r.err;
        test::createDay(inst->home(), test::domesticDay(kDay, kManifests, 3));
    }

    // pldstat with one unsent row per manifest: sequences `first` and `first` + 1.
    void pldstat(int first)
    {
        test::createTableFromFields(inst->file("PLDSTAT.DBF"), test::kPldstatSchema,
                                    {test::pldstatRow(std::to_string(first), kManifests[0], "20250314"),
                                     test::pldstatRow(std::to_string(first + 1), kManifests[1], "20250314")});
    }

    std::string status(long recno, const char *field) const
    {
        return test::fieldOf(inst->file("PLDSTAT.DBF"), recno, field);
    }

    void setLink(const char *key, const std::string &value) const
    {
        ASSERT_TRUE(IniFile(inst->registryFile()).writeString("ZEPlinkHTTP", key, value));
    }

    std::string mailbox() const
    {
        return IniFile(inst->registryFile()).readString(kMailboxSection, "MailboxID", "");
    }

    // The copies of a sequence's file the data centre received, under any mailbox.
    int received(int sequence) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "%015d.pld", sequence);
        int copies = 0;
        std::error_code ec;
        for (const fs::directory_entry &box : fs::directory_iterator(store.file("files"), ec))
            copies += fs::exists(box.path() / name) ? 1 : 0;
        return copies;
    }

    // The sequences control.zep lists as not accepted.
    std::set<int> listedAsFailed() const
    {
        std::set<int> sequences;
        std::istringstream in(readFile(inst->file("control.zep")));
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("40") && line.size() >= 61)
                sequences.insert(std::stoi(line.substr(46, 15)));
        }
        return sequences;
    }

    // What every run must leave: a row is sent exactly when the data centre has its file
    // (once), and control.zep lists exactly the rows not sent.
    void expectNothingLost(int first) const
    {
        std::set<int> unsent;
        for (long row = 1; row <= 2; ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            const int sequence = first + static_cast<int>(row) - 1;
            EXPECT_EQ(status(row, "SEQNO"), std::to_string(sequence)); // the row is still there
            const bool sent = status(row, "SENT") == "T";
            EXPECT_EQ(received(sequence), sent ? 1 : 0);
            EXPECT_EQ(status(row, "ERRCODE") == "0", sent) << status(row, "ERRMSG");
            if (!sent)
                unsent.insert(sequence);
        }
        EXPECT_EQ(listedAsFailed(), unsent);
    }

    // A run with no fault sends what is left.
    void expectTheNextRunSendsAll(int first) const
    {
        const test::Outcome r = runProgram(*inst, {"/U"});
        ASSERT_TRUE(r.finished) << r.err;
        expectNothingLost(first);
        EXPECT_EQ(status(1, "SENT"), "T") << r.err;
        EXPECT_EQ(status(2, "SENT"), "T") << r.err;
    }

    test::TempDir store;
    std::unique_ptr<DataCentre> dc;
    std::unique_ptr<Installation> inst;
};

TEST_F(UploadFaults, AFailedSendLeavesItsRowUnsentAndListedAndTheNextRunSendsIt)
{
    const std::string down = test::closedPortUrl();
    const struct {
        const char *name;
        std::vector<std::string> faults; // admin requests before the run
        bool dataCentreDown;             // the run's address is a port nothing listens on
        int transferTimeout;             // seconds
        int code;                        // ERRCODE of the first row
        const char *message;             // its ERRMSG (the transport's own text: not checked)
        bool secondSent;                 // the fault was used up by the first row
        bool commissionedAgain;          // a new mailbox afterwards
    } cases[] = {
        {"refused connection", {}, true, 10, -9, "Not Connected to Data Centre", false, false},
        {"time-out", {"fail?op=send-file&code=timeout&delay=60"}, false, 2, 1002,
         "No answer from the data centre in time", true, false},
        {"connection dropped", {"fail?op=send-file&code=drop&count=2"}, false, 10, 1004, nullptr, true, false},
        {"framing refused", {"fail?op=send-file&code=3010&text=offset%2077%3A%20expected%20%2AAA"}, false, 10, 3010,
         "offset 77: expected *AA", true, false},
        {"5001", {"fail?op=send-file&code=5001&text=Commission%20again"}, false, 10, 5001, "Commission again", true,
         true},
        {"5002", {"fail?op=send-file&code=5002&text=Commission%20again"}, false, 10, 5002, "Commission again", true,
         true},
        {"5003", {"fail?op=send-file&code=5003&text=Commission%20again"}, false, 10, 5003, "Commission again", true,
         true},
        {"5004", {"fail?op=send-file&code=5004&text=Commission%20again"}, false, 10, 5004, "Commission again", true,
         true},
        {"5001 and the commissioning refused",
         {"fail?op=send-file&code=5001&text=Commission%20again", "fail?op=commission&code=4321"}, false, 10, 5001,
         "Commission again", true, false},
    };
    int first = 10;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        first += 10;
        pldstat(first);
        for (const std::string &fault : c.faults)
            ASSERT_EQ(dc->admin(fault), 200) << fault;
        setLink("URL", c.dataCentreDown ? down : dc->url());
        setLink("TransferTimeout", std::to_string(c.transferTimeout));
        const std::string before = mailbox();

        const test::Outcome r = runProgram(*inst, {"/U"});
        ASSERT_TRUE(r.finished) << r.err;
        expectNothingLost(first);
        EXPECT_EQ(status(1, "SENT"), "F");
        EXPECT_EQ(status(1, "ERRCODE"), std::to_string(c.code));
        if (c.message) {
            EXPECT_EQ(status(1, "ERRMSG"), c.message);
        } else {
            EXPECT_FALSE(status(1, "ERRMSG").empty());
        }
        EXPECT_EQ(status(1, "RETRYS"), "1");
        EXPECT_EQ(status(2, "SENT"), c.secondSent ? "T" : "F") << status(2, "ERRCODE") << " " << status(2, "ERRMSG");
        EXPECT_EQ(mailbox() != before, c.commissionedAgain) << before << " " << mailbox();
        EXPECT_NE(inst->shipperField(1, "BOOK1"), "0"); // refused or not, the record keeps its books

        setLink("URL", dc->url());
        setLink("TransferTimeout", "10");
        expectTheNextRunSendsAll(first);
    }
}

TEST_F(UploadFaults, AFileTheDataCentreAlreadyHasCountsAsSent)
{
    pldstat(20);
    expectTheNextRunSendsAll(20);
    // The stamp of the first row was lost (the run ended between the send and the stamp): the
    // data centre answers 3005 to the second copy, which counts as sent.
    {
        auto session = OpenData();
        DataTable *t = mOpen(*session, inst->file("PLDSTAT.DBF"), "");
        d4top(t);
        replace(t, "SENT", "F");
        d4close(t);
    }
    expectTheNextRunSendsAll(20);
    EXPECT_EQ(status(1, "ERRMSG"), "Successful");
    EXPECT_EQ(status(1, "RETRYS"), "2");
}

TEST_F(UploadFaults, AServerKilledDuringASendLosesNothing)
{
    // A day large enough that its file goes in many pieces; the data centre holds its answer,
    // so that it is stopped while the send is under way whatever the speed of the machine.
    test::createDay(inst->home(), test::domesticDay(kDay, kManifests, 1500));
    pldstat(20);
    ASSERT_EQ(dc->admin("fail?op=send-file&code=timeout&delay=600"), 200);
    auto process = test::start(*inst, {"/U"});
    std::string err;
    ASSERT_TRUE(test::waitForOutput(*process, "zepxmit: Sending ", err)) << err;
    dc->stop();
    const test::Outcome r = test::finish(*process);
    ASSERT_TRUE(r.finished) << err << r.err;
    expectNothingLost(20);
    EXPECT_EQ(status(1, "SENT"), "F");
    EXPECT_EQ(status(2, "SENT"), "F");

    // The data centre comes back (on another port) with its store: the next run sends both.
    dc = std::make_unique<DataCentre>(store.path());
    ASSERT_TRUE(dc->running());
    setLink("URL", dc->url());
    expectTheNextRunSendsAll(20);
    EXPECT_EQ(readFile(store.file("files/" + mailbox() + "/000000000000020.pld")),
              readFile(inst->file("pld/pld20.txt")));
}

} // namespace
} // namespace zep
