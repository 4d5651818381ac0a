// The table-access interface over real tables on disk: sessions, tags, navigation, seeks,
// buffered writes that keep the tag current, field reads and the optional reads.
#include "data/TableAccess.h"
#include "data/TagCatalogue.h"
#include "tests/support/Tables.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace zep {
namespace {

using test::createTable;
using test::TempDir;

// One call of the session's reporter, kept so tests can count the reports and check their codes
// and texts.
struct Reported {
    int code;
    std::string message;
};

// Each test gets a fresh session, its own temporary directory and an empty list of reports, so
// counts of reports start at zero.
class TableAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = OpenData();
        // The reporter is set before any table opens, so failed opens are recorded too; every
        // report lands in reported in call order.
        session->setReporter([this](int code, const std::string &message) { reported.push_back({code, message}); });
    }

    // A day's shipment table: tracking numbers with one shipment over two rows.
    std::string shipments()
    {
        // Tests open this file as s250101, S250101 and S250101.dbf, so mOpen has to find it
        // whatever the case and with or without the extension.
        const std::string path = dir.file("S250101.DBF");
        // Records 2 and 4 share a key, record 3 has a negative weight and a blank date, and record
        // 5 has a 19-character number; in TRACK order the records run 2, 4, 5, 3, 1.
        createTable(path, "TRACK_NO C(20); SHIPMENTID N(8); VOID L; WGT N(8,2); SHIPDATE D; NAME C(20)",
                    {{"1Z0000000000000003", "30", "F", "3.5", "20250101", "Caf\xE9 Qu\xE9" "bec"},
                     {"1Z0000000000000001", "10", "T", "12.25", "20250102", "Alpha"},
                     {"1Z0000000000000002", "20", "F", "-1", "", "Beta"},
                     {"1Z0000000000000001", "11", "F", "0", "20250103", "Alpha 2"},
                     {"1Z00000000000000011", "12", "F", "1", "20250104", "Longer"}});
        return path;
    }

    // Goes to the top and skips forward until a skip stops returning r4success, collecting record
    // numbers in the table's current order: tag order if a tag is selected, else record order. The
    // table is left at end of file.
    std::vector<long> walk(DataTable *t)
    {
        std::vector<long> order;
        for (int rc = d4top(t); rc == r4success; rc = d4skip(t, 1))
            order.push_back(d4recNo(t));
        return order;
    }

    TempDir dir;
    std::unique_ptr<DataSession> session;
    std::vector<Reported> reported;
};

TEST_F(TableAccess, WalksInRecordOrderOrTagOrder)
{
    shipments();
    // An empty tag name selects no tag, so the walk is in record order.
    DataTable *plain = mOpen(*session, dir.file("s250101"), "");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(walk(plain), (std::vector<long>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(d4eof(plain));
    // Walking off the end leaves the position at record count plus one, here 6 for five records.
    EXPECT_EQ(d4recNo(plain), 6);
    EXPECT_EQ(fetch(plain, "TRACK_NO"), ""); // a blank record past the end
    // A further skip at end of file still answers r4eof.
    EXPECT_EQ(d4skip(plain, 1), r4eof);

    // The tag name is given in lower case; the catalogue still finds TRACK.
    DataTable *tagged = mOpen(*session, dir.file("S250101.dbf"), "track");
    ASSERT_NE(tagged, nullptr);
    // Equal keys stay in record order; the 19-character number sorts after them.
    EXPECT_EQ(walk(tagged), (std::vector<long>{2, 4, 5, 3, 1}));
    // Record 1 holds the largest key, 1Z...0003, so it is the bottom in tag order.
    EXPECT_EQ(d4bottom(tagged), r4success);
    EXPECT_EQ(d4recNo(tagged), 1);
    // One step back in 2, 4, 5, 3, 1 from record 1 is record 3.
    EXPECT_EQ(d4skip(tagged, -1), r4success);
    EXPECT_EQ(d4recNo(tagged), 3);
    d4top(tagged);
    // Skipping back from the first entry answers r4bof and leaves the table on that first entry,
    // record 2.
    EXPECT_EQ(d4skip(tagged, -1), r4bof);
    EXPECT_EQ(d4recNo(tagged), 2);
    // d4go positions by record number, yet the following skip moves in tag order, so 4 is followed
    // by 5.
    EXPECT_EQ(d4go(tagged, 4), r4success);
    EXPECT_EQ(d4skip(tagged, 1), r4success); // from record 4 on in tag order
    EXPECT_EQ(d4recNo(tagged), 5);
    // Only five records exist, so record 9 answers r4entry and is the single report counted below.
    EXPECT_EQ(d4go(tagged, 9), r4entry);
    // Two handles on the same file count as two open tables.
    EXPECT_EQ(session->openTables(), 2u);
    d4close(plain);
    d4close(tagged);
    EXPECT_EQ(session->openTables(), 0u);
    EXPECT_EQ(reported.size(), 1u); // the d4go to record 9
}

TEST_F(TableAccess, SeeksFindExactKeysOnly)
{
    shipments();
    DataTable *t = mOpen(*session, dir.file("S250101"), "TRACK");
    // A seek lands on the first entry with the key in tag order, record 2 rather than 4.
    EXPECT_EQ(d4seek(t, "1Z0000000000000001"), r4success);
    EXPECT_EQ(d4recNo(t), 2);
    // seekNext moves to the next entry with the same key, here record 4.
    EXPECT_EQ(d4seekNext(t, "1Z0000000000000001"), r4success);
    EXPECT_EQ(d4recNo(t), 4);
    // The next one is the longer number: not a match.
    EXPECT_EQ(d4seekNext(t, "1Z0000000000000001"), r4after);
    // After a miss the table rests on the next larger key, record 5.
    EXPECT_EQ(d4recNo(t), 5);
    // A shorter text never finds a longer number.
    EXPECT_EQ(d4seek(t, "1Z00000000000000"), r4after);
    // The full 19-character key matches record 5 exactly.
    EXPECT_EQ(d4seek(t, "1Z00000000000000011"), r4success);
    EXPECT_EQ(d4recNo(t), 5);
    // 1Z9 sorts after every key, so the seek runs off the end and leaves the table at end of file.
    EXPECT_EQ(d4seek(t, "1Z9"), r4eof);
    EXPECT_TRUE(d4eof(t));
    // seekNext from a record without the key seeks afresh.
    d4go(t, 1);
    // Record 1 holds 1Z...0003, not the key, so the fresh seek finds record 3.
    EXPECT_EQ(d4seekNext(t, "1Z0000000000000002"), r4success);
    EXPECT_EQ(d4recNo(t), 3);

    // Records 1 and 3 share SHIPMENTID 20, record 4 holds the only negative key.
    createTable(dir.file("P250101.DBF"), "SHIPMENTID N(8); TRACK_NO C(18)",
                {{"20", "A"}, {"10", "B"}, {"20", "C"}, {"-5", "D"}});
    DataTable *p = mOpen(*session, dir.file("P250101"), "SHIPMENTID");
    // Of the equal keys, the first in record order is found: track A.
    EXPECT_EQ(d4seekDouble(p, 20), r4success);
    EXPECT_EQ(fetch(p, "TRACK_NO"), "A");
    EXPECT_EQ(d4seekNextDouble(p, 20), r4success);
    EXPECT_EQ(fetch(p, "TRACK_NO"), "C");
    // There is no third 20 and 20 is the largest key, so the next seek runs off the end.
    EXPECT_EQ(d4seekNextDouble(p, 20), r4eof);
    EXPECT_EQ(d4seek(p, " -5"), r4success);
    EXPECT_EQ(fetch(p, "TRACK_NO"), "D");
    // 15 lies between 10 and 20; the miss rests on the next larger key, the first 20, which is
    // track A.
    EXPECT_EQ(d4seekDouble(p, 15), r4after);
    EXPECT_EQ(fetch(p, "TRACK_NO"), "A");
    EXPECT_NE(d4seekDouble(t, 1), r4success); // a number in a text tag: no match
    // Seek misses return codes but make no reports.
    EXPECT_TRUE(reported.empty());

    DataTable *untagged = mOpen(*session, dir.file("P250101"), "");
    // Seeking on a table opened without a tag fails and reports e4tag.
    EXPECT_NE(d4seek(untagged, "20"), r4success);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].code, e4tag);
}

TEST_F(TableAccess, WritesAreBufferedPerRecordAndKeepTheTagCurrent)
{
    const std::string path = shipments();
    DataTable *t = mOpen(*session, path, "TRACK");
    ASSERT_EQ(d4seek(t, "1Z0000000000000002"), r4success);
    // Both writes go into the current record's buffer; nothing is written to the file yet.
    ASSERT_EQ(replace(t, "TRACK_NO", "1Z0000000000000000"), r4success);
    ASSERT_EQ(dreplace(t, "WGT", 7.125), r4success);
    EXPECT_EQ(fetch(t, "TRACK_NO"), "1Z0000000000000000"); // the buffer is read back

    // Another session sees nothing until the handle moves.
    auto other = OpenData();
    DataTable *o = mOpen(*other, path, "");
    d4go(o, 3);
    // The other session still reads the old number from the file for record 3.
    EXPECT_EQ(fetch(o, "TRACK_NO"), "1Z0000000000000002");

    // Moving the handle writes the buffer and updates the tag, so the old key is gone and the new
    // one is found on record 3.
    EXPECT_EQ(d4seek(t, "1Z0000000000000002"), r4after);
    EXPECT_EQ(d4seek(t, "1Z0000000000000000"), r4success);
    EXPECT_EQ(d4recNo(t), 3);
    // WGT has two decimals, so 7.125 is stored as 7.13.
    EXPECT_DOUBLE_EQ(dfetch(t, "WGT"), 7.13);
    d4close(o);
    // A fresh open in the other session reads the written record.
    o = mOpen(*other, path, "");
    d4go(o, 3);
    EXPECT_EQ(fetch(o, "TRACK_NO"), "1Z0000000000000000");

    // An appended record enters the tag with its blank key, then moves with its new key.
    ASSERT_EQ(d4appendBlank(t), r4success);
    // The appended record becomes record 6 and the current record.
    EXPECT_EQ(d4recNo(t), 6);
    ASSERT_EQ(replace(t, "TRACK_NO", "1Z0000000000000005"), r4success);
    EXPECT_EQ(ireplace(t, "SHIPMENTID", 60), r4success);
    ASSERT_EQ(d4flush(t), r4success);
    // Record 3 now holds the smallest key and leads; record 6 with 1Z...0005 sorts after 1Z...0003
    // and comes last.
    EXPECT_EQ(walk(t), (std::vector<long>{3, 2, 4, 5, 1, 6}));

    // Delete and pack: the tag is rebuilt over the packed records.
    d4seek(t, "1Z0000000000000001");
    EXPECT_EQ(d4delete(t), r4success);
    EXPECT_TRUE(d4deleted(t));
    EXPECT_EQ(d4pack(t), r4success);
    // Six records less the deleted one leave five, renumbered in order.
    EXPECT_EQ(d4recCount(t), 5);
    EXPECT_EQ(d4seek(t, "1Z0000000000000001"), r4success);
    // The remaining 1Z...0001 is the former record 4, which holds SHIPMENTID 11.
    EXPECT_EQ(ifetch(t, "SHIPMENTID"), 11);
    EXPECT_EQ(d4seek(t, "1Z0000000000000005"), r4success);
    // Removing record 2 moves the appended record from 6 to 5.
    EXPECT_EQ(d4recNo(t), 5);
    // The streamed message is evaluated only when the check fails, that is when reported has an
    // entry, so reported[0] is then in range.
    EXPECT_TRUE(reported.empty()) << reported[0].message;
}

TEST_F(TableAccess, ReadsFieldsByTypeWithoutRegardToCase)
{
    shipments();
    DataTable *t = mOpen(*session, dir.file("S250101"), "");
    d4top(t);
    EXPECT_EQ(fetch(t, "name"), "Caf\xE9 Qu\xE9" "bec");
    // EngFetch gives the name in plain letters, without the accented bytes that fetch returns.
    EXPECT_EQ(EngFetch(t, "NAME"), "Cafe Quebec");
    // fetch returns the field's stored text, with both decimals of N(8,2).
    EXPECT_EQ(fetch(t, "WGT"), "3.50");
    EXPECT_EQ(fetch(t, "VOID"), "F");
    EXPECT_EQ(fetch(t, "ShipDate"), "20250101");
    // ifetch gives 3 for 3.5, dropping the fraction rather than rounding up.
    EXPECT_EQ(ifetch(t, "WGT"), 3);
    EXPECT_EQ(lfetch(t, "SHIPMENTID"), 30);
    EXPECT_EQ(dtfetch(t, "SHIPDATE"), std::chrono::year_month_day(std::chrono::year(2025), std::chrono::January,
                                                                 std::chrono::day(1)));
    d4skip(t, 1);
    EXPECT_TRUE(tfetch(t, "VOID"));
    d4skip(t, 1);
    EXPECT_EQ(ifetch(t, "WGT"), -1);
    // Record 3 has a blank date, so the date read is not a valid day.
    EXPECT_FALSE(dtfetch(t, "SHIPDATE").ok());
    EXPECT_TRUE(reported.empty());
}

TEST_F(TableAccess, MissingFieldsAreReportedUnlessAskedOptionally)
{
    shipments();
    DataTable *t = mOpen(*session, dir.file("S250101"), "");
    d4top(t);
    // Each of the three accesses to the missing field reports e4fieldName once; reads give blank
    // or zero, the write returns the code.
    EXPECT_EQ(fetch(t, "RS"), "");
    EXPECT_EQ(dfetch(t, "RS"), 0);
    EXPECT_EQ(replace(t, "RS", "1"), e4fieldName);
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(reported[0].code, e4fieldName);
    EXPECT_NE(reported[0].message.find("no field RS"), std::string::npos);

    reported.clear();
    // The optional reads return their default for a missing field and make no report.
    EXPECT_EQ(optFetch(t, "RS", "none"), "none");
    EXPECT_EQ(optDfetch(t, "RS", 2.5), 2.5);
    EXPECT_EQ(optIfetch(t, "RS", 7), 7);
    EXPECT_TRUE(optTfetch(t, "RS", true));
    // Without a default, an optional read of an existing field returns its value.
    EXPECT_EQ(optFetch(t, "NAME"), "Caf\xE9 Qu\xE9" "bec");
    EXPECT_EQ(optIfetch(t, "SHIPMENTID"), 30);
    EXPECT_TRUE(reported.empty());
    // code4errFieldName sets the setting and returns the one before; 1 shows the optional reads
    // left it on.
    EXPECT_EQ(code4errFieldName(*session, 0), 1); // the optional reads restored the setting
    // With the setting off, looking up a missing field returns 0 without a report; the lookup of
    // void ignores case.
    EXPECT_EQ(d4field(t, "RS"), 0);
    EXPECT_NE(d4field(t, "void"), 0);
    EXPECT_TRUE(reported.empty());
    // Turning it back on returns the 0 set just before.
    EXPECT_EQ(code4errFieldName(*session, 1), 0);
}

TEST_F(TableAccess, MissingTablesAndBadRequestsNeverCrash)
{
    DataTable *none = mOpen(*session, dir.file("NOWHERE"), "TRACK");
    // The open fails, returns nullptr and reports e4open once.
    EXPECT_EQ(none, nullptr);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].code, e4open);

    // Every operation accepts the handle of a table that did not open.
    EXPECT_EQ(d4top(none), r4eof);
    EXPECT_EQ(d4skip(none, 1), r4eof);
    EXPECT_EQ(d4seek(none, "X"), r4eof);
    EXPECT_EQ(d4seekDouble(none, 1), r4eof);
    EXPECT_TRUE(d4eof(none));
    EXPECT_EQ(fetch(none, "X"), "");
    EXPECT_EQ(optFetch(none, "X", "d"), "d");
    EXPECT_NE(replace(none, "X", "1"), r4success);
    EXPECT_NE(d4appendBlank(none), r4success);
    EXPECT_FALSE(d4deleted(none));
    // Closing the null handle still answers r4success.
    EXPECT_EQ(d4close(none), r4success);

    // No current record: writes are refused, reads are blank.
    createTable(dir.file("EMPTY.DBF"), "A C(3)");
    DataTable *empty = mOpen(*session, dir.file("empty.dbf"), "");
    ASSERT_NE(empty, nullptr);
    // A table with no records has no current record after d4top.
    EXPECT_EQ(d4top(empty), r4eof);
    EXPECT_EQ(fetch(empty, "A"), "");
    // Clearing here makes the count below cover only the two refused writes.
    reported.clear();
    EXPECT_EQ(replace(empty, "A", "x"), e4noRecord);
    EXPECT_EQ(d4delete(empty), e4noRecord);
    EXPECT_EQ(reported.size(), 2u);

    // A tag that the catalogue does not know: reported, the table opens in record order.
    reported.clear();
    // The catalogue has no TRACK tag for EMPTY; mOpen still returns a handle and reports e4tag
    // once.
    DataTable *t = mOpen(*session, dir.file("EMPTY"), "TRACK");
    EXPECT_NE(t, nullptr);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].code, e4tag);
}

TEST_F(TableAccess, ValuesThatDoNotFitAreRefusedAndTheRecordKeepsItsValue)
{
    // SEQNO is N(5), so 99999 is its largest value and 100000 needs a sixth digit.
    createTable(dir.file("PLDSETUP.DBF"), "SEQNO N(5); FLAG L; DAY D", {{"99999", "T", "20250101"}});
    DataTable *t = mOpen(*session, dir.file("pldsetup"), "");
    d4top(t);
    EXPECT_EQ(dreplace(t, "SEQNO", 100000), e4value);
    // A dashed date and a flag that is neither true nor false are refused, as is the oversized
    // number; each refusal is reported.
    EXPECT_EQ(replace(t, "DAY", "2025-01-01"), e4value);
    EXPECT_EQ(replace(t, "FLAG", "maybe"), e4value);
    EXPECT_EQ(reported.size(), 3u);
    // Even after a flush, all three fields keep the values they had before the refused writes.
    d4flush(t);
    EXPECT_EQ(ifetch(t, "SEQNO"), 99999);
    EXPECT_EQ(fetch(t, "DAY"), "20250101");
    EXPECT_TRUE(tfetch(t, "FLAG"));
}

TEST_F(TableAccess, DamagedTablesOpenReadOnly)
{
    createTable(dir.file("PLDSTAT.DBF"), "MANINUM C(4)", {{"A001"}, {"A002"}, {"A003"}});
    std::string bytes = test::readFile(dir.file("PLDSTAT.DBF"));
    // Cutting four bytes leaves the third record incomplete, so only two records are counted.
    bytes.resize(bytes.size() - 4); // the last record cut short
    test::writeFile(dir.file("PLDSTAT.DBF"), bytes);
    DataTable *t = mOpen(*session, dir.file("PLDSTAT"), "");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(d4recCount(t), 2);
    d4top(t);
    // The damaged table refuses writes with e4noRecord and a read-only report.
    EXPECT_EQ(replace(t, "MANINUM", "B001"), e4noRecord);
    EXPECT_NE(reported.back().message.find("read-only"), std::string::npos);
    EXPECT_NE(d4appendBlank(t), r4success);
    d4close(t);
    // After close the file is byte for byte what was written, so nothing was written back.
    EXPECT_EQ(test::readFile(dir.file("PLDSTAT.DBF")), bytes);
}

TEST_F(TableAccess, TablesOpenedForReadingReadAsWritableOnesAndRefuseWrites)
{
    const std::string path = shipments();
    // Opened read-only, the table walks, seeks and reads exactly as the writable opens in the
    // tests above.
    DataTable *t = mOpen(*session, dir.file("s250101"), "TRACK", Access::ReadOnly);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(walk(t), (std::vector<long>{2, 4, 5, 3, 1}));
    ASSERT_EQ(d4seek(t, "1Z0000000000000002"), r4success);
    EXPECT_EQ(fetch(t, "name"), "Beta");
    EXPECT_DOUBLE_EQ(dfetch(t, "WGT"), -1);

    const std::string before = test::readFile(path);
    EXPECT_EQ(replace(t, "NAME", "Delta"), e4noRecord);
    EXPECT_NE(reported.back().message.find("read-only"), std::string::npos);
    EXPECT_NE(d4appendBlank(t), r4success);
    d4close(t);
    EXPECT_EQ(test::readFile(path), before);
}

TEST(TagCatalogue, FindsTagsByTableNameWithoutRegardToCase)
{
    // In these cases the directory and extension of the table name and the case of both names make
    // no difference, S followed by six digits takes TRACK whatever the digits, and seven digits or
    // a letter among them give no tag.
    const struct {
        const char *table;
        const char *tag;
        const char *expression;
    } cases[] = {
        {"/data/202501/S250101.DBF", "TRACK", "TRACK_NO"},
        {"s991231", "track", "TRACK_NO"},
        {"P250101.dbf", "SHIPMENTID", "SHIPMENTID"},
        {"M250101", "LEADTRACKNO", "LEADTRACKNO"},
        {"SHIPPER", "Shipper_id", "SHIPPER_ID"},
        {"shipper.DBF", "MAIN", "MAIN"},
        {"LANGUAGE", "MESSAGEID", "LANGUAGE+STR(MSGNUM,5)"},
        {"Services", "SERVICES", "KIND+STR(SLOT,2)"},
        {"TRACKDET", "TRACK_NO", "TRACK_NO"},
        {"S2501011", "TRACK", ""},
        {"SX50101", "TRACK", ""},
        {"SHIPPER", "TRACK", ""},
        {"OTHER", "CODE", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tagExpression(c.table, c.tag), c.expression) << c.table << " " << c.tag;
}

} // namespace
} // namespace zep
