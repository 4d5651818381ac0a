// Test tables: create a .DBF from a compact schema and rows of stored-form texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zep::test {

using Rows = std::vector<std::vector<std::string>>;

// `schema` lists the fields as "NAME TYPE(WIDTH[,DECIMALS])" separated by ";", for example
// "TRACK_NO C(35); SHIPMENTID N(10,0); VOID L; SHIPDATE D" (L and D need no width).
// Each row gives the fields' values in schema order as replace() takes them ("T"/"F",
// CCYYMMDD, numbers as text); a row may be shorter than the schema. A value "*" in an extra
// column after the last field marks the record deleted. Fails the test on any error.
void createTable(const std::string &path, std::string_view schema, const Rows &rows = {});

// A field of record `recno` of the table at `path`, as fetch reads it.
std::string fieldOf(const std::string &path, long recno, const char *field);

} // namespace zep::test
