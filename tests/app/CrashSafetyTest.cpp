// The real zepxmit killed (SIGKILL) at random points of an upload and of a mail check, many
// times with a fixed seed. After each kill every table opens cleanly, no record is half
// written, NORVANEX.INI is whole, and a new run completes the work. ZEP_CRASH_KILLS sets the
// number of kills of each job (default 30), for a longer soak.
#include "dbf/Table.h"
#include "platform/IniFile.h"
#include "tests/app/Installation.h"
#include "tests/app/Runs.h"
#include "tests/support/DataCentre.h"
#include "tests/support/DayTables.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

namespace zep {
namespace {

namespace fs = std::filesystem;
using test::DataCentre;
using test::Installation;
using test::readFile;
using test::runProgram;

// Seeds the generator of every fixture, so each run of a test draws the same kill delays and a
// failing kill can be replayed.
constexpr unsigned kSeed = 20251214;
// expectIniWhole checks each CRLF-terminated line of this text, so a last line without CRLF would
// go unchecked.
constexpr const char *kHostIni = "; written by the host\r\n[System Settings]\r\nLanguage=US\r\nMode=EX\r\n"
                                 "[Printer Setup]\r\nReportPrinter=Windows Default\r\n";
// The day of the tables the upload sends; its date matches the "20250314" stamped into the pldstat
// rows.
constexpr std::chrono::year_month_day kDay{std::chrono::year{2025}, std::chrono::March, std::chrono::day{14}};
// One pldstat row per manifest: row i, counted from 1, takes sequence first + i - 1.
const std::vector<std::string> kManifests = {"250314017", "250314018", "250314019"};

// The variable is read at each check of the loop condition. A value that is unset, not a number,
// zero or negative gives 30; for example "abc" becomes 0 and so 30.
int kills()
{
    const char *text = std::getenv("ZEP_CRASH_KILLS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 30;
}

// Each test gets a new data centre in a temporary store and an installation with S1 as MAIN and S2
// and S3 marked COMMD. The installation is commissioned with /C before any kill.
class CrashSafety : public ::testing::Test {
protected:
    void SetUp() override
    {
        dc = std::make_unique<DataCentre>(store.path());
        ASSERT_TRUE(dc->running());
        inst = std::make_unique<Installation>(dc->url(),
                                              test::Rows{test::shipperRow("S1", "A11111", "T"),
                                                         test::shipperRow("S2", "B22222", "F", "F", "T"),
                                                         test::shipperRow("S3", "C33333", "F", "F", "T")},
                                              kHostIni);
        // Commissioning must succeed first. It puts the mailbox ID into the registry file, and
        // that ID is used to queue mail and to find received files.
        const test::Outcome r = runProgram(*inst, {"/C"});
        ASSERT_EQ(readFile(inst->file("success.txt")), "Success\r\n") << r.err;
        mailbox = IniFile(inst->registryFile()).readString("ZEPlinkHTTP\\Clients\\TALWIN", "MailboxID", "");
        ASSERT_FALSE(mailbox.empty());
    }

    // Starts the job, waits for its title, and kills it at a random point of the `work`
    // milliseconds a whole run takes from there.
    void killDuring(const char *job, const char *title, int work)
    {
        // The delay is uniform over 0 to `work` ms inclusive. A delay near the end of the run may
        // let the job finish before the kill, and expectRowsWhole also accepts fully sent rows.
        auto process = test::start(*inst, {job});
        std::string err;
        ASSERT_TRUE(test::waitForOutput(*process, title, err)) << err;
        QThread::msleep(static_cast<unsigned long>(std::uniform_int_distribution<int>(0, work)(random)));
        process->kill();
        // Waits up to 10 s, so the checks that follow read files that no process is still writing.
        ASSERT_TRUE(process->waitForFinished(10000));
    }

    // Milliseconds from the job's title to its end, in a run that is not disturbed.
    int workOf(const char *job, const char *title)
    {
        // ASSERT_* cannot be used in a function that returns int, so failures are recorded with
        // EXPECT_* and a time is still returned.
        auto process = test::start(*inst, {job});
        std::string err;
        EXPECT_TRUE(test::waitForOutput(*process, title, err)) << err;
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(test::finish(*process).finished);
        return static_cast<int>(clock.elapsed());
    }

    // Every table of the installation opens for writing: none is damaged.
    void expectTablesWhole() const
    {
        // The extension is lower-cased, so both PLDSTAT.DBF and pldsetup.dbf are found. The ASSERT
        // ends the walk at the first table that cannot be opened.
        for (const fs::directory_entry &e : fs::recursive_directory_iterator(inst->home())) {
            std::string ext = e.path().extension().string();
            for (char &c : ext)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (ext != ".dbf")
                continue;
            std::string error;
            const auto table = dbf::Table::open(e.path().string(), dbf::Table::Mode::ReadWrite, error);
            ASSERT_TRUE(table) << e.path() << ": " << error;
            EXPECT_TRUE(table->writable()) << e.path() << ": " << table->readOnlyReason();
        }
    }

    // NORVANEX.INI reads, and every line the host wrote is still there.
    void expectIniWhole() const
    {
        const std::string text = readFile(inst->file("NORVANEX.INI"));
        // `at` is the start of each line and `end` its CRLF. For example, "; written by the host"
        // with its CRLF must appear somewhere in the INI text.
        for (size_t at = 0, end; (end = std::string_view(kHostIni).find("\r\n", at)) != std::string_view::npos;
             at = end + 2) {
            const std::string line(kHostIni + at, end - at);
            EXPECT_NE(text.find(line + "\r\n"), std::string::npos) << line << "\n" << text;
        }
        // Also parses the file through IniFile, so the file must be readable as settings and not
        // only contain the bytes.
        EXPECT_EQ(IniFile(inst->file("NORVANEX.INI")).readString("Printer Setup", "ReportPrinter", ""),
                  "Windows Default");
    }

    // A fixture member, so the delays of all kills in a test come from one continuing sequence.
    std::mt19937 random{kSeed};
    test::TempDir store;
    std::unique_ptr<DataCentre> dc;
    std::unique_ptr<Installation> inst;
    std::string mailbox;
};

// ---- the upload ----

class UploadKills : public CrashSafety {
protected:
    // pldstat with an unsent row per manifest, sequences from `first`.
    void pldstat(int first) const
    {
        // Each kill starts from three unsent rows carrying the new sequences.
        std::vector<test::Fields> rows;
        for (size_t i = 0; i < kManifests.size(); ++i)
            rows.push_back(test::pldstatRow(std::to_string(first + static_cast<int>(i)), kManifests[i], "20250314"));
        test::createTableFromFields(inst->file("PLDSTAT.DBF"), test::kPldstatSchema, rows);
    }

    std::string status(long row, const char *field) const
    {
        return test::fieldOf(inst->file("PLDSTAT.DBF"), row, field);
    }

    bool received(int sequence) const
    {
        char name[32];
        // The sequence is zero-padded to 15 digits: 110 gives "/000000000000110.pld" in the
        // mailbox's directory of the data centre's store.
        std::snprintf(name, sizeof name, "/%015d.pld", sequence);
        return fs::exists(store.file("files/" + mailbox + name));
    }

    // Each row untouched, stamped with the attempt, or stamped with its success (and then
    // received by the data centre).
    void expectRowsWhole(int first) const
    {
        // A killed run may leave a row untouched (RETRYS 0 and no TX stamps) or attempted (RETRYS
        // 1 with both TX_DATE and TX_TIME). A row with RETRYS 1 and only one stamp fails.
        for (long row = 1; row <= static_cast<long>(kManifests.size()); ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            EXPECT_EQ(status(row, "SEQNO"), std::to_string(first + row - 1));
            const bool attempted = status(row, "RETRYS") == "1";
            EXPECT_TRUE(attempted || status(row, "RETRYS") == "0") << status(row, "RETRYS");
            EXPECT_EQ(!status(row, "TX_DATE").empty() && !status(row, "TX_TIME").empty(), attempted);
            EXPECT_EQ(status(row, "ERRCODE"), "0");
            // A row marked SENT must also have been received, so a row must never be marked before
            // its file reached the data centre. An unsent row must not carry an error message.
            if (status(row, "SENT") == "T") {
                EXPECT_EQ(status(row, "ERRMSG"), "Successful");
                EXPECT_TRUE(received(first + row - 1));
            } else {
                EXPECT_EQ(status(row, "ERRMSG"), "");
            }
        }
    }

    void expectAllSent(int first) const
    {
        for (long row = 1; row <= static_cast<long>(kManifests.size()); ++row) {
            EXPECT_EQ(status(row, "SENT"), "T") << row;
            EXPECT_TRUE(received(first + row - 1)) << row;
        }
    }
};

TEST_F(UploadKills, EveryKillLeavesTablesWholeAndTheNextRunSendsEverything)
{
    // The day's tables are created once; each kill uploads them under the new sequences of that
    // round's pldstat rows.
    test::createDay(inst->home(), test::domesticDay(kDay, kManifests, 40));
    int first = 100;
    pldstat(first);
    // The undisturbed run measures the window the kill delays are drawn from, and first proves
    // that the setup uploads at all.
    const int work = workOf("/U", "zepxmit: Uploading...");
    expectAllSent(first);

    for (int kill = 0; kill < kills(); ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        // Sequences go 110, 120 and so on, so each kill's files have names no earlier upload used,
        // and received() cannot be satisfied by an old file.
        first += 10;
        pldstat(first);
        ASSERT_NO_FATAL_FAILURE(killDuring("/U", "zepxmit: Uploading...", work));
        expectTablesWhole();
        expectIniWhole();
        expectRowsWhole(first);

        // Whatever state the kill left, the next run must send every row.
        const test::Outcome r = runProgram(*inst, {"/U"});
        ASSERT_TRUE(r.finished) << r.err;
        expectAllSent(first);
        // Stops at the first failing kill, so one fault is not repeated in the output of every
        // later kill.
        if (HasFailure())
            break;
    }
}

// ---- the mail check ----

class MailKills : public CrashSafety {
protected:
    // Each key gets the round's number, so a half-merged message shows up as keys holding
    // different values.
    static constexpr const char *kSettings[] = {"Round", "Second", "Third"};

    // The added shippers S2 and S3 wait for the answers to requests `sequence` and
    // `sequence` + 1, which are queued with a settings message for the round.
    void queueRound(int round, long sequence)
    {
        // For records 2 and 3 this sets SEQNO to sequence and sequence + 1 and clears both books.
        // PAGE 7 marks a record as not yet applied. A type 52 answer with the round's books is
        // then queued for each record.
        for (long recno : {2L, 3L}) {
            inst->setShipperField(recno, "SEQNO", std::to_string(sequence + recno - 2));
            for (const char *field : {"BOOK1", "BOOK2"})
                inst->setShipperField(recno, field, "0");
            inst->setShipperField(recno, "PAGE", "7");
            const std::string lines = "BOOK1=" + std::to_string(book(round, recno, 1)) + "\r\nBOOK2="
                                      + std::to_string(book(round, recno, 2)) + "\r\n";
            ASSERT_EQ(dc->admin("queue?mailbox=" + mailbox + "&type=52",
                                QByteArray::fromStdString(test::addShipperAnswer(mailbox, sequence + recno - 2, lines))),
                      200);
        }
        std::string settings = "[ODTRIGGER]\r\n";
        for (const char *key : kSettings)
            settings += std::string(key) + "=" + std::to_string(round) + "\r\n";
        ASSERT_EQ(dc->admin("queue?mailbox=" + mailbox + "&type=57", QByteArray::fromStdString(settings)), 200);
    }

    // Round 1, record 3, BOOK2 gives 5000 + 10 + 6 + 2 = 5018. Within a round the four values are
    // distinct (5015 to 5018), and no two rounds share a value because each round adds 10.
    static long book(int round, long recno, int which) { return 5000 + 10 * round + 2 * recno + which; }

    // Each added record has both books of the round or neither; the settings of the round
    // are all merged or none is.
    void expectAppliedWhole(int round) const
    {
        // Each record must be either untouched (BOOK1 0, BOOK2 0, PAGE 7) or fully applied (both
        // books of this round and PAGE reset to 0).
        for (long recno : {2L, 3L}) {
            SCOPED_TRACE("record " + std::to_string(recno));
            const std::string book1 = inst->shipperField(recno, "BOOK1");
            if (book1 == "0") {
                EXPECT_EQ(inst->shipperField(recno, "BOOK2"), "0");
                EXPECT_EQ(inst->shipperField(recno, "PAGE"), "7");
            } else {
                EXPECT_EQ(book1, std::to_string(book(round, recno, 1)));
                EXPECT_EQ(inst->shipperField(recno, "BOOK2"), std::to_string(book(round, recno, 2)));
                EXPECT_EQ(inst->shipperField(recno, "PAGE"), "0");
            }
        }
        const IniFile ini(inst->file("NORVANEX.INI"));
        // The first key sets the expectation. It must hold this round (merged) or the previous one
        // (round 0's values remain before round 1), and every other key must equal it.
        const std::string merged = ini.readString("ODTRIGGER", kSettings[0], "");
        EXPECT_TRUE(merged == std::to_string(round) || merged == std::to_string(round - 1)) << merged;
        for (const char *key : kSettings)
            EXPECT_EQ(ini.readString("ODTRIGGER", key, ""), merged) << key;
    }

    void expectAllApplied(int round) const
    {
        EXPECT_EQ(readFile(inst->file("success.txt")), "Got all books\r\n");
        for (long recno : {2L, 3L})
            EXPECT_EQ(inst->shipperField(recno, "BOOK1"), std::to_string(book(round, recno, 1)));
        for (const char *key : kSettings)
            EXPECT_EQ(IniFile(inst->file("NORVANEX.INI")).readString("ODTRIGGER", key, ""), std::to_string(round));
        // Finds this installation by its mailbox in the data centre's state; if there is no such
        // entry, nothing is checked.
        for (const QJsonValue &i : QJsonDocument::fromJson(dc->state()).object().value("installations").toArray()) {
            if (i["mailbox"].toString().toStdString() == mailbox) {
                EXPECT_EQ(i["mail"].toInteger(), 0); // every message acknowledged
            }
        }
    }
};

TEST_F(MailKills, EveryKillLeavesTablesAndSettingsWholeAndTheNextCheckGetsAllBooks)
{
    long sequence = 100;
    queueRound(0, sequence);
    // The undisturbed round 0 measures the window and leaves round 0's books and settings in
    // place.
    const int work = workOf("/B", "zepxmit: Checking for mail...");
    expectAllApplied(0);

    for (int round = 1; round <= kills(); ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        // Removed so that the success.txt of the previous run cannot satisfy expectAllApplied.
        std::filesystem::remove(inst->file("success.txt"));
        // Two requests per round: round 1 uses 102 and 103, round 2 uses 104 and 105, so no answer
        // of an earlier round matches the records' new SEQNO.
        sequence += 2;
        ASSERT_NO_FATAL_FAILURE(queueRound(round, sequence));
        // ASSERTs inside a helper return only from the helper, so ASSERT_NO_FATAL_FAILURE stops
        // the test here as well.
        ASSERT_NO_FATAL_FAILURE(killDuring("/B", "zepxmit: Checking for mail...", work));
        expectTablesWhole();
        expectIniWhole();
        expectAppliedWhole(round);

        const test::Outcome r = runProgram(*inst, {"/B"});
        ASSERT_TRUE(r.finished) << r.err;
        expectAllApplied(round);
        if (HasFailure())
            break;
    }
}

} // namespace
} // namespace zep
