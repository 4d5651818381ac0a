#include "upload/Segments.h"

#include "msgfile/TMsg.h"

#include <stdexcept>

namespace zep::pld {

// clang-format off
const Layout kFileHeader{"file header", 77, {
    C(1, 4),    // 200
    L(5, 2),    // "48"
    T(7, 24),   // mailbox identifier
    T(31, 10),  // software version
    T(41, 8),   // CLOSEDATE of the first selected shipment
    C(49, 15),  // sequence number
    L(64, 2),   // "00"
    L(66, 3),   // "123"
    C(69, 9),   // 1
}};

const Layout kAA{"*AA", 47, {
    L(1, 3),    // "*AA"
    T(4, 10),   // shipper account number
    T(14, 2),   // shipper country
    T(16, 15),  // shipper tax identifier
    L(31, 1),   // "1" with server based rates, else blank
    T(32, 7),   // manifest number, characters 1-7
    T(39, 3),   // manifest number, characters 8-9, zero-padded on the left to 3
    C(42, 6),   // shipments in the file
}};

const Layout kBA{"*BA", 135, {
    L(1, 3),      // "*BA"
    T(4, 35),     // TRACK_NO of the first package
    C(39, 5),     // package count
    S(44, 15, 1), // shipment weight
    L(61, 1),     // "1" / "0" / blank
    S(62, 15, 1), // billable weight
    L(79, 3),     // "KGS" / "LBS"
    L(82, 2),     // service code
    T(84, 3),     // billing option
    L(87, 2),     // "10"
    T(89, 35),    // SH_CONTACT, blanks for combined and consolidated
    L(124, 1),    // "1" / "2" / "3"
    L(125, 2),    // "CM" / "IN"
    T(127, 3),    // CURR_TYPE or "CAD"
    C(130, 6),    // package count again
}};

const Layout kSA{"*SA", 9, {
    L(1, 3),    // "*SA"
    C(4, 6),    // segments of the shipment, *BA and *SA included
}};

const Layout kCA{"*CA", 282, {
    L(1, 3),    // "*CA"
    L(4, 2),    // address type
    T(6, 35),   // contact
    T(41, 35),  // company or person
    T(76, 35),  // line 1
    T(111, 35), // line 2
    T(146, 35), // line 3
    T(181, 30), // city
    T(211, 5),  // province or state
    T(216, 9),  // postal code without blanks
    T(225, 2),  // country
    T(227, 15), // telephone
    T(242, 16), // fax: blanks, or "1" and the fax
    T(258, 10), // account number
    T(268, 15), // tax identifier
}};
// clang-format on

std::string render(const Layout &layout, const std::vector<Value> &values)
{
    if (values.size() != layout.fields.size())
        throw std::logic_error(std::string(layout.name) + ": " + std::to_string(values.size()) + " values for "
                               + std::to_string(layout.fields.size()) + " fields");
    std::string out;
    out.reserve(static_cast<size_t>(layout.length));
    for (size_t i = 0; i < values.size(); ++i) {
        const FieldDef &f = layout.fields[i];
        if (static_cast<int>(out.size()) + 1 != f.pos)
            throw std::logic_error(std::string(layout.name) + ": field " + std::to_string(i + 1) + " should be at "
                                   + std::to_string(out.size() + 1));
        const bool text = f.enc == Enc::Text || f.enc == Enc::Literal;
        if (text != std::holds_alternative<std::string>(values[i]))
            throw std::logic_error(std::string(layout.name) + ": field " + std::to_string(i + 1) + " has a value of the wrong kind");
        if (text)
            out += TMsg::textField(std::get<std::string>(values[i]), f.width);
        else if (f.enc == Enc::Count)
            out += TMsg::countField(f.width, std::get<double>(values[i]));
        else
            out += TMsg::signedField(f.intDigits, f.decDigits, std::get<double>(values[i]));
    }
    if (static_cast<int>(out.size()) != layout.length)
        throw std::logic_error(std::string(layout.name) + " is " + std::to_string(out.size()) + " bytes, not "
                               + std::to_string(layout.length));
    return out;
}

} // namespace zep::pld
