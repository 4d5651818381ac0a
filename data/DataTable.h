// The state behind a table handle of TableAccess.h: the open table, its selected index tag,
// the current position and the buffer of the current record's unwritten changes.
#pragma once

#include "data/TableAccess.h"
#include "dbf/Index.h"
#include "dbf/Table.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zep {

class DataTable {
public:
    DataTable(DataSession &session, std::unique_ptr<dbf::Table> table, std::unique_ptr<dbf::Index> index);

    DataSession &session() { return m_session; }
    dbf::Table &table() { return *m_table; }
    dbf::Index *index() { return m_index.get(); }
    void replaceIndex(std::unique_ptr<dbf::Index> index) { m_index = std::move(index); }

    // The current record's bytes (its changes included); a blank record when none is current.
    const char *record()
    {
        if (m_changed)
            return m_buffer.data();
        if (!m_eof && m_recno != 0) {
            if (const char *rec = m_table->record(m_recno))
                return rec;
        }
        return blankRecord();
    }
    // The current record's bytes for changing; nullptr (reported) when none is current.
    char *changeRecord(const char *what);
    // Writes the changed record in one write and brings the index up to date.
    int flushRecord();

    bool atEof() const { return m_eof; }
    std::uint32_t recno() const { return m_recno; }
    // Moves to a record (0: none, past the end: end of file), at index position `pos`.
    void moveTo(std::uint32_t recno, size_t pos);
    void moveToEof();
    size_t indexPos() const { return m_pos; }
    // The index position of the current record (after a move in record order).
    size_t positionOfCurrent();

    // The field with that name; nullptr, reported when field-name errors are on, when missing.
    const dbf::Field *field(std::string_view name)
    {
        const dbf::Field *f = m_table->field(name);
        return f ? f : missingField(name);
    }
    int fail(int code, const std::string &message);

private:
    const char *blankRecord();
    const dbf::Field *missingField(std::string_view name);

    DataSession &m_session;
    std::unique_ptr<dbf::Table> m_table;
    std::unique_ptr<dbf::Index> m_index;
    std::string m_blank;
    std::string m_buffer;
    bool m_changed = false;
    std::uint32_t m_recno = 0;
    size_t m_pos = 0;
    bool m_eof = false;
};

} // namespace zep
