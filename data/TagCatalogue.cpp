/*
 * Finds the key expression for a table file and tag name by a linear search of a fixed catalogue.
 * tableName reduces a path to a bare table name, matches tests one entry's table pattern against
 * it, and tagExpression returns the expression of the first entry whose table and tag both match.
 */
#include "data/TagCatalogue.h"

#include "dbf/Field.h"

#include <cctype>

namespace zep {
namespace {

// A table name pattern: a literal name, or a letter followed by six digits (yymmdd) when
// `dated` is set.
struct TagEntry {
    const char *table;
    bool dated;
    const char *tag;
    const char *expression;
};

constexpr TagEntry kCatalogue[] = {
    {"S", true, "TRACK", "TRACK_NO"},
    {"P", true, "SHIPMENTID", "SHIPMENTID"},
    {"I", true, "SHIPMENTID", "SHIPMENTID"},
    {"D", true, "SHIPMENTID", "SHIPMENTID"},
    {"M", true, "LEADTRACKNO", "LEADTRACKNO"},
    {"SHIPPER", false, "MAIN", "MAIN"},
    {"SHIPPER", false, "SHIPPER_ID", "SHIPPER_ID"},
    {"LANGUAGE", false, "MESSAGEID", "LANGUAGE+STR(MSGNUM,5)"},
    {"LANGUAGE", false, "FORM", "LANGUAGE+FORMNAME+COMPNAME+PROPNAME"},
    {"SERVICES", false, "SERVICES", "KIND+STR(SLOT,2)"},
    {"SERVICES", false, "CODES", "TRACK_CODE"},
    {"COUNTRY", false, "CODE", "CODE"},
    {"CUSTOMS_CONFEDERATIONS", false, "COUNTRY", "COUNTRY"},
    {"PORTS", false, "PORT_CODE", "PORT_CODE"},
    {"TRACKHDR", false, "TRACK_NO", "TRACK_NO"},
    {"TRACKDET", false, "TRACK_NO", "TRACK_NO"},
};

std::string_view tableName(std::string_view file)
{
    const size_t slash = file.find_last_of("/\\");
    if (slash != std::string_view::npos)
        file.remove_prefix(slash + 1);
    // The size test keeps a bare ".dbf" as the name; "C:\data\S240115.DBF" becomes "S240115".
    if (file.size() > 4 && dbf::sameName(file.substr(file.size() - 4), ".DBF"))
        file.remove_suffix(4);
    return file;
}

bool matches(const TagEntry &e, std::string_view name)
{
    if (!e.dated)
        return dbf::sameName(name, e.table);
    // A dated name must be exactly seven characters, with its first letter equal to the entry's
    // and six digits after it. "SHIPPER" is also seven characters starting with S, so the digit
    // check is what keeps it from matching the dated "S" entry.
    if (name.size() != 7 || !dbf::sameName(name.substr(0, 1), e.table))
        return false;
    for (char c : name.substr(1)) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

} // namespace

std::string tagExpression(std::string_view tableFile, std::string_view tag)
{
    const std::string_view name = tableName(tableFile);
    for (const TagEntry &e : kCatalogue) {
        // A table can have several entries, like SHIPPER with MAIN and SHIPPER_ID, so the tag name
        // has to match as well; the first matching entry wins.
        if (matches(e, name) && dbf::sameName(tag, e.tag))
            return e.expression;
    }
    return {};
}

} // namespace zep
