// BulkTable: a new table filled record by record at the speed of the disk, for generated
// data (the demo installation, benchmarks). Each record starts as a copy of a prepared
// buffer (texts and dates blank, numbers 0, logicals F), takes its values by field name and
// is appended whole; the table-access layer would instead keep an index and write a record
// each time its handle moves.
#pragma once

#include "dbf/Field.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zep::dbf {
class Table;
}

namespace zep {

class BulkTable {
public:
    BulkTable();
    ~BulkTable();
    BulkTable(const BulkTable &) = delete;
    BulkTable &operator=(const BulkTable &) = delete;

    // Creates the table at `path` (replacing a file of that name) and opens it for appends;
    // false with the reason.
    bool create(const std::string &path, const std::vector<dbf::FieldSpec> &fields, std::string &error);

    // Starts the next record from the prepared buffer.
    void start();
    // Values of the current record. A field the table lacks, a text longer than its field or
    // a number that does not fit is an error that the next append reports.
    void text(std::string_view field, std::string_view value);
    void number(std::string_view field, double value);
    void logical(std::string_view field, bool value);
    void date(std::string_view field, std::chrono::year_month_day value);
    // Appends the current record; false with the first error of the record.
    bool append(std::string &error);
    // Writes the header and closes the file; false with the reason.
    bool close(std::string &error);

    std::uint32_t count() const;

private:
    const dbf::Field *field(std::string_view name);
    void fail(const std::string &what);

    std::unique_ptr<dbf::Table> m_table;
    std::string m_prepared;
    std::string m_record;
    std::string m_error;
};

} // namespace zep
