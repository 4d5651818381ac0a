// A dBASE table file (.DBF) of dBASE III+/IV or FoxPro: header and field descriptors,
// records read and written by number, append, pack, and table creation from a field list.
// Memo fields are read from the .DBT/.FPT file beside the table (see Memo.h).
#pragma once

#include "dbf/Field.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zep::dbf {

class MemoFile;

class Table {
public:
    enum class Mode { ReadOnly, ReadWrite };

    ~Table();
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    // Opens the table at `path` (exact file name; callers resolve case first). ReadWrite
    // falls back to read-only when the file cannot be written. A file whose header does not
    // describe its records gives nullptr and a readable reason in `error`; a file that holds
    // fewer records than its header claims opens read-only with the records really there.
    static std::unique_ptr<Table> open(const std::string &path, Mode mode, std::string &error);

    // Creates a new dBASE III table (no memo fields) with the given fields, replacing any
    // file of that name. False with a reason in `error` for an invalid field list or an I/O
    // failure.
    static bool create(const std::string &path, const std::vector<FieldSpec> &fields,
                       std::string &error);

    const std::string &path() const { return m_path; }
    std::uint8_t version() const { return m_version; }
    const std::vector<Field> &fields() const { return m_fields; }
    // The field with that name, compared without regard to case; nullptr when missing.
    const Field *field(std::string_view name) const
    {
        const int i = fieldIndex(name);
        return i < 0 ? nullptr : &m_fields[static_cast<size_t>(i)];
    }
    int fieldIndex(std::string_view name) const;
    std::uint32_t recordCount() const { return m_count; }
    int recordLength() const { return m_recordLength; }
    std::uint32_t headerLength() const { return m_headerLength; }
    bool writable() const { return m_writable; }
    // Why the table is open read-only although writing was asked for; empty otherwise.
    const std::string &readOnlyReason() const { return m_readOnlyReason; }

    // The bytes of record `recno` (1-based), valid until the next call on this table that
    // reads, writes or appends; nullptr when out of range or unreadable.
    const char *record(std::uint32_t recno)
    {
        // Most reads are of the block read or found last (a record's fields one after
        // another); that block is also the one used most recently.
        if (m_last && recno - m_last->first < m_last->count)
            return m_last->bytes.data() + size_t(recno - m_last->first) * size_t(m_recordLength);
        return findRecord(recno);
    }
    // Writes record `recno` whole, in one positioned write.
    bool writeRecord(std::uint32_t recno, const char *bytes, std::string &error);
    // Appends a record; its number is recordCount() afterwards.
    bool appendRecord(const char *bytes, std::string &error);
    // Removes the records marked deleted, by writing a packed copy and replacing the file.
    bool pack(std::string &error);
    // Writes the header (record count, date of last update) when the table was changed.
    bool flush(std::string &error);

    // The text of a memo field of `rec`; false with a reason when it cannot be read.
    bool memoText(const char *rec, const Field &f, std::string &text, std::string &error);

    // A record of blanks, as appended by "append blank".
    std::string blankRecord() const;

private:
    Table() = default;
    bool parseHeader(const std::string &header, std::uint64_t fileSize, std::string &error);
    void buildNameTable();
    std::uint64_t recordOffset(std::uint64_t recno) const;
    const char *findRecord(std::uint32_t recno);
    bool loadBlock(std::uint32_t recno);
    void loadSmallTable();
    bool writeHeader(std::string &error);
    bool openMemo(std::string &error);

    std::string m_path;
    int m_fd = -1;
    bool m_writable = false;
    bool m_dirty = false;
    std::string m_readOnlyReason;
    std::uint8_t m_version = 0;
    std::uint32_t m_count = 0;
    std::uint32_t m_headerLength = 0;
    int m_recordLength = 0;
    std::vector<Field> m_fields;
    int findField(std::string_view name) const;

    // Field numbers by the names callers asked for, exactly as asked: a two-way cache keyed
    // by the name's bytes and length (names of up to 16 bytes).
    struct LookupCache {
        std::uint64_t head = 0, tail = 0; // the first and the last 8 bytes (they may overlap)
        std::uint32_t size = ~0u;         // ~0: an empty slot
        int index = -1;
    };
    static constexpr int kLookupBits = 10; // 512 pairs of slots: room for the some 200 names of a shipment row
    mutable std::vector<LookupCache> m_lookups;

    std::vector<std::uint32_t> m_nameHash; // folded hash of each field's name
    std::vector<int> m_nameSlots;          // open-addressing table of field numbers by hash

    // Blocks of records read in one go: records first .. first + count - 1. A few are kept,
    // the least recently used replaced, so that going back a little finds its record.
    struct Block {
        std::vector<char> bytes;
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        std::uint64_t used = 0;
        char *at(std::uint32_t recno, int recordLength)
        {
            return (recno >= first && recno < first + count)
                       ? bytes.data() + size_t(recno - first) * size_t(recordLength)
                       : nullptr;
        }
    };
    static constexpr size_t kBlocks = 4;
    Block m_blocks[kBlocks];
    Block *m_last = nullptr;       // the block read or found most recently
    std::uint64_t m_clock = 0;
    std::uint32_t m_readAhead = 1; // records read at the next miss in a run of sequential reads
    std::uint32_t m_sequentialMisses = 0; // misses in a row, each at the record after the last block
    bool m_whole = false;          // the first block holds every record
    void dropBlocks();

    std::unique_ptr<MemoFile> m_memo;
    bool m_memoTried = false;
    std::string m_memoError;
};

} // namespace zep::dbf
