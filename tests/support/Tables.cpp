/*
 * Writes and reads DBF tables for tests. createTable parses a schema string into field specs,
 * creates the file with dbf::Table::create, then reopens it through a data session to append the
 * rows positionally. Any error the session reports during this fails the test. fieldOf opens a
 * table through its own session to read one field of one record.
 */
#include "tests/support/Tables.h"

#include "data/TableAccess.h"
#include "dbf/Table.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zep::test {
namespace {

std::string trimmed(std::string s)
{
    const size_t a = s.find_first_not_of(' ');
    const size_t b = s.find_last_not_of(' ');
    // An empty or all-blank string gives an empty result.
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::vector<dbf::FieldSpec> parseSchema(std::string_view schema)
{
    std::vector<dbf::FieldSpec> fields;
    std::stringstream in{std::string(schema)};
    std::string item;
    while (std::getline(in, item, ';')) {
        item = trimmed(item);
        if (item.empty())
            continue;
        dbf::FieldSpec f;
        const size_t blank = item.find(' ');
        f.name = item.substr(0, blank);
        const std::string type = trimmed(item.substr(blank == std::string::npos ? item.size() : blank));
        f.type = type.empty() ? 'C' : type[0];
        // L and D get widths 1 and 8 unless a width is given, other types without parentheses get
        // 0, and an item without a type becomes 'C'.
        f.length = f.type == 'L' ? 1 : f.type == 'D' ? 8 : 0;
        const size_t open = type.find('(');
        if (open != std::string::npos) {
            // stoi stops at the comma or closing parenthesis, so "N(10,1)" gives length 10 and
            // decimals 1.
            f.length = std::stoi(type.substr(open + 1));
            const size_t comma = type.find(',', open);
            if (comma != std::string::npos)
                f.decimals = std::stoi(type.substr(comma + 1));
        }
        fields.push_back(f);
    }
    return fields;
}

} // namespace

void createTable(const std::string &path, std::string_view schema, const Rows &rows)
{
    const auto fields = parseSchema(schema);
    std::string error;
    // ASSERT in a void function returns from createTable only; the calling test goes on unless it
    // checks for failures itself.
    ASSERT_TRUE(dbf::Table::create(path, fields, error)) << error;
    auto session = OpenData();
    session->setReporter([](int code, const std::string &message) {
        ADD_FAILURE() << "table error " << code << ": " << message;
    });
    DataTable *t = mOpen(*session, path, "");
    ASSERT_NE(t, nullptr);
    for (const auto &row : rows) {
        ASSERT_EQ(d4appendBlank(t), r4success);
        // Values past the last field are not written.
        for (size_t i = 0; i < row.size() && i < fields.size(); ++i)
            ASSERT_EQ(replace(t, fields[i].name, row[i]), r4success) << fields[i].name << "=" << row[i];
        // One extra value "*" after the last field marks the record deleted once it has been
        // filled.
        if (row.size() > fields.size() && row[fields.size()] == "*")
            d4delete(t);
    }
    d4close(t);
}

std::string fieldOf(const std::string &path, long recno, const char *field)
{
    auto session = OpenData();
    DataTable *t = mOpen(*session, path, "");
    d4go(t, recno);
    const std::string value = fetch(t, field);
    d4close(t);
    return value;
}

} // namespace zep::test
