// The PLD file's fixed-width layouts, one table of fields per segment, and the writer that
// lays a segment's values into them. Every field has its position, width and encoding as
// the layout gives them, so a table can be held against the layout line by line; the
// writer checks that the values fit the table and that the segment has exactly its length.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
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

// A value for a field: text for Text and Literal, a number for Count and Signed. Texts are
// views: the values are laid out within the call that gives them.
using Value = std::variant<std::string_view, double>;

// Appends the whole segment's bytes to `out`, fields laid in order. A value of the wrong
// kind, a missing or extra value or a table whose fields do not add up to the segment's
// length is a fault of the program: it throws std::logic_error, which the upload run reports.
void render(std::string &out, const Layout &layout, std::initializer_list<Value> values);
std::string render(const Layout &layout, std::initializer_list<Value> values);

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

// *FA reference (43), *PA package (169).
extern const Layout kFA;
extern const Layout kPA;
// *GA notification (376) and its *NA 001 message (156).
extern const Layout kGA;
extern const Layout kNAMessage;
// *NA invoice texts 003 (75), 004 (256), 005 (306).
extern const Layout kNAComments;
extern const Layout kNADeclaration;
extern const Layout kNAOther;
// *IA (86), *JA (85), *KA (554), *LA (291), *MA (40).
extern const Layout kIA;
extern const Layout kJA;
extern const Layout kKA;
extern const Layout kLA;
extern const Layout kMA;
// *QA: dangerous-goods line or dry ice (1033), package summary (11), ISC (9), payers (10).
extern const Layout kQALine;
extern const Layout kQASummary;
extern const Layout kQAIsc;
extern const Layout kQAPayers;

// An *EA option segment, whose fields follow from its code: built field by field with the
// same encodings as the tables.
class Builder {
public:
    explicit Builder(std::string identifier) : m_bytes(std::move(identifier)) {}
    Builder &literal(std::string_view text);
    Builder &text(std::string_view value, int width);
    Builder &count(double value, int width);
    Builder &sgn(int intDigits, int decDigits, double value);
    const std::string &bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// The length of an *EA segment by its option code, identifier included (3 for "*EA" without
// a code; -1 for an unknown code). LSN varies with its compact tracking number.
int optionLength(std::string_view code);
// The option's bytes after checking their length against its code; a wrong length is a
// fault of the program (std::logic_error).
const std::string &checkedOption(const Builder &option);

} // namespace zep::pld
