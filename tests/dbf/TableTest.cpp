// The .DBF file layer: creation, records, damaged headers, memo files and field values.
#include "dbf/Memo.h"
#include "dbf/Table.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace zep::dbf {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;
using namespace std::string_literals;

// Tests drive Table over real files in a temporary directory: create writes a header that is
// checked byte by byte, and open reads it back or refuses damaged headers with a message. Records
// are appended, read, rewritten and packed through the same open table. handHeader and put build
// headers by hand for layouts and damage that create does not write, and another group reads memo
// text from side files in three layouts. The last group calls the free field functions on a record
// buffer whose field starts at offset 1, after the deletion flag. kSpecs give records of 1 + 18 +
// 11 + 8 + 1 + 8 = 47 bytes.
const std::vector<FieldSpec> kSpecs = {
    {"TRACK_NO", 'C', 18, 0},
    {"LEADTRACKNO", 'C', 11, 0},
    {"WGT", 'N', 8, 2},
    {"VOID", 'L', 1, 0},
    {"SHIPDATE", 'D', 8, 0},
};

std::unique_ptr<Table> openTable(const std::string &path, std::string &error)
{
    return Table::open(path, Table::Mode::ReadWrite, error);
}

// A little-endian 16/32-bit number at `off` of a byte string.
void put(std::string &bytes, size_t off, std::uint32_t value, int size)
{
    // Writes the low byte first, so put(h, 8, 193, 2) stores 0xC1 and then 0x00.
    for (int i = 0; i < size; ++i)
        bytes[off + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A header by hand: version, count, field descriptors (name, type, length, decimals).
std::string handHeader(std::uint8_t version, std::uint32_t count,
                       const std::vector<std::tuple<std::string, char, int, int>> &fields, int extra = 0)
{
    // Lays out a 32-byte main header and one 32-byte descriptor per field, with the name (at most
    // 11 bytes) at 0, type at 11, length at 16 and decimals at 17. The 0x0D terminator and `extra`
    // zero bytes follow. Only the low byte of a length is stored, so a length above 255 needs the
    // record length patched afterwards.
    std::string h(32, '\0');
    h[0] = static_cast<char>(version);
    // Starts at 1 for the deletion flag, so one C(10) field gives an 11-byte record.
    int recordLength = 1;
    for (const auto &[name, type, len, dec] : fields) {
        std::string d(32, '\0');
        std::memcpy(d.data(), name.data(), std::min<size_t>(name.size(), 11));
        d[11] = type;
        d[16] = static_cast<char>(len & 0xFF);
        d[17] = static_cast<char>(dec);
        h += d;
        recordLength += type == 'C' ? len : len;
    }
    h += '\x0D';
    h += std::string(static_cast<size_t>(extra), '\0');
    put(h, 4, count, 4);
    // The header length counts the terminator and the extra bytes, e.g. 32 + 32 + 1 = 65 for one
    // field.
    put(h, 8, static_cast<std::uint32_t>(h.size()), 2);
    put(h, 10, static_cast<std::uint32_t>(recordLength), 2);
    return h;
}

TEST(DbfTable, CreatesTheStandardLayoutAndReadsItBack)
{
    TempDir dir;
    const std::string path = dir.file("S250101.DBF");
    std::string error;
    ASSERT_TRUE(Table::create(path, kSpecs, error)) << error;

    const std::string bytes = readFile(path);
    // A new table holds the header, 5 descriptors, the terminator and the end mark, 32 + 160 + 1 +
    // 1 = 194 bytes, with a record count of zero.
    ASSERT_EQ(bytes.size(), 32u + 5 * 32 + 1 + 1);
    EXPECT_EQ(bytes[0], '\x03');
    EXPECT_EQ(bytes.substr(4, 4), "\0\0\0\0"s);
    // The header length, 193, leaves out the end mark; the record length, 47, is below 256, so
    // byte 10 alone holds it.
    EXPECT_EQ(static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8, 32 + 5 * 32 + 1);
    EXPECT_EQ(static_cast<unsigned char>(bytes[10]), 1 + 18 + 11 + 8 + 1 + 8);
    EXPECT_EQ(bytes.substr(32 + 32, 11), "LEADTRACKNO"); // 11 characters, no terminating zero
    EXPECT_EQ(bytes[32 + 5 * 32], '\x0D');
    EXPECT_EQ(bytes.back(), '\x1A');

    auto t = openTable(path, error);
    ASSERT_TRUE(t) << error;
    ASSERT_EQ(t->fields().size(), 5u);
    // Lookup ignores case; LEADTRACKNO starts after the flag and TRACK_NO, at 1 + 18 = 19.
    EXPECT_EQ(t->field("leadtrackno")->offset, 19);
    EXPECT_EQ(t->fieldIndex("Void"), 3);
    EXPECT_EQ(t->field("NOPE"), nullptr);
    EXPECT_TRUE(t->writable());

    std::string rec = t->blankRecord();
    ASSERT_TRUE(setText(rec.data(), *t->field("TRACK_NO"), "1Z0000000000000001", error));
    ASSERT_TRUE(setNumber(rec.data(), *t->field("WGT"), 12.345, error));
    ASSERT_TRUE(t->appendRecord(rec.data(), error)) << error;
    ASSERT_TRUE(t->appendRecord(t->blankRecord().data(), error)) << error;
    EXPECT_EQ(t->recordCount(), 2u);
    t.reset();

    const std::string after = readFile(path);
    // Two 47-byte records go in before the end mark, which moves, giving 194 + 94 = 288 bytes, and
    // the count at byte 4 becomes 2.
    EXPECT_EQ(after.size(), 32u + 5 * 32 + 1 + 2 * 47 + 1);
    EXPECT_EQ(after[4], '\x02');
    EXPECT_EQ(after.back(), '\x1A');
    t = openTable(path, error);
    ASSERT_TRUE(t);
    // Record numbers start at 1; 0 and any number past the count give nullptr.
    const char *r1 = t->record(1);
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(rawValue(r1, *t->field("WGT")), "   12.35"); // halves round away from zero
    EXPECT_EQ(t->record(3), nullptr);
    EXPECT_EQ(t->record(0), nullptr);
}

TEST(DbfTable, FindsFieldsByNameHoweverTheNamesAreGivenAndHoweverOftenAsked)
{
    // Names of 1 to 11 bytes, so that every way a name is held for quick finding is met.
    const std::vector<FieldSpec> specs = {{"A", 'C', 1, 0},        {"AB", 'C', 1, 0},       {"ABC", 'C', 1, 0},
                                          {"ABCD", 'C', 1, 0},     {"ABCDEFG", 'C', 1, 0},  {"ABCDEFGH", 'C', 1, 0},
                                          {"ABCDEFGHI", 'C', 1, 0}, {"SH_ADDR1", 'C', 1, 0}, {"SH_ADDR2", 'C', 1, 0},
                                          {"LEADTRACKNO", 'C', 1, 0}};
    TempDir dir;
    std::string error;
    ASSERT_TRUE(Table::create(dir.file("F.DBF"), specs, error)) << error;
    auto t = openTable(dir.file("F.DBF"), error);
    ASSERT_TRUE(t) << error;

    // Reference answer: the index of the spec whose name equals the asked one once uppercased,
    // with equal length required, or -1. All the specs are uppercase, so this is a case-blind
    // exact match.
    const auto expected = [&](std::string_view name) {
        for (size_t i = 0; i < specs.size(); ++i) {
            if (name.size() == specs[i].name.size()
                && std::equal(name.begin(), name.end(), specs[i].name.begin(),
                              [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; }))
                return static_cast<int>(i);
        }
        return -1;
    };
    // Every name in three spellings, then names that are not there, asked from one buffer
    // whose bytes change (same address, same length) and again and again, so that a name
    // remembered from an earlier question is never taken for another.
    std::vector<std::string> asked;
    for (const FieldSpec &f : specs) {
        std::string lower = f.name;
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Each name is asked as written, in lowercase, and with only its first letter lowered.
        asked.insert(asked.end(), {f.name, lower, lower.substr(0, 1) + f.name.substr(1)});
    }
    // These are close to real names but must not match: AB with a zero byte after it, one letter
    // too many, a trailing space, an empty name, and two names longer than any field.
    asked.insert(asked.end(), {"AB\0"s, "ABCDEFGHIJ", "SH_ADDR3", "SH_ADDR1 ", "", "ABCDEFGHIJKLMNOPQ", "B",
                               "ABCDEFGHABCDEFGH"});
    // 3000 more distinct absent names, far more than the ten fields; each must give -1.
    for (int i = 0; i < 3000; ++i)
        asked.push_back("X" + std::to_string(i * 7919));
    std::string buffer;
    // Asking through the reused buffer and through the name itself must agree with the reference
    // in all three rounds.
    for (int round = 0; round < 3; ++round) {
        for (const std::string &name : asked) {
            buffer.assign(name);
            SCOPED_TRACE("\"" + name + "\"");
            ASSERT_EQ(t->fieldIndex(buffer), expected(name));
            ASSERT_EQ(t->fieldIndex(name), expected(name));
        }
    }
}

TEST(DbfTable, RefusesInvalidFieldLists)
{
    TempDir dir;
    // Each list must be refused by create: no fields, a 13-byte name, a name starting with a
    // digit, C of width 0 or 255, N(21), N(5,4), L of width 2, D of width 6, a memo field, and two
    // names that differ only in case.
    const std::vector<std::vector<FieldSpec>> bad = {
        {},
        {{"TOOLONGNAME12", 'C', 5, 0}},
        {{"1ST", 'C', 5, 0}},
        {{"A", 'C', 0, 0}},
        {{"A", 'C', 255, 0}},
        {{"A", 'N', 21, 0}},
        {{"A", 'N', 5, 4}},
        {{"A", 'L', 2, 0}},
        {{"A", 'D', 6, 0}},
        {{"A", 'M', 10, 0}},
        {{"A", 'C', 5, 0}, {"a", 'N', 5, 0}},
    };
    for (const auto &fields : bad) {
        std::string error;
        // The same file name is reused; each failing create must leave a non-empty error.
        EXPECT_FALSE(Table::create(dir.file("X.DBF"), fields, error)) << (fields.empty() ? "" : fields[0].name);
        EXPECT_FALSE(error.empty());
    }
}

TEST(DbfTable, DamagedHeadersGiveClearErrors)
{
    TempDir dir;
    // The valid base has one C(10) field, a header length of 65 with the terminator at byte 64, no
    // records and the end mark.
    const std::string good = handHeader(0x03, 0, {{"NAME", 'C', 10, 0}}) + "\x1A";
    struct Case {
        const char *what;
        std::string bytes;
        const char *expected;
    };
    // Each copy damages exactly one thing in the base header.
    std::string shortHeader = good;
    put(shortHeader, 8, 40, 2); // ends inside the first descriptor
    std::string pastFile = good;
    put(pastFile, 8, 5000, 2);
    std::string noRecord = good;
    put(noRecord, 10, 0, 2);
    std::string narrow = good;
    put(narrow, 10, 5, 2); // 1 + 10 bytes of fields do not fit 5
    std::string noTerminator = good;
    noTerminator[64] = 'X';
    // Each damaged form must fail to open with a message that contains its fragment; an
    // overwritten terminator shows up as descriptors running past the header.
    const Case cases[] = {
        {"empty file", "", "too short"},
        {"31 bytes", good.substr(0, 31), "too short"},
        {"header beyond the file", pastFile, "does not fit the file"},
        {"descriptor past the header", shortHeader, "run past the header"},
        {"no terminator", noTerminator, "run past the header"},
        {"record length 0", noRecord, "record length"},
        {"fields wider than the record", narrow, "need 11 bytes"},
        {"no fields", handHeader(0x03, 0, {}) + "\x1A", "no fields"},
        {"dBASE 7", handHeader(0x04, 0, {{"NAME", 'C', 10, 0}}), "dBASE 7"},
    };
    for (const Case &c : cases) {
        writeFile(dir.file("BAD.DBF"), c.bytes);
        std::string error;
        EXPECT_EQ(openTable(dir.file("BAD.DBF"), error), nullptr) << c.what;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    }
    std::string error;
    // A missing file fails at open with its own message.
    EXPECT_EQ(openTable(dir.file("MISSING.DBF"), error), nullptr);
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST(DbfTable, ReadsWhatIsReallyThereAndNeverWritesToADamagedFile)
{
    TempDir dir;
    // The header counts 5 records; the file holds 2 and a half.
    const std::string header = handHeader(0x03, 5, {{"NAME", 'C', 4, 0}});
    // Records are 5 bytes (flag + 4), so " AAAA" and " BBBB" are whole and " CC" is 3 bytes short.
    writeFile(dir.file("CUT.DBF"), header + " AAAA BBBB CC");
    std::string error;
    auto t = openTable(dir.file("CUT.DBF"), error);
    ASSERT_TRUE(t) << error;
    // The count is what the file really holds, 2, not the header's 5; the table turns read-only
    // and gives the reason.
    EXPECT_EQ(t->recordCount(), 2u);
    EXPECT_FALSE(t->writable());
    EXPECT_NE(t->readOnlyReason().find("counts 5 records"), std::string::npos);
    EXPECT_EQ(rawValue(t->record(2), t->fields()[0]), "BBBB");
    EXPECT_EQ(t->record(3), nullptr);
    // Writing, appending and packing are all refused, and the bytes on disk stay exactly as
    // written.
    EXPECT_FALSE(t->writeRecord(1, " ZZZZ", error));
    EXPECT_FALSE(t->appendRecord(" ZZZZ", error));
    EXPECT_FALSE(t->pack(error));
    t.reset();
    EXPECT_EQ(readFile(dir.file("CUT.DBF")), header + " AAAA BBBB CC");

    // Extra bytes after the counted records (an append cut short before its count) are
    // ignored and overwritten by the next append.
    writeFile(dir.file("LONG.DBF"), handHeader(0x03, 1, {{"NAME", 'C', 4, 0}}) + " AAAA GARB");
    // This header counts 1 record and 5 spare bytes follow; the table stays writable, and the
    // append becomes record 2 over those bytes.
    t = openTable(dir.file("LONG.DBF"), error);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->recordCount(), 1u);
    EXPECT_TRUE(t->writable());
    ASSERT_TRUE(t->appendRecord(" CCCC", error));
    EXPECT_EQ(rawValue(t->record(2), t->fields()[0]), "CCCC");
}

TEST(DbfTable, ReadsFoxProHeadersWithBacklinkAndLongCharacterFields)
{
    TempDir dir;
    // Visual FoxPro puts 263 bytes after the terminator; C lengths above 255 use the
    // decimals byte as the high byte.
    std::string h = handHeader(0x30, 1, {{"NOTE", 'C', 44, 1}, {"QTY", 'I', 4, 0}}, 263);
    // Record length 1 + 300 + 4 = 305; handHeader summed only the stored length 44, so the value
    // is patched here.
    put(h, 10, 1 + 300 + 4, 2);
    // The flag, 299 'x' and a final 'y' fill the 300-byte NOTE field, followed by 42 as a 4-byte
    // little-endian integer.
    std::string rec = " " + std::string(299, 'x') + "y" + "\x2A\x00\x00\x00"s;
    writeFile(dir.file("FOX.DBF"), h + rec + "\x1A");
    std::string error;
    auto t = openTable(dir.file("FOX.DBF"), error);
    ASSERT_TRUE(t) << error;
    // 300 is the decimals byte 1 times 256 plus the length byte 44.
    EXPECT_EQ(t->field("NOTE")->length, 300);
    EXPECT_EQ(rawValue(t->record(1), *t->field("NOTE")).back(), 'y');
    EXPECT_EQ(numberValue(t->record(1), *t->field("QTY")), 42);
}

TEST(DbfTable, PackRemovesDeletedRecordsAndKeepsTheRest)
{
    TempDir dir;
    std::string error;
    ASSERT_TRUE(Table::create(dir.file("P.DBF"), {{"K", 'C', 2, 0}}, error));
    auto t = openTable(dir.file("P.DBF"), error);
    // A leading '*' marks a record deleted, so B2 and D4 are removed.
    for (const char *rec : {" A1", "*B2", " C3", "*D4", " E5"})
        ASSERT_TRUE(t->appendRecord(rec, error));
    ASSERT_TRUE(t->pack(error)) << error;
    EXPECT_EQ(t->recordCount(), 3u);
    EXPECT_EQ(std::string(t->record(3), 3), " E5");
    t.reset();
    const std::string bytes = readFile(dir.file("P.DBF"));
    // The last 10 bytes are the three kept 3-byte records and the end mark, and no work file
    // ending in .pack is left behind.
    EXPECT_EQ(bytes.substr(bytes.size() - 10), " A1 C3 E5\x1A");
    EXPECT_FALSE(std::filesystem::exists(dir.file("P.DBF.pack")));
}

TEST(DbfTable, ReadsBlocksOfRecordsInAScanAndSingleRecordsOtherwise)
{
    TempDir dir;
    std::string error;
    ASSERT_TRUE(Table::create(dir.file("N.DBF"), {{"N", 'N', 7, 0}}, error));
    auto t = openTable(dir.file("N.DBF"), error);
    std::string rec = t->blankRecord();
    // 50000 records of N(7), each holding its own record number, so any read can be checked by its
    // value.
    for (int i = 1; i <= 50000; ++i) {
        setNumber(rec.data(), t->fields()[0], i, error);
        ASSERT_TRUE(t->appendRecord(rec.data(), error));
    }
    // Forward, backward and random order all see the right record.
    for (std::uint32_t r : {1u, 2u, 40000u, 50000u, 3u, 49999u, 12345u}) {
        const char *p = t->record(r);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(numberValue(p, t->fields()[0]), r);
    }
    // A write through the table is seen by later reads from the block.
    setNumber(rec.data(), t->fields()[0], -7, error);
    // Record 100 is read first; the write to record 101 must then show on the next read instead of
    // the bytes read before it.
    t->record(100);
    ASSERT_TRUE(t->writeRecord(101, rec.data(), error));
    EXPECT_EQ(numberValue(t->record(101), t->fields()[0]), -7);
}

// ---- memo files ----

TEST(DbfMemo, ReadsDBase3DBase4AndFoxProMemos)
{
    TempDir dir;
    std::string error;
    // Builds a memo field value: the deletion flag, then the block number right-aligned in 10
    // characters, so "1" becomes 9 spaces and a 1.
    const auto rec = [](const std::string &block) { return " " + std::string(10 - block.size(), ' ') + block; };

    // dBASE III: 512-byte blocks, text ends at 0x1A.
    std::string dbt3(512, '\0');
    // Block 1 starts at byte 512, right after the first block of zeros, and the text stops at the
    // first 0x1A.
    dbt3 += "first memo\x1A\x1A";
    writeFile(dir.file("M3.DBF"), handHeader(0x83, 1, {{"NOTES", 'M', 10, 0}}) + rec("1") + "\x1A");
    // The memo file name is given here in lowercase, unlike the table's, and must still be found.
    writeFile(dir.file("m3.dbt"), dbt3);

    // dBASE IV: block size from the header, FF FF 08 00 and a length that counts 8 bytes.
    std::string dbt4(64, '\0');
    // A block size of 64 at byte 20, so block 1 starts at byte 64.
    dbt4[20] = 64;
    // The length 0x0F = 15 includes the 8 bytes of marker and length, which leaves 7 bytes of
    // text, "seven..".
    dbt4 += "\xFF\xFF\x08\x00"s + "\x0F\x00\x00\x00"s + "seven..";
    writeFile(dir.file("M4.DBF"), handHeader(0x8B, 1, {{"NOTES", 'M', 10, 0}}) + rec("1") + "\x1A");
    writeFile(dir.file("M4.DBT"), dbt4);

    // FoxPro: big-endian block size in the header; type and length before the text.
    std::string fpt(512, '\0');
    // Bytes 6 and 7, read big-endian, give 64; the record names block 8, which starts at 8 × 64 =
    // 512, right after this 512-byte header.
    fpt[7] = 64;
    // Four bytes of type, a big-endian length of 5, then "hello".
    fpt += "\x00\x00\x00\x01\x00\x00\x00\x05"s + "hello";
    writeFile(dir.file("MF.DBF"), handHeader(0xF5, 1, {{"NOTES", 'M', 10, 0}}) + rec("8") + "\x1A");
    writeFile(dir.file("MF.FPT"), fpt);

    const std::pair<const char *, const char *> cases[] = {
        {"M3.DBF", "first memo"}, {"M4.DBF", "seven.."}, {"MF.DBF", "hello"}};
    for (const auto &[file, expected] : cases) {
        auto t = openTable(dir.file(file), error);
        ASSERT_TRUE(t) << error;
        std::string text;
        // Each table must read its single memo as exactly the expected text, with no marker or
        // padding.
        EXPECT_TRUE(t->memoText(t->record(1), t->fields()[0], text, error)) << file << ": " << error;
        EXPECT_EQ(text, expected) << file;
    }
}

TEST(DbfMemo, BadMemoReferencesAreRefusedClearly)
{
    TempDir dir;
    std::string error;
    const auto rec = [](const std::string &block) { return " " + std::string(10 - block.size(), ' ') + block; };
    writeFile(dir.file("NOMEMO.DBF"), handHeader(0x83, 1, {{"NOTES", 'M', 10, 0}}) + rec("1") + "\x1A");
    auto t = openTable(dir.file("NOMEMO.DBF"), error);
    ASSERT_TRUE(t);
    std::string text;
    // No side file exists for this table, so reading the memo fails with an error.
    EXPECT_FALSE(t->memoText(t->record(1), t->fields()[0], text, error));
    EXPECT_NE(error.find("cannot open memo file"), std::string::npos) << error;

    std::string fpt(512, '\0');
    fpt[7] = 64;
    // A length of 0x7FFFFFFF with only 5 bytes after it must be refused, not read.
    fpt += "\x00\x00\x00\x01\x7F\xFF\xFF\xFF"s + "short"; // claims 2 GB
    // The three records point at block 8 (the oversized length), at block 99 (99 × 64 = 6336, past
    // the 525-byte file), and at "x1", which is not a number.
    writeFile(dir.file("BIG.DBF"), handHeader(0xF5, 3, {{"NOTES", 'M', 10, 0}}) + rec("8") + rec("99") + rec("x1")
                                       + "\x1A");
    writeFile(dir.file("BIG.FPT"), fpt);
    t = openTable(dir.file("BIG.DBF"), error);
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->memoText(t->record(1), t->fields()[0], text, error));
    EXPECT_NE(error.find("claims more text"), std::string::npos) << error;
    EXPECT_FALSE(t->memoText(t->record(2), t->fields()[0], text, error));
    EXPECT_NE(error.find("beyond the end"), std::string::npos) << error;
    EXPECT_FALSE(t->memoText(t->record(3), t->fields()[0], text, error));
    EXPECT_NE(error.find("no block number"), std::string::npos) << error;
}

TEST(DbfTable, ReadOnlyTablesReadEveryRecordAcrossTheWholeFile)
{
    // Records of 13 bytes, some 6 MB: records straddle the edges of the read-ahead blocks,
    // and more blocks are needed than are kept; reads jump back and forth.
    TempDir dir;
    std::string error;
    const std::string path = dir.file("BIG.DBF");
    ASSERT_TRUE(Table::create(path, {{"N", 'N', 12, 0}}, error)) << error;
    // The header written by create is kept; records are added straight to the bytes, and the count
    // is patched at byte 4 afterwards.
    std::string bytes = readFile(path);
    bytes.pop_back(); // the end-of-file mark
    const std::uint32_t count = 500000;
    // The field described directly at offset 1 with width 12, so setNumber and numberValue can be
    // used without the table.
    const Field number{"N", 'N', 1, 12, 0};
    // Each record is the flag plus 12 characters, 13 bytes, and 500000 of them make 6.5 million
    // bytes.
    std::string rec(13, ' ');
    for (std::uint32_t i = 1; i <= count; ++i) {
        ASSERT_TRUE(setNumber(rec.data(), number, i, error));
        bytes += rec;
    }
    put(bytes, 4, count, 4);
    writeFile(path, bytes + "\x1A");

    auto reader = Table::open(path, Table::Mode::ReadOnly, error);
    ASSERT_TRUE(reader) << error;
    EXPECT_FALSE(reader->writable());
    EXPECT_EQ(reader->recordCount(), count);
    // Reads jump between records far apart and back again before the full forward pass below.
    for (std::uint32_t r : {1u, 2u, 80660u, 80661u, 400000u, count, 3u, 250000u, count - 1})
        EXPECT_EQ(numberValue(reader->record(r), number), r) << r;
    EXPECT_EQ(reader->record(count + 1), nullptr);
    std::uint32_t wrong = 0;
    // Counts the mismatches over a forward pass through every record instead of stopping at the
    // first one.
    for (std::uint32_t r = 1; r <= count; ++r)
        wrong += numberValue(reader->record(r), number) == r ? 0 : 1;
    EXPECT_EQ(wrong, 0u);

    // The reader cannot write.
    EXPECT_FALSE(reader->writeRecord(1, rec.data(), error));
    EXPECT_FALSE(reader->appendRecord(rec.data(), error));
}

// ---- field values ----

Field field(char type, int length, int decimals = 0)
{
    // A field at offset 1, so a test record is one flag byte followed by the stored text.
    return Field{"F", type, 1, length, decimals};
}

TEST(DbfField, ReadsStoredValues)
{
    const struct {
        Field f;
        std::string stored;
        double number;
        bool logical;
    } cases[] = {
        {field('N', 8, 2), "   12.50", 12.5, true},
        {field('N', 5), "  -42", -42, true},
        {field('N', 5), "     ", 0, false},
        {field('N', 5), "*****", 0, false},
        {field('N', 5), "  1x2", 1, true},
        {field('F', 10, 3), "    -0.125", -0.125, true},
        {field('C', 6), " 00042", 42, false},
        {field('L', 1), "T", 1, true},
        {field('L', 1), "y", 1, true},
        {field('L', 1), "?", 0, false},
        {field('L', 1), " ", 0, false},
        {field('I', 4), "\xFE\xFF\xFF\xFF"s, -2, true},
        {field('Y', 8), "\x10\x27\x00\x00\x00\x00\x00\x00"s, 1, true},
    };
    for (const auto &c : cases) {
        const std::string rec = " " + c.stored;
        EXPECT_DOUBLE_EQ(numberValue(rec.data(), c.f), c.number) << c.f.type << " [" << c.stored << "]";
        EXPECT_EQ(logicalValue(rec.data(), c.f), c.logical) << c.f.type << " [" << c.stored << "]";
    }
}

TEST(DbfField, NumbersReadAsTheCorrectlyRoundedValueOfTheirText)
{
    // Short decimals are read without from_chars; the value must be the same to the bit,
    // including the longer texts and odd forms that still go through from_chars.
    for (const std::string text : {"0.1", "-0.0", "0.3", "123456789012.345", "999999999999999",
                                   "1234567890123456", "9007199254740993", "2.675", "-.5", "5.", "1.2.3",
                                   "12-3", "0.000000000000001", "444444444444444444444444444444.4", "7e3", "-", ".", "  +12.5  "}) {
        // Each text fills a C field of its own width, so no padding is added.
        const Field f = field('C', static_cast<int>(text.size()));
        const std::string rec = " " + text;
        std::string_view digits = text;
        // The reference drops leading spaces and '+' and lets from_chars read fixed notation. That
        // stops at the first bad character, so "1.2.3" gives 1.2 and "7e3" gives 7, and it leaves
        // 0 when nothing can be read, as with "-" and ".".
        digits.remove_prefix(std::min(digits.find_first_not_of(" +"), digits.size()));
        double expected = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), expected, std::chars_format::fixed);
        const double got = numberValue(rec.data(), f);
        // Comparing bytes rather than values also tells -0.0 from 0.0 and catches a result that is
        // one bit off.
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << "[" << text << "] " << got << " " << expected;
    }
}

TEST(DbfField, ReadsDatesAndRejectsImpossibleOnes)
{
    const Field d = field('D', 8);
    // 2024 is a leap year, so 29 February is valid, and 2023 is not; blanks, a space inside, or
    // month 13 give a date that is not ok().
    const std::pair<std::string, bool> cases[] = {
        {"20240229", true}, {"20230229", false}, {"        ", false}, {"2024 101", false}, {"20241301", false}};
    for (const auto &[stored, ok] : cases) {
        const std::string rec = " " + stored;
        EXPECT_EQ(dateValue(rec.data(), d).ok(), ok) << stored;
    }
    const std::string rec = " 20250115";
    EXPECT_EQ(dateValue(rec.data(), d), std::chrono::year_month_day(std::chrono::year(2025), std::chrono::January,
                                                                    std::chrono::day(15)));
}

TEST(DbfField, WritesStoredFormsAndRefusesWhatDoesNotFit)
{
    // Each case starts from "old" bytes cut to the field width. A refused value must leave them
    // untouched and set error, and an accepted one writes the stored form with error left empty. C
    // text is cut or padded, N text rounds to its decimals and is right-aligned, blank text blanks
    // N and D, -0.01 in N(4,1) becomes " 0.0" with no minus, and L maps t and N to T and F.
    const struct {
        Field f;
        std::string text;
        bool ok;
        std::string stored;
    } textCases[] = {
        {field('C', 5), "ABCDEFG", true, "ABCDE"},
        {field('C', 5), "AB", true, "AB   "},
        {field('N', 6, 2), "3.5", true, "  3.50"},
        {field('N', 6, 2), " -3.456", true, " -3.46"},
        {field('N', 6, 2), "", true, "      "},
        {field('N', 6, 2), "12x", false, "oldold"},
        {field('N', 4), "12345", false, "oldo"},
        {field('N', 4, 1), "-0.01", true, " 0.0"},
        {field('L', 1), "t", true, "T"},
        {field('L', 1), "N", true, "F"},
        {field('L', 1), "X", false, "o"},
        {field('D', 8), "20250101", true, "20250101"},
        {field('D', 8), "", true, "        "},
        {field('D', 8), "20251301", false, "oldoldol"},
        {field('D', 8), "2025-01-01", false, "oldoldol"},
    };
    for (const auto &c : textCases) {
        std::string rec = " " + std::string("oldoldoldold").substr(0, static_cast<size_t>(c.f.length));
        std::string error;
        EXPECT_EQ(setText(rec.data(), c.f, c.text, error), c.ok) << c.f.type << " " << c.text;
        EXPECT_EQ(rec.substr(1), c.stored) << c.f.type << " " << c.text;
        EXPECT_EQ(error.empty(), c.ok) << error;
    }

    std::string rec = "       ";
    std::string error;
    // Into a C field a number is written left-aligned, "12.5" followed by two spaces.
    EXPECT_TRUE(setNumber(rec.data(), field('C', 6), 12.5, error));
    EXPECT_EQ(rec.substr(1), "12.5  ");
    // 1e6 needs 7 characters, more than N(3) holds; NaN is refused as well.
    EXPECT_FALSE(setNumber(rec.data(), field('N', 3), 1e6, error));
    EXPECT_NE(error.find("does not fit"), std::string::npos);
    EXPECT_FALSE(setNumber(rec.data(), field('N', 6), std::nan(""), error));
    // setLogical into a numeric field writes 1, right-aligned.
    EXPECT_TRUE(setLogical(rec.data(), field('N', 2), true, error));
    EXPECT_EQ(rec.substr(1, 2), " 1");
    // formatNumber right-aligns within the width. A result that rounds to zero has no minus, and
    // halves go away from zero even when the binary value lies just below (2.675, -7.125). 99.995
    // carries over to 100.00. Text longer than the width, such as 1234.50 in 6, gives an empty
    // string.
    EXPECT_EQ(formatNumber(-0.004, 6, 2), "  0.00");
    EXPECT_EQ(formatNumber(123.456, 6, 2), "123.46");
    EXPECT_EQ(formatNumber(2.675, 5, 2), " 2.68");
    EXPECT_EQ(formatNumber(-7.125, 6, 2), " -7.13");
    EXPECT_EQ(formatNumber(99.995, 6, 2), "100.00");
    EXPECT_EQ(formatNumber(0.5, 1, 0), "1");
    EXPECT_EQ(formatNumber(1e20, 24, 0), "   100000000000000000000");
    EXPECT_EQ(formatNumber(1234.5, 6, 2), "");
}

} // namespace
} // namespace zep::dbf
