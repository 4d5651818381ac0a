// The data centre's answers: tracking and pickup answers, the mail header file, the
// commissioning response and the type "52" answer, each stored into tables made afresh for
// every input where the program stores it.
#include "fuzz/entries/Entries.h"
#include "fuzz/entries/Scratch.h"

#include "data/TableAccess.h"
#include "dbf/Table.h"
#include "link/Exchange.h"
#include "msgfile/TMsg.h"
#include "platform/FileNames.h"
#include "requests/Commission.h"
#include "requests/MailHandlers.h"
#include "requests/PickupChange.h"
#include "tracking/TrackingRun.h"

#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

namespace zep::fuzz {
namespace {

// The SHIPPER columns that the answer readers work on; ShipperRow fills every column except
// ERR_MESS.
const std::vector<dbf::FieldSpec> kShipperFields = {
    {"SHIPPER_ID", 'C', 10, 0}, {"MAIN", 'L', 1, 0},  {"COMMD", 'L', 1, 0}, {"BOOK1", 'N', 10, 0},
    {"BOOK2", 'N', 10, 0},      {"PAGE", 'N', 3, 0},  {"SEQNO", 'N', 5, 0}, {"ERR_MESS", 'C', 80, 0},
};

// One SHIPPER record as text, in kShipperFields order without ERR_MESS; logical columns take "T"
// or "F" and numeric ones their digits.
struct ShipperRow {
    const char *id, *main, *commd, *book1, *book2, *page, *seqno;
};

// SHIPPER.DBF made afresh in `dir` with the rows; its path, empty when it cannot be made.
std::string shipperTable(const std::string &dir, std::initializer_list<ShipperRow> rows)
{
    const std::string path = dir + "/SHIPPER.DBF";
    std::string error;
    if (!dbf::Table::create(path, kShipperFields, error))
        return {};
    auto session = quietSession();
    DataTable *t = mOpen(*session, path, "");
    for (const ShipperRow &r : rows) {
        // Each row starts as a blank record and then gets its columns by name, so ERR_MESS keeps
        // its blank value.
        d4appendBlank(t);
        const std::pair<const char *, const char *> values[] = {
            {"SHIPPER_ID", r.id}, {"MAIN", r.main}, {"COMMD", r.commd}, {"BOOK1", r.book1},
            {"BOOK2", r.book2},   {"PAGE", r.page}, {"SEQNO", r.seqno}};
        for (const auto &[field, value] : values)
            replace(t, field, value);
    }
    // The path is given back only when the table opened and d4close reported r4success; every
    // caller takes an empty path as a reason to skip the input.
    const bool ok = t && d4close(t) == r4success;
    return ok ? path : std::string();
}

// The table opens for writing, with `count` records (any count when negative).
bool opensWhole(const std::string &path, long count)
{
    std::string error;
    auto table = dbf::Table::open(path, dbf::Table::Mode::ReadWrite, error);
    // Because && stops at the first false, the record count is looked at only once the table has
    // opened writable; with a count of -1 any number of records passes.
    return holds(table && table->writable(), path + " is damaged: " + error + (table ? table->readOnlyReason() : ""))
           && holds(count < 0 || table->recordCount() == static_cast<std::uint32_t>(count),
                    path + " has the wrong number of records");
}

// The stored bytes of every record.
std::vector<std::string> records(const std::string &path)
{
    std::vector<std::string> out;
    std::string error;
    auto table = dbf::Table::open(path, dbf::Table::Mode::ReadOnly, error);
    // Record numbers run from 1 to recordCount; a record the table cannot give is left out, so the
    // list can be shorter than the count.
    for (std::uint32_t r = 1; table && r <= table->recordCount(); ++r) {
        if (const char *rec = table->record(r))
            out.emplace_back(rec, static_cast<size_t>(table->recordLength()));
    }
    return out;
}

} // namespace

bool TrackingAnswer(const std::uint8_t *data, std::size_t size)
{
    const std::string dir = scratchDir("tracking_answer");
    const std::string answer = dir + "/trackrsp.txt";
    std::string error;
    // The three tables are removed before EnsureTrackingTables, so each input is stored into new
    // tables rather than into what earlier inputs left.
    for (const char *table : {"TRACKREQ.DBF", "TRACKHDR.DBF", "TRACKDET.DBF"})
        removeFile(dir + "/" + table);
    // An input that cannot be set up is not a fault, so it gives true.
    if (dir.empty() || !EnsureTrackingTables(dir, error) || !writeBytes(answer, data, size))
        return true;
    AnswerOutcome outcome;
    {
        auto session = quietSession();
        // Both tables are opened with the TRACK_NO tag before StoreTrackingAnswer writes into
        // them.
        DataTable *hdr = mOpen(*session, dir + "/TRACKHDR.DBF", "TRACK_NO");
        DataTable *det = mOpen(*session, dir + "/TRACKDET.DBF", "TRACK_NO");
        outcome = StoreTrackingAnswer(answer, "1ZREQUESTED0000001", hdr, det);
        // d4pack runs on TRACKDET only; both tables are closed inside the block, so the session
        // ends before the files are read again below.
        d4pack(det);
        d4close(hdr);
        d4close(det);
    }
    const long headers = static_cast<long>(records(dir + "/TRACKHDR.DBF").size());
    // Example: an answer of 40 bytes that announces 3 records, stores all 3 and is neither
    // complete nor refused fails the second check; a refused answer may leave one header beyond
    // the stored count.
    return holds(outcome.stored <= outcome.announced, "more tracking records stored than announced")
           && holds(outcome.complete || size < 32 || outcome.stored < outcome.announced || outcome.refused,
                    "an answer reported cut short with every record stored")
           && holds(headers <= outcome.stored + (outcome.refused ? 1 : 0), "TRACKHDR records that nothing stored")
           && opensWhole(dir + "/TRACKHDR.DBF", -1) && opensWhole(dir + "/TRACKDET.DBF", -1);
}

bool PickupAnswer(const std::uint8_t *data, std::size_t size)
{
    const std::string dir = scratchDir("pickup_answer");
    const std::string path = dir + "/pickrsp.txt";
    if (dir.empty() || !writeBytes(path, data, size))
        return true;
    const zep::PickupAnswer answer = ReadPickupAnswer(path);
    // The digits of the code field as TMsg reads it (up to a zero byte).
    std::string digits;
    // Bytes 4 to 7 are scanned up to the first zero byte and only their digits kept: "0 42" gives
    // "042", which std::stoi turns into 42; with four digits at most, stoi cannot overflow.
    for (size_t i = 4; i < 8 && i < size && data[i] != 0; ++i) {
        if (data[i] >= '0' && data[i] <= '9')
            digits += static_cast<char>(data[i]);
    }
    // Without a result code, the answer must carry neither a code nor a text.
    if (!answer.hasCode)
        return holds(answer.code == 0 && answer.text.empty(), "a text or code without a result code");
    // size >= 8 and a non-empty digit string are tested first, so std::stoi never sees an empty
    // string; a text is allowed only with a code other than 0 or kPickupAlreadyCancelled.
    return holds(size >= 8 && !digits.empty() && std::stoi(digits) == answer.code, "the code is not the field's digits")
           && holds(answer.text.size() <= 255, "an error text above 255 characters")
           && holds(answer.text.empty() || (answer.code != 0 && answer.code != kPickupAlreadyCancelled),
                    "an error text with an accepting code");
}

bool MailHeaders(const std::uint8_t *data, std::size_t size)
{
    const std::string dir = scratchDir("mail_headers");
    const std::string path = dir + "/mail0001.000";
    if (dir.empty() || !writeBytes(path, data, size))
        return true;
    const std::vector<MailEntry> entries = ReadMailHeaders(path);
    for (const MailEntry &e : entries) {
        // Each entry must be a 23-character id plus a 2-character type, and there can be no more
        // than size / 25 entries: 60 bytes allow at most 2; the reader must also remove the header
        // file.
        if (!holds(e.id.size() == 23 && e.type.size() == 2, "an entry that is not 23 + 2 characters"))
            return false;
    }
    return holds(entries.size() <= size / 25, "more entries than lines of 25 characters")
           && holds(!pathExists(path), "the header file is left");
}

bool CommissionResponse(const std::uint8_t *data, std::size_t size)
{
    const std::string dir = scratchDir("commission_response");
    const std::string response = dir + "/commission.rsp";
    // One main record, not commissioned, at page 5, so a page of 0 afterwards can only come from
    // ReadBookNumbers.
    const std::string shipper = shipperTable(dir, {{"S1", "T", "F", "0", "0", "5", "0"}});
    if (shipper.empty() || !writeBytes(response, data, size))
        return true;
    bool commissioned = false;
    long page = 0;
    {
        auto session = quietSession();
        DataTable *t = mOpen(*session, shipper, "");
        // d4top puts the session on the single record before ReadBookNumbers runs, and d4flush
        // writes that record before COMMD and PAGE are fetched.
        d4top(t);
        ReadBookNumbers(t, response);
        d4flush(t);
        commissioned = tfetch(t, "COMMD");
        page = lfetch(t, "PAGE");
        d4close(t);
    }
    // Commissioning must restart the page at 0; the response file must be gone, and the table must
    // still hold its one record and open writable.
    return holds(!pathExists(response), "the response file is left")
           && holds(!commissioned || page == 0, "commissioned without starting at page 0") && opensWhole(shipper, 1);
}

bool ResponseMessage(const std::uint8_t *data, std::size_t size)
{
    const std::string dir = scratchDir("response_message");
    const std::string message = dir + "/msg0001.000";
    // The main record (never sent an add-shipper request: sequence 0) and two added ones.
    const std::string shipper = shipperTable(dir, {{"S1", "T", "T", "1000", "1001", "3", "0"},
                                                   {"S2", "F", "T", "0", "0", "0", "7"},
                                                   {"S3", "F", "T", "0", "0", "0", "12"}});
    if (shipper.empty() || !writeBytes(message, data, size))
        return true;
    // The bytes of every record, compared with the bytes after the message is applied.
    const std::vector<std::string> before = records(shipper);
    long long sequence = 0;
    {
        // The TMsg lives only inside this block, so it is gone before ApplyResponseMessage reads
        // the same message; ReadNumber(27, 15) gives the sequence compared with SEQNO below.
        TMsg m(message, false, false);
        sequence = m.ReadNumber(27, 15);
    }
    {
        auto session = quietSession();
        DataTable *t = mOpen(*session, shipper, "");
        (void)ApplyResponseMessage(t, message);
        d4close(t);
    }
    const std::vector<std::string> after = records(shipper);
    // The size check comes first, so after[0] to after[2] are indexed only when three records
    // exist; a record may change only when the sequence equals its SEQNO (7 or 12), and S1 may
    // never change.
    return holds(after.size() == 3 && before.size() == 3, "SHIPPER lost or gained records")
           && holds(after[0] == before[0], "the main record changed")
           && holds(sequence == 7 || after[1] == before[1], "a record changed by an answer to another request")
           && holds(sequence == 12 || after[2] == before[2], "a record changed by an answer to another request")
           && opensWhole(shipper, 3);
}

} // namespace zep::fuzz
