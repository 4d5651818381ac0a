#include "upload/Segments.h"

#include "msgfile/TMsg.h"

#include <algorithm>
#include <cstring>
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
// *FA reference (43).
const Layout kFA{"*FA", 43, {
    L(1, 3),    // "*FA"
    C(4, 3),    // reference type 1 to 8
    T(7, 2),    // qualifier
    T(9, 35),   // value
}};

// *PA package (169).
const Layout kPA{"*PA", 169, {
    L(1, 3),      // "*PA"
    T(4, 35),     // package TRACK_NO
    L(39, 2),     // package type
    S(41, 6, 1),  // package weight
    T(49, 35),    // contact
    T(84, 15),    // telephone
    T(99, 35),    // blanks / "RETURNS"
    L(134, 1),    // "1" when void
    S(135, 6, 1), // dimensional weight
    S(143, 6, 2), // LENGTH
    S(152, 6, 2), // WIDTH
    S(161, 6, 2), // HEIGHT
}};

// *GA notification (376).
const Layout kGA{"*GA", 376, {
    L(1, 3),     // "*GA"
    L(4, 3),     // notification type
    L(7, 2),     // "03"
    T(9, 50),    // e-mail address
    L(59, 3),    // "FRA"/"ENG" (type 001), else blanks
    L(62, 2),    // "CA"/"US" (type 001), else blanks
    T(64, 35),   // st_name (001, 004) / sh_name
    T(99, 50),   // blanks
    T(149, 50),  // EMAILASN2 (004) / WNSFAIL
    L(199, 1),   // blank
    T(200, 15),  // blanks
    T(215, 35),  // blanks
    T(250, 35),  // blanks
    T(285, 15),  // blanks
    L(300, 2),   // subject code "01"/"02" or blanks
    T(302, 75),  // blanks
}};

// *NA message text of a notification (156).
const Layout kNAMessage{"*NA 001", 156, {
    L(1, 3),    // "*NA"
    L(4, 3),    // "001"
    T(7, 150),  // the text without line breaks
}};

// *NA invoice texts: 003 (75), 004 (256), 005 (306).
const Layout kNAComments{"*NA 003", 75, {L(1, 3), L(4, 3), T(7, 69)}};
const Layout kNADeclaration{"*NA 004", 256, {L(1, 3), L(4, 3), T(7, 250)}};
const Layout kNAOther{"*NA 005", 306, {L(1, 3), L(4, 3), T(7, 150), T(157, 150)}};

// *IA customs (86).
const Layout kIA{"*IA", 86, {
    L(1, 3),    // "*IA"
    T(4, 11),   // TRACK_NO (combined) or the first package's number in compact form
    L(15, 1),   // "1"
    T(16, 50),  // CUSTOMS_D
    T(66, 11),  // TRACK_NO when GCC, else blanks
    T(77, 3),   // broker code
    T(80, 2),   // blanks
    T(82, 5),   // blanks
}};

// *JA consolidated entry (85).
const Layout kJA{"*JA", 85, {
    L(1, 3),      // "*JA"
    T(4, 11),     // TRACK_NO
    T(15, 2),     // ST_COUNTRY after the country lookup
    T(17, 5),     // PORT_CODE, zero-padded on the left
    C(22, 4),     // non-void rows of the number
    C(26, 5),     // their PKG_COUNT
    L(31, 3),     // "KGS"/"LBS"
    S(34, 15, 1), // their TOT_WGT
    T(51, 35),    // "MULTIPLE CONSIGNEES" or ST_NAME
}};

// *KA commodity (554).
const Layout kKA{"*KA", 554, {
    L(1, 3),       // "*KA"
    T(4, 35),      // HARM_CODE, digits only
    T(39, 35),     // PART_NUM
    C(74, 3),      // line number
    T(77, 2),      // CTRY_ORG after the country lookup
    T(79, 3),      // CURR_TYPE of the shipment
    S(82, 16, 2),  // TOTAL_VAL
    S(101, 12, 6), // UNIT_VALUE
    C(120, 7),     // NUM_UNITS
    T(127, 3),     // UNIT_MEAS
    T(130, 35),    // blanks
    T(165, 8),     // blanks
    T(173, 35),    // PART_DESC1
    T(208, 35),    // PART_DESC2
    T(243, 35),    // PART_DESC3
    T(278, 15),    // blanks
    T(293, 10),    // blanks
    T(303, 10),    // blanks
    T(313, 3),     // blanks
    C(316, 10),    // 0
    T(326, 3),     // blanks
    C(329, 10),    // 0
    T(339, 10),    // blanks
    S(349, 5, 1),  // 0
    C(356, 3),     // 1
    S(359, 16, 2), // 0
    L(378, 1),     // blank
    L(379, 1),     // blank
    T(380, 140),   // COM_REMARK
    T(520, 35),    // blanks
}};

// *LA invoice (291).
const Layout kLA{"*LA", 291, {
    L(1, 3),       // "*LA"
    T(4, 8),       // SHIPDATE, blanks for returns
    S(12, 16, 2),  // invoice total
    T(31, 3),      // CURR_TYPE
    T(34, 35),     // INVOICE_NO
    T(69, 35),     // blanks
    S(104, 16, 2), // invoice total
    S(123, 16, 2), // invoice (+ freight + tax with Show Additional)
    T(142, 3),     // TERMS_SALE
    T(145, 35),    // blanks
    T(180, 35),    // blanks
    S(215, 16, 2), // freight with Show Additional, else 0
    S(234, 16, 2), // 0
    S(253, 16, 2), // 0
    S(272, 16, 2), // tax with Show Additional, else 0
    L(291, 1),     // blank
}};

// *MA export filing (40).
const Layout kMA{"*MA", 40, {
    L(1, 3),    // "*MA"
    T(4, 2),    // blanks
    L(6, 1),    // "Y"
    T(7, 28),   // AES
    L(35, 1),   // blank
    L(36, 2),   // blanks
    L(38, 1),   // blank
    L(39, 2),   // blanks
}};

// *QA dangerous-goods line, also the dry-ice declaration (1033).
const Layout kQALine{"*QA 001", 1033, {
    L(1, 3),      // "*QA"
    L(4, 3),      // "001"
    T(7, 5),      // REG_SET / "IATA"
    T(12, 2),     // REP_QTY
    T(14, 7),     // HAZ_CL_NO / "9"
    T(21, 7),     // SUB_RSK_CL
    T(28, 6),     // HAZMAT_ID / "UN1845"
    T(34, 10),    // ADR_ITM_NO
    T(44, 5),     // PACK_GR_NO / "III"
    T(49, 1),     // ADR_PK_LET
    T(50, 5),     // HAZMAT_QTY / dry-ice kilograms
    T(55, 10),    // HAZMAT_UNT / "KG"
    T(65, 4),     // HAZMAT_P_I / "904"
    T(69, 30),    // TRANS_MODE / "PASSENGER AIRCRAFT"
    T(99, 25),    // EMERG_PHON
    T(124, 150),  // HAZMAT_NAM / "DRY ICE"
    T(274, 200),  // TECH_NAME
    T(474, 255),  // HAZMAT_DSC
    T(729, 255),  // HAZMAT_P_T
    T(984, 50),   // LABEL_REQ
}};

// *QA dangerous-goods package summary (11).
const Layout kQASummary{"*QA 002", 11, {
    L(1, 3),    // "*QA"
    L(4, 3),    // "002"
    T(7, 1),    // "1" when DG_P_TYPE is 2
    T(8, 1),    // "1" when DG_P_TYPE is 1
    S(9, 1, 1), // DG_QVALUE or 0
}};

// *QA ISC type (9) and return-label payer codes (10).
const Layout kQAIsc{"*QA ISC", 9, {L(1, 3), L(4, 3), T(7, 3)}};
const Layout kQAPayers{"*QA WPW", 10, {L(1, 3), L(4, 3), L(7, 2), L(9, 2)}};
// clang-format on

void render(std::string &out, const Layout &layout, std::initializer_list<Value> values)
{
    if (values.size() != layout.fields.size())
        throw std::logic_error(std::string(layout.name) + ": " + std::to_string(values.size()) + " values for "
                               + std::to_string(layout.fields.size()) + " fields");
    // The segment's room is blanks first: a text shorter than its field leaves them as its
    // padding.
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(layout.length), ' ');
    char *segment = out.data() + start;
    int laid = 0;
    const Value *value = values.begin();
    for (size_t i = 0; i < values.size(); ++i, ++value) {
        const FieldDef &f = layout.fields[i];
        if (laid + 1 != f.pos)
            throw std::logic_error(std::string(layout.name) + ": field " + std::to_string(i + 1) + " should be at "
                                   + std::to_string(laid + 1));
        if (f.width < 0 || laid + f.width > layout.length)
            throw std::logic_error(std::string(layout.name) + ": field " + std::to_string(i + 1) + " ends past "
                                   + std::to_string(layout.length) + " bytes");
        const bool text = f.enc == Enc::Text || f.enc == Enc::Literal;
        if (text != std::holds_alternative<std::string_view>(*value))
            throw std::logic_error(std::string(layout.name) + ": field " + std::to_string(i + 1) + " has a value of the wrong kind");
        char *at = segment + laid;
        if (text) {
            const std::string_view v = *std::get_if<std::string_view>(value);
            if (!v.empty())
                std::memcpy(at, v.data(), std::min(v.size(), static_cast<size_t>(f.width)));
        } else if (f.enc == Enc::Count) {
            TMsg::putCountField(at, f.width, *std::get_if<double>(value));
        } else if (1 + f.intDigits + f.decDigits == f.width) {
            TMsg::putSignedField(at, f.intDigits, f.decDigits, *std::get_if<double>(value));
        } else {
            throw std::logic_error(std::string(layout.name) + ": field " + std::to_string(i + 1) + " is not as wide as its digits");
        }
        laid += f.width;
    }
    if (laid != layout.length)
        throw std::logic_error(std::string(layout.name) + " is " + std::to_string(laid) + " bytes, not "
                               + std::to_string(layout.length));
}

std::string render(const Layout &layout, std::initializer_list<Value> values)
{
    std::string out;
    render(out, layout, values);
    return out;
}

Builder &Builder::literal(std::string_view text)
{
    m_bytes += text;
    return *this;
}

Builder &Builder::text(std::string_view value, int width)
{
    TMsg::appendTextField(m_bytes, value, width);
    return *this;
}

Builder &Builder::count(double value, int width)
{
    TMsg::appendCountField(m_bytes, width, value);
    return *this;
}

Builder &Builder::sgn(int intDigits, int decDigits, double value)
{
    TMsg::appendSignedField(m_bytes, intDigits, decDigits, value);
    return *this;
}

int optionLength(std::string_view code)
{
    static const struct {
        const char *code;
        int length;
    } kLengths[] = {{"CDE", 60}, {"CCE", 36}, {"EDS", 6}, {"EXC", 231}, {"DVS", 28}, {"EVS", 28}, {"ALP", 6},
                    {"ERL", 6},  {"PNM", 6},  {"RSO", 6}, {"ART", 6},   {"SAT", 6},  {"RLI", 16}, {"PLI", 7},
                    {"RES", 6},  {"LPK", 6},  {"AHC", 6}, {"DAS", 17},  {"DCS", 6},  {"ADS", 6},  {"CDI", 30},
                    {"COD", 41}, {"ICE", 7},  {"PAR", 6}, {"VCD", 57}};
    if (code.empty())
        return 3;
    for (const auto &l : kLengths) {
        if (code == l.code)
            return l.length;
    }
    return -1;
}

const std::string &checkedOption(const Builder &option)
{
    const std::string &bytes = option.bytes();
    const std::string code = bytes.size() >= 6 ? bytes.substr(3, 3) : std::string();
    if (code == "LSN") {
        if (bytes.size() < 7 || bytes.size() > 17)
            throw std::logic_error("*EA LSN is " + std::to_string(bytes.size()) + " bytes");
        return bytes;
    }
    const int length = optionLength(code);
    if (length < 0 || static_cast<int>(bytes.size()) != length)
        throw std::logic_error("*EA " + code + " is " + std::to_string(bytes.size()) + " bytes, not "
                               + std::to_string(length));
    return bytes;
}

} // namespace zep::pld
