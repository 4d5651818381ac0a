// The PLD file's fixed-width layouts, one table of fields per segment, and the writer that
// lays a segment's values into them. Every field has its position, width and encoding as
// the layout gives them, so a table can be held against the layout line by line; the
// writer checks that the values fit the table and that the segment has exactly its length.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace zep::pld {

// Field encodings: text (cut, then padded with blanks), literal (a fixed text, also held to
// its width), count (whole number, zero-padded) and signed S(i,d).
enum class Enc { Text, Literal, Count, Signed };

struct FieldDef {
    int pos;   // 1-based position in the segment
    int width; // bytes
    Enc enc;
    int intDigits = 0; // Signed only
    int decDigits = 0;
};

struct Layout {
    const char *name; // for messages, e.g. "*BA"
    int length;
    std::vector<FieldDef> fields;
};

// A value for a field: text for Text and Literal, a number for Count and Signed.
using Value = std::variant<std::string, double>;

// The whole segment's bytes, fields laid in order. A value of the wrong kind, a missing or
// extra value or a table whose fields do not add up to the segment's length is a fault of
// the program: it throws std::logic_error, which the upload run reports.
std::string render(const Layout &layout, const std::vector<Value> &values);

constexpr FieldDef T(int pos, int width) { return {pos, width, Enc::Text}; }
constexpr FieldDef L(int pos, int width) { return {pos, width, Enc::Literal}; }
constexpr FieldDef C(int pos, int width) { return {pos, width, Enc::Count}; }
constexpr FieldDef S(int pos, int intDigits, int decDigits)
{
    return {pos, 1 + intDigits + decDigits, Enc::Signed, intDigits, decDigits};
}

// The file header (77 bytes, before *AA).
extern const Layout kFileHeader;
// *AA file segment (47), *BA shipment segment (135), *SA trailer (9), *CA address (282).
extern const Layout kAA;
extern const Layout kBA;
extern const Layout kSA;
extern const Layout kCA;

} // namespace zep::pld
