// An installation for the upload tests: the program directory ($ZEPXMIT_HOME) with
// NORVANEX.INI, the data directory's pldstat and SHIPPER tables and the day's shipment
// tables, the reference tables of the rating directory (ZNRT), the process session and
// settings. Also the segment walker every produced PLD file goes through (the files handed
// to the stand-in send, those the tests read, and at tear-down every file left in pld/), and
// the loader of the hand-made expected files in golden/.
#pragma once

#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "tests/support/DayTables.h"
#include "tests/support/LinkMocks.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace zep::test {

// ---- the segment walker ---------------------------------------------------------------------

struct WalkedShipment {
    std::string track;                 // *BA positions 4-38, trailing blanks removed
    std::string ba;                    // the whole *BA segment
    // Segment names in file order: the identifier, with the address type, option code,
    // reference type, notification type or the code of *NA and *QA after it ("*BA", "*CA18",
    // "*EALPK", "*EA" for an option without a code, "*FA003", "*GA004", "*NA001", "*QAISC",
    // "*PA", "*SA"); `bytes` holds each whole segment.
    std::vector<std::string> segments;
    std::vector<std::string> bytes;
    // The whole segments whose names begin with `prefix` ("*EA": every option), in file order.
    std::vector<std::string> bytesOf(const std::string &prefix) const;
};

struct WalkedFile {
    bool ok = false;
    std::string fault; // "offset N: ..." when !ok
    long shipmentCount = 0; // the *AA count
    std::vector<WalkedShipment> shipments;
    std::vector<std::string> tracks() const;
};

// Walks a PLD file by its segments, each with exactly its layout's length (by identifier,
// and for *EA, *NA and *QA by the code after it; *EA LSN up to the next segment, *EA without
// a code is three characters): the walk must end exactly at the end of the file, every *SA
// must count its shipment's segments and the *AA count must be the number of shipments.
WalkedFile walkPld(const std::string &bytes);

// The expected file golden/<name>: one segment per line, its fields separated by "|" at
// their full widths, every segment line ending in "|"; lines starting with "#" are comments.
// The separators, comments and line ends are dropped; the result is walked.
std::string goldenFile(const std::string &name);

// ---- the installation -----------------------------------------------------------------------

// `base` with some fields changed or added.
inline Fields with(Fields base, const Fields &changes)
{
    for (const auto &[name, value] : changes)
        base[name] = value;
    return base;
}

class UploadInstallation : public ::testing::Test {
protected:
    static constexpr const char *kManifest = "250314017";
    static constexpr const char *kCloseDate = "20250314";
    static constexpr std::chrono::year_month_day kDay{std::chrono::year{2025}, std::chrono::March,
                                                      std::chrono::day{14}};

    void SetUp() override;
    void TearDown() override;

    // Writes NORVANEX.INI with `systemSettings` (lines of [System Settings], which may go on
    // with further sections; Language=US unless they set it) and opens the settings; the
    // shipper information is the fixture's shipper.
    void openSettings(const std::string &systemSettings = "");

    const std::string &home() const { return m_home.path(); }
    std::string file(std::string_view name) const { return m_home.file(name); }

    // A domestic shipment of the manifest (Ottawa to Toronto, one package of 12.5 lb) from
    // the shipper of the fixture; cases change the fields that matter to them.
    static Fields shipment(const std::string &track, int id);
    static Fields package(const std::string &track, int id, const std::string &weight = "12.5");
    // The day's tables of kDay (the invoice table with one line of no shipment).
    void day(const std::vector<Fields> &shipments, const std::vector<Fields> &packages);
    // pldstat rows; statusRow is an unsent row of the manifest of kDay.
    void pldstat(const std::vector<Fields> &rows);
    static Fields statusRow(const std::string &sequence, bool metric = false, const char *manifest = kManifest);
    // A field of pldstat's record `recno`.
    std::string status(long recno, const char *field);
    // One upload run.
    void run();
    // The PLD file of a sequence number, walked; empty when there is none.
    std::string pldFile(const std::string &sequence);
    std::string controlFile() const { return readFile(m_home.file("control.zep")); }

    TempDir m_home;
    std::unique_ptr<DataSession> session;
    std::unique_ptr<TSystemSettings> settings;
};

// The installation with the link stood in by mocks, connected: the mailbox is kMailbox and
// every file handed to SendFile is kept (and walked) in `sent`; a send succeeds unless a
// test says otherwise.
class StandInLink : public UploadInstallation {
protected:
    static constexpr const char *kMailbox = "MB00000042";

    void SetUp() override;
    void TearDown() override;

    ::testing::NiceMock<MockSession> linkSession;
    ::testing::NiceMock<MockAccount> account;
    ::testing::NiceMock<MockHttp2> http2;
    ::testing::NiceMock<MockHttp3> http3;
    std::vector<std::string> sent;

    // Keeps the file handed to SendFile in `sent`, walked.
    void keepSent(const std::string &path);
};

// The installation with the stand-in link, uploading one day's rows as the manifest of a
// pldstat row with sequence 12.
class PldFiles : public StandInLink {
protected:
    // The day's tables (dated kDay; without invoice lines, one line of no shipment), uploaded:
    // the file, walked. The row must end "Successful".
    std::string upload(Day day, bool metric = false);
    std::string upload(const std::vector<Fields> &rows, const std::vector<Fields> &packages, bool metric = false);
    // The walked file of the last upload.
    WalkedFile walked() { return walkPld(pldFile("12")); }
};

// Equal files, or where they first differ with the bytes around it.
::testing::AssertionResult sameBytes(const std::string &actual, const std::string &expected);

// The ship-to in New York of the exports.
extern const Fields kNewYork;

} // namespace zep::test
