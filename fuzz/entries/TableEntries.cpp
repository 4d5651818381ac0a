// The dBASE engine (tables, memo files, key expressions) and the file version reader.
#include "fuzz/entries/Entries.h"
#include "fuzz/entries/Scratch.h"

#include "dbf/Index.h"
#include "dbf/KeyExpr.h"
#include "dbf/Memo.h"
#include "dbf/Table.h"
#include "platform/FileVersion.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace zep::fuzz {
namespace {

using namespace zep::dbf;

// The most records read per input, and the most a table may hold for an index to be built, so that
// one input stays cheap.
constexpr std::uint32_t kMaxRecords = 1000;

// Reads every field of the first records, memo texts included, and builds an index over the
// first character or numeric field.
void readAll(Table &table)
{
    std::string error;
    // At most kMaxRecords records are read; reading stops at the first record the table cannot
    // give.
    const std::uint32_t limit = std::min(table.recordCount(), kMaxRecords);
    for (std::uint32_t r = 1; r <= limit; ++r) {
        const char *rec = table.record(r);
        if (!rec)
            break;
        for (const Field &fld : table.fields()) {
            (void)numberValue(rec, fld);
            (void)logicalValue(rec, fld);
            (void)dateValue(rec, fld);
            std::string text;
            if (fld.type == 'M')
                (void)table.memoText(rec, fld, text, error);
        }
    }
    // Only the first character or numeric field is indexed; the break comes after it even when its
    // name does not parse as an expression.
    for (const Field &fld : table.fields()) {
        if (fld.type == 'C' || fld.type == 'N') {
            auto expr = KeyExpression::parse(fld.name, table.fields(), error);
            if (expr && table.recordCount() <= kMaxRecords)
                (void)Index::build(table, std::move(expr), error);
            break;
        }
    }
}

// A table that opens for writing takes an appended record and opens again with it, still
// writable: nothing the engine accepts for writing is left damaged by a write.
bool appendKeepsTheTableWhole(const std::string &path)
{
    std::string error;
    auto table = Table::open(path, Table::Mode::ReadWrite, error);
    // A table that does not open, or opens read-only, is not a fault.
    if (!table || !table->writable())
        return true;
    const std::uint32_t before = table->recordCount();
    if (!holds(table->appendRecord(table->blankRecord().data(), error), "append to a writable table: " + error))
        return false;
    // The first handle is released before the table is opened again.
    table.reset();
    auto again = Table::open(path, Table::Mode::ReadWrite, error);
    // Each check runs only if the one before it held, so `again` is dereferenced only when it is
    // not null.
    return holds(again != nullptr, "the table does not open after an append: " + error)
           && holds(again->writable(), "the table is read-only after an append: " + again->readOnlyReason())
           && holds(again->recordCount() == before + 1, "the appended record is not counted");
}

} // namespace

bool DbfTable(const std::uint8_t *data, std::size_t size)
{
    const std::string dir = scratchDir("dbf_table");
    const std::string path = dir + "/table.dbf";
    if (dir.empty() || !writeBytes(path, data, size))
        return true;
    std::string error;
    // The read-only pass comes first; then the append check opens the same file for writing.
    if (auto table = Table::open(path, Table::Mode::ReadOnly, error))
        readAll(*table);
    return appendKeepsTheTableWhole(path);
}

// The first byte chooses the kind of memo file; the rest is the file.
bool DbfMemo(const std::uint8_t *data, std::size_t size)
{
    const std::string dir = scratchDir("dbf_memo");
    const std::string path = dir + "/memo.dbt";
    // An empty input has no kind byte and is skipped; the memo file gets the bytes after that
    // byte.
    if (size == 0 || dir.empty() || !writeBytes(path, data + 1, size - 1))
        return true;
    // Example: a first byte of 4 gives kind 1, and a first byte of 255 gives kind 0.
    const auto kind = static_cast<MemoFile::Kind>(data[0] % 3);
    std::string error;
    auto memo = MemoFile::open(path, kind, error);
    if (!memo)
        return true;
    // Block numbers run from 0, through round sizes, up to the largest uint32, so reads before,
    // inside and far past the file all run; any text that reads must be no longer than the input.
    const std::uint32_t blocks[] = {0, 1, 2, 3, 7, 8, 64, 511, 512, 4096, 100000000, 0xFFFFFFFFu};
    for (std::uint32_t block : blocks) {
        std::string text;
        if (memo->read(block, text, error) && !holds(text.size() <= size, "a memo text longer than its file"))
            return false;
    }
    return true;
}

bool KeyExpr(const std::uint8_t *data, std::size_t size)
{
    static const std::vector<Field> fields = {
        {"LANGUAGE", 'C', 1, 2, 0}, {"MSGNUM", 'N', 3, 5, 0}, {"WHEN", 'D', 8, 8, 0},
        {"MAIN", 'L', 16, 1, 0},    {"WGT", 'F', 17, 8, 2},   {"QTY", 'I', 25, 4, 0},
    };
    static const std::string record = " FR 8208202501 31T   12.50\x01\x02\x03\x04";
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::string error;
    auto expr = KeyExpression::parse(text, fields, error);
    if (!expr)
        return true;
    const std::string key = expr->evaluate(record.data());
    bool usable = false;
    (void)expr->soughtKey(text, usable);
    (void)expr->soughtKey(1.5, usable);
    // The key built from the fixed record must be exactly keyLength bytes long; the soughtKey
    // results are ignored.
    return holds(key.size() == expr->keyLength(), "a key that is not as long as the expression says");
}

bool FileVersion(const std::uint8_t *data, std::size_t size)
{
    (void)fileVersionFromBytes(std::string_view(reinterpret_cast<const char *>(data), size));
    return true;
}

} // namespace zep::fuzz
