// Reads and writes of fields on the current record, and the optional reads.
#include "data/DataTable.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zep {
namespace {

// Plain ASCII for the bytes 0x80-0xFF of Windows-1252: accented letters lose their accents,
// typographic quotes and dashes become their ASCII forms, anything else a blank.
constexpr char kPlain[129] =
    "  'f\".    S'O Z " // 80
    " ''\"\" --  s'o zY" // 90
    "        \"  \"--  " // A0
    "    '  .   \"    " // B0
    "AAAAAAACEEEEIIII" // C0
    "DNOOOOOxOUUUUYTs" // D0
    "aaaaaaaceeeeiiii" // E0
    "dnooooo ouuuuyty"; // F0

// Strips trailing blanks and NULs. Whole eight-byte words of blanks are dropped from the end
// first, then single bytes. For example, "ABC" followed by 17 blanks: the words cut n from 20 to
// 12 to 4, and the byte loop cuts it to 3.
std::string_view trimRight(std::string_view s)
{
    // Wide text fields are mostly blanks: those go eight at a time.
    constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
    size_t n = s.size();
    for (std::uint64_t word = 0; n >= sizeof word; n -= sizeof word) {
        // memcpy reads the word without needing the data to be aligned.
        std::memcpy(&word, s.data() + n - sizeof word, sizeof word);
        // The first word that is not all blanks ends the fast loop; NUL padding is left to the
        // byte loop.
        if (word != kBlanks)
            break;
    }
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0'))
        --n;
    return s.substr(0, n);
}

std::string textOf(DataTable *t, const dbf::Field &f)
{
    const char *rec = t->record();
    switch (f.type) {
    case 'C': case 'D':
        return std::string(trimRight(dbf::rawValue(rec, f)));
    case 'N': case 'F': {
        // Numeric fields are stored right-aligned, so leading blanks are stripped too.
        std::string_view s = trimRight(dbf::rawValue(rec, f));
        while (!s.empty() && s.front() == ' ')
            s.remove_prefix(1);
        return std::string(s);
    }
    case 'L':
        return dbf::logicalValue(rec, f) ? "T" : "F";
    case 'M': {
        std::string text;
        std::string error;
        // A failed memo read is reported with e4read, and whatever text was read is still
        // returned.
        if (!t->table().memoText(rec, f, text, error))
            t->fail(e4read, error);
        return std::string(trimRight(text));
    }
    case 'I': case 'B': case 'Y': case 'O': {
        // Binary numbers are formatted with no decimals for 'I' and four for the other types, then
        // their leading blanks are removed.
        std::string s = dbf::formatNumber(dbf::numberValue(rec, f), 40, f.type == 'I' ? 0 : 4);
        s.erase(0, s.find_first_not_of(' '));
        return s;
    }
    default:
        return std::string(trimRight(dbf::rawValue(rec, f)));
    }
}

const dbf::Field *fieldOf(DataTable *t, std::string_view name)
{
    // A null table gives no field. t->field is the lookup that reports a missing name, unlike
    // optionalField below.
    return t ? t->field(name) : nullptr;
}

long clampToLong(double v)
{
    // NaN and infinities become 0.
    if (!std::isfinite(v))
        return 0;
    // LONG_MAX converts to a double at or above its true value, so >= catches the boundary before
    // a cast could overflow.
    if (v >= static_cast<double>(LONG_MAX))
        return LONG_MAX;
    if (v <= static_cast<double>(LONG_MIN))
        return LONG_MIN;
    // Truncates toward zero, so -3.7 gives -3.
    return static_cast<long>(std::trunc(v));
}

template <typename Setter>
int write(DataTable *t, std::string_view name, const char *what, Setter set)
{
    const dbf::Field *f = fieldOf(t, name);
    if (!f)
        return t ? e4fieldName : e4noRecord;
    char *rec = t->changeRecord(what);
    if (!rec)
        return e4noRecord;
    std::string error;
    // A setter failure is reported with the table's path, and the result of fail is passed back to
    // the caller.
    if (!set(rec, *f, error))
        return t->fail(e4value, error + " in " + t->table().path());
    return r4success;
}

// Asks whether the table has the field without reporting a missing one: the same as
// switching field-name errors off for the question and restoring them, in one lookup.
const dbf::Field *optionalField(DataTable *t, std::string_view name)
{
    return t ? t->table().field(name) : nullptr;
}

} // namespace

int d4field(DataTable *t, std::string_view name)
{
    if (!t)
        return 0;
    const dbf::Field *f = t->field(name);
    // The position is 1-based, so the third field gives 3; 0 means a null table or no such field.
    return f ? t->table().fieldIndex(name) + 1 : 0;
}

std::string fetch(DataTable *t, std::string_view field)
{
    const dbf::Field *f = fieldOf(t, field);
    return f ? textOf(t, *f) : std::string();
}

std::string EngFetch(DataTable *t, std::string_view field)
{
    std::string text = fetch(t, field);
    for (char &c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Each byte is replaced by exactly one byte, so the length of fixed-width text is kept.
        if (b >= 0x80)
            c = kPlain[b - 0x80];
        else if (b < 0x20)
            c = ' ';
    }
    return text;
}

int ifetch(DataTable *t, std::string_view field)
{
    const long v = lfetch(t, field);
    // Clamps to int range; where long is as narrow as int, the checks never fire.
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

long lfetch(DataTable *t, std::string_view field)
{
    return clampToLong(dfetch(t, field));
}

double dfetch(DataTable *t, std::string_view field)
{
    const dbf::Field *f = fieldOf(t, field);
    return f ? dbf::numberValue(t->record(), *f) : 0;
}

std::chrono::year_month_day dtfetch(DataTable *t, std::string_view field)
{
    const dbf::Field *f = fieldOf(t, field);
    // The default year_month_day is not ok(), which callers such as AddTrackingRequests test for.
    return f ? dbf::dateValue(t->record(), *f) : std::chrono::year_month_day{};
}

bool tfetch(DataTable *t, std::string_view field)
{
    const dbf::Field *f = fieldOf(t, field);
    // A missing field reads as false.
    return f && dbf::logicalValue(t->record(), *f);
}

int replace(DataTable *t, std::string_view field, std::string_view value)
{
    return write(t, field, "replace", [&](char *rec, const dbf::Field &f, std::string &error) {
        return dbf::setText(rec, f, value, error);
    });
}

int ireplace(DataTable *t, std::string_view field, long value)
{
    // Converting through double loses exactness for magnitudes beyond 2^53.
    return dreplace(t, field, static_cast<double>(value));
}

int dreplace(DataTable *t, std::string_view field, double value)
{
    return write(t, field, "replace", [&](char *rec, const dbf::Field &f, std::string &error) {
        return dbf::setNumber(rec, f, value, error);
    });
}

int treplace(DataTable *t, std::string_view field, bool value)
{
    return write(t, field, "replace", [&](char *rec, const dbf::Field &f, std::string &error) {
        return dbf::setLogical(rec, f, value, error);
    });
}

std::string optFetch(DataTable *t, std::string_view field, std::string_view fallback)
{
    const dbf::Field *f = optionalField(t, field);
    return f ? textOf(t, *f) : std::string(fallback);
}

double optDfetch(DataTable *t, std::string_view field, double fallback)
{
    const dbf::Field *f = optionalField(t, field);
    return f ? dbf::numberValue(t->record(), *f) : fallback;
}

int optIfetch(DataTable *t, std::string_view field, int fallback)
{
    // The field is looked up twice, but ifetch runs only once the field is known to exist, so no
    // missing-field report can come from it.
    return optionalField(t, field) ? ifetch(t, field) : fallback;
}

bool optTfetch(DataTable *t, std::string_view field, bool fallback)
{
    const dbf::Field *f = optionalField(t, field);
    return f ? dbf::logicalValue(t->record(), *f) : fallback;
}

} // namespace zep
