/*
 * Builds a new table by appending whole records. create makes and opens the file and prepares a
 * template record with logicals false and numbers 0; start copies the template into the working
 * record; the setters fill named fields; append writes the record. Setter errors are not returned.
 * Only the first one of a record is kept, and append reports it with the table's path.
 */
#include "data/BulkTable.h"

#include "data/FileUtil.h"
#include "dbf/Table.h"

namespace zep {

BulkTable::BulkTable() = default;

BulkTable::~BulkTable() = default;

bool BulkTable::create(const std::string &path, const std::vector<dbf::FieldSpec> &fields, std::string &error)
{
    // Drops the table from any earlier create before the file is made again.
    m_table.reset();
    if (!dbf::Table::create(path, fields, error))
        return false;
    m_table = dbf::Table::open(path, dbf::Table::Mode::ReadWrite, error);
    if (!m_table)
        return false;
    if (!m_table->writable()) {
        error = path + " cannot be written";
        m_table.reset();
        return false;
    }
    m_prepared = m_table->blankRecord();
    for (const dbf::Field &f : m_table->fields()) {
        std::string ignored;
        if (f.type == 'L')
            dbf::setLogical(m_prepared.data(), f, false, ignored);
        else if (f.type == 'N' || f.type == 'F')
            dbf::setNumber(m_prepared.data(), f, 0, ignored);
    }
    // An error left from an earlier table must not reach the first append.
    m_error.clear();
    return true;
}

void BulkTable::start()
{
    m_record = m_prepared;
    m_error.clear();
}

const dbf::Field *BulkTable::field(std::string_view name)
{
    const dbf::Field *f = m_table ? m_table->field(name) : nullptr;
    if (!f)
        fail("no field " + std::string(name));
    return f;
}

void BulkTable::fail(const std::string &what)
{
    // Keeps only the first error of a record. start clears it for the next record.
    if (m_error.empty())
        m_error = what;
}

void BulkTable::text(std::string_view name, std::string_view value)
{
    const dbf::Field *f = field(name);
    if (!f)
        return;
    // Only C fields are measured here; setText reports problems for the other field types.
    if (f->type == 'C' && value.size() > static_cast<size_t>(f->length)) {
        fail("\"" + std::string(value) + "\" is longer than field " + f->name);
        return;
    }
    std::string error;
    if (!dbf::setText(m_record.data(), *f, value, error))
        fail(error);
}

void BulkTable::number(std::string_view name, double value)
{
    std::string error;
    if (const dbf::Field *f = field(name); f && !dbf::setNumber(m_record.data(), *f, value, error))
        fail(error);
}

void BulkTable::logical(std::string_view name, bool value)
{
    std::string error;
    if (const dbf::Field *f = field(name); f && !dbf::setLogical(m_record.data(), *f, value, error))
        fail(error);
}

void BulkTable::date(std::string_view name, std::chrono::year_month_day value)
{
    // An invalid date stores an empty text, which leaves the field blank.
    text(name, value.ok() ? DateText(value) : std::string());
}

bool BulkTable::append(std::string &error)
{
    if (!m_table) {
        error = "the table is not open";
        return false;
    }
    if (!m_error.empty()) {
        error = m_table->path() + ": " + m_error;
        return false;
    }
    return m_table->appendRecord(m_record.data(), error);
}

bool BulkTable::close(std::string &error)
{
    if (!m_table)
        return true;
    // The table is released even when the flush fails, so a second close returns true.
    const bool ok = m_table->flush(error);
    m_table.reset();
    return ok;
}

std::uint32_t BulkTable::count() const
{
    return m_table ? m_table->recordCount() : 0;
}

} // namespace zep
