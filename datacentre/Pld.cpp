// PLD framing: the 77-byte file header, one *AA segment, then shipments. A shipment is *BA,
// any number of inner segments and *SA, whose count is the number of the shipment's
// segments (*BA and *SA included). A segment's length follows from its identifier and, for
// *EA, *NA and *QA, from the code after it. The file ends exactly after the last *SA, and
// the *AA shipment count equals the number of shipments.
#include "datacentre/Pld.h"

#include "datacentre/Text.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>

namespace zep::dc {
namespace {

// The whole length of a segment, identifier and code included, chosen by the 3-character code
// after the identifier.
struct CodedLength {
    std::string_view code;
    std::size_t length;
};

// These are the *EA codes. LSN is missing from this table because its length varies; scanLsn
// handles it.
constexpr CodedLength kOptionLengths[] = {
    {"CDE", 60}, {"CCE", 36}, {"EDS", 6},  {"EXC", 231}, {"DVS", 28}, {"EVS", 28}, {"ALP", 6},
    {"ERL", 6},  {"PNM", 6},  {"RSO", 6},  {"ART", 6},   {"SAT", 6},  {"RLI", 16}, {"PLI", 7},
    {"RES", 6},  {"LPK", 6},  {"AHC", 6},  {"DAS", 17},  {"DCS", 6},  {"ADS", 6},  {"CDI", 30},
    {"COD", 41}, {"ICE", 7},  {"PAR", 6},  {"VCD", 57},
};
constexpr CodedLength kNoteLengths[] = {{"001", 156}, {"003", 75}, {"004", 256}, {"005", 306}};
constexpr CodedLength kQaLengths[] = {{"001", 1033}, {"002", 11}, {"ISC", 9}, {"WPW", 10}};

// Segments inside a shipment. A length of 0 means the code after the identifier decides.
struct SegmentRule {
    std::string_view id;
    std::size_t length;
    std::span<const CodedLength> codes;
};

// A linear lookup over 14 identifiers. *AA is not listed, so an *AA inside a shipment is reported
// as an unknown identifier.
constexpr SegmentRule kSegments[] = {
    {"*BA", 135, {}}, {"*SA", 9, {}},   {"*CA", 282, {}}, {"*EA", 0, kOptionLengths},
    {"*FA", 43, {}},  {"*GA", 376, {}}, {"*NA", 0, kNoteLengths},
    {"*IA", 86, {}},  {"*JA", 85, {}},  {"*KA", 554, {}}, {"*LA", 291, {}},
    {"*MA", 40, {}},  {"*QA", 0, kQaLengths}, {"*PA", 169, {}},
};

// The *AA segment is 47 bytes, and its 6-digit shipment count starts 41 bytes into it. The *SA
// count starts at byte 3, so 3 + 6 gives the 9-byte *SA.
constexpr std::size_t kAaLength = 47;
constexpr std::size_t kAaCountOffset = 41;
constexpr std::size_t kSaCountOffset = 3;
constexpr std::size_t kCountWidth = 6;
constexpr std::size_t kLsnMaxValue = 11;

// Fixed texts of the file header (offsets from 0).
struct HeaderConstant {
    std::size_t offset;
    std::string_view text;
};
// Each text is compared byte for byte at its offset. The first mismatch becomes the fault.
constexpr HeaderConstant kHeaderConstants[] = {
    {0, "0200"}, {4, "48"}, {63, "00"}, {65, "123"}, {68, "000000001"},
};
// The sequence number runs from byte 48 to byte 62, just before the constant "00" at 63.
constexpr std::size_t kSequenceOffset = 48;
constexpr std::size_t kSequenceWidth = 15;

struct Fault {
    std::size_t offset;
    std::string text;
};

// length is meaningful only when ok is true, and fault only when it is false.
struct Scan {
    std::size_t length = 0;
    bool ok = true;
    Fault fault;
};

Scan failAt(std::size_t offset, std::string text)
{
    return {0, false, {offset, std::move(text)}};
}

bool isLsnChar(char c)
{
    return isDigit(c) || (c >= 'A' && c <= 'Z');
}

// Up to `count` bytes at `pos`, quoted, with bytes outside printable ASCII as \xNN.
std::string quoted(std::string_view data, std::size_t pos, std::size_t count = 6)
{
    // At or past the end there are no bytes to show, so the message names the end instead.
    if (pos >= data.size())
        return "the end of the file";
    std::string text = "\"";
    for (char c : data.substr(pos, count)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            text += c;
        } else {
            // Four characters such as \x0A, plus the terminating zero.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            text += hex;
        }
    }
    return text + "\"";
}

std::string field(std::string_view segment, std::size_t offset, std::size_t width)
{
    // substr clamps the width to the segment's end. The segment bounds have already been checked,
    // so every offset used here lies inside.
    return trimRight(segment.substr(offset, width));
}

const SegmentRule *findRule(std::string_view id)
{
    const auto it = std::find_if(std::begin(kSegments), std::end(kSegments),
                                 [id](const SegmentRule &r) { return r.id == id; });
    return it == std::end(kSegments) ? nullptr : &*it;
}

std::string codeList(std::span<const CodedLength> codes)
{
    std::string list;
    for (const auto &c : codes)
        list += (list.empty() ? "" : " ") + std::string(c.code);
    return list;
}

// "*EALSN" followed by 1 to 11 upper-case letters or digits, up to the next segment.
Scan scanLsn(std::string_view data, std::size_t pos)
{
    // The value starts after "*EALSN". For example, "*EALSN1Z9*BA" gives a count of 3 and a
    // segment length of 9. A run longer than 11 reports its full count.
    const std::size_t valueStart = pos + 6;
    std::size_t end = valueStart;
    while (end < data.size() && isLsnChar(data[end]))
        ++end;
    const std::size_t count = end - valueStart;
    if (count == 0 || count > kLsnMaxValue) {
        return failAt(valueStart, "*EALSN needs 1 to 11 upper-case letters or digits, found " +
                                      std::to_string(count));
    }
    // The value must end at a "*" or at the end of the file. A lower-case letter or a blank right
    // after it is a fault.
    if (end < data.size() && data[end] != '*')
        return failAt(end, "expected the next segment (\"*\") after the *EALSN value, found " + quoted(data, end));
    return {6 + count, true, {}};
}

// The length of the segment of a coded rule; `pos` is the segment's start.
Scan scanCoded(std::string_view data, std::size_t pos, const SegmentRule &rule)
{
    const std::string id(rule.id);
    // An "*EA" followed directly by "*" is a 3-byte *EA with no code.
    if (rule.id == "*EA" && pos + 3 < data.size() && data[pos + 3] == '*')
        return {3, true, {}};
    // scanSegment has already checked that 3 bytes remain. This makes sure the 3-byte code fits as
    // well.
    if (data.size() - pos < 6)
        return failAt(pos + 3, "segment " + id + " needs a 3-character code, the file ends first");
    const std::string_view segmentCode = data.substr(pos + 3, 3);
    // LSN is checked before the table because it is not in it; that is also why " LSN" is added to
    // the error's list.
    if (rule.id == "*EA" && segmentCode == "LSN")
        return scanLsn(data, pos);
    for (const auto &c : rule.codes) {
        if (c.code == segmentCode)
            return {c.length, true, {}};
    }
    return failAt(pos + 3, "unknown " + id + " code " + quoted(data, pos + 3, 3) + ", expected one of " +
                               codeList(rule.codes) + (rule.id == "*EA" ? " LSN" : ""));
}

// The length of the shipment segment that starts at `pos`, checked to lie inside the file.
Scan scanSegment(std::string_view data, std::size_t pos)
{
    // The length test comes first and short-circuits, so data[pos] is never read at or past the
    // end.
    if (data.size() - pos < 3 || data[pos] != '*')
        return failAt(pos, "expected a segment identifier (\"*\" and two letters), found " + quoted(data, pos));
    const std::string_view id = data.substr(pos, 3);
    const SegmentRule *rule = findRule(id);
    if (!rule)
        return failAt(pos, "unknown segment identifier " + quoted(data, pos, 3));
    // A fixed length is taken straight from the table; a length of 0 means the code after the
    // identifier decides.
    Scan scan = rule->length ? Scan{rule->length, true, {}} : scanCoded(data, pos, *rule);
    // Every segment is checked against the bytes left, so the callers' substr calls always stay
    // inside the file.
    if (scan.ok && scan.length > data.size() - pos) {
        return failAt(pos, "segment " + std::string(id) + " needs " + std::to_string(scan.length) +
                               " bytes, the file has only " + std::to_string(data.size() - pos) + " left");
    }
    return scan;
}

std::optional<Fault> checkHeader(std::string_view data, PldFile &file)
{
    if (data.size() < kPldHeaderLength) {
        // The fault offset is the file size, which points at the place where more bytes were
        // needed.
        return Fault{data.size(), "the file header needs 77 bytes, the file has only " +
                                      std::to_string(data.size())};
    }
    for (const auto &c : kHeaderConstants) {
        if (data.substr(c.offset, c.text.size()) != c.text) {
            return Fault{c.offset, "file header: expected \"" + std::string(c.text) + "\", found " +
                                       quoted(data, c.offset, c.text.size())};
        }
    }
    const std::string_view sequence = data.substr(kSequenceOffset, kSequenceWidth);
    if (!allDigits(sequence))
        return Fault{kSequenceOffset, "file header: expected a 15-digit sequence number, found " +
                                          quoted(data, kSequenceOffset, kSequenceWidth)};
    // Mailbox is bytes 6–29, version 30–39 and close date 40–47, each with trailing blanks
    // removed.
    file.mailbox = field(data, 6, 24);
    file.softwareVersion = field(data, 30, 10);
    file.closeDate = field(data, 40, 8);
    file.sequence = std::string(sequence);
    return std::nullopt;
}

// The *AA segment after the header; its shipment count on success.
std::optional<Fault> checkAa(std::string_view data, long long &count)
{
    const std::size_t pos = kPldHeaderLength;
    // A file of exactly 77 bytes gives an empty substring here, and the message says "the end of
    // the file".
    if (data.substr(pos, 3) != "*AA")
        return Fault{pos, "expected the *AA segment after the file header, found " + quoted(data, pos)};
    if (data.size() - pos < kAaLength) {
        return Fault{pos, "segment *AA needs 47 bytes, the file has only " + std::to_string(data.size() - pos) +
                              " left"};
    }
    const std::string_view digits = data.substr(pos + kAaCountOffset, kCountWidth);
    if (!allDigits(digits))
        return Fault{pos + kAaCountOffset, "*AA: expected a 6-digit shipment count, found " +
                                               quoted(data, pos + kAaCountOffset, kCountWidth)};
    // Six checked digits are always inside 0..999999, so the result of the parse is not tested.
    parseInteger(digits, 0, 999999, count);
    return std::nullopt;
}

void takeAddress(std::string_view segment, PldShipment &shipment)
{
    // Only a *CA of type "18" (bytes 3–4) is taken. A later type-18 *CA replaces an earlier one.
    if (segment.substr(3, 2) != "18")
        return;
    shipment.hasShipTo = true;
    shipment.shipTo = {field(segment, 5, 35),   field(segment, 40, 35),  field(segment, 75, 35),
                       field(segment, 110, 35), field(segment, 180, 30), field(segment, 210, 5),
                       field(segment, 215, 9),  field(segment, 224, 2)};
}

void takePackage(std::string_view segment, PldShipment &shipment)
{
    // Tracking is bytes 3–37 and contact bytes 48–82. A "1" at byte 133 marks the package void;
    // *PA is 169 bytes long, so byte 133 is always present.
    shipment.packages.push_back({field(segment, 3, 35), field(segment, 48, 35), segment[133] == '1'});
}

// One shipment from its *BA at `pos`; `pos` moves past its *SA.
std::optional<Fault> readShipment(std::string_view data, std::size_t &pos, std::size_t index,
                                  PldShipment &shipment)
{
    const std::string ordinal = "shipment " + std::to_string(index);
    if (data.substr(pos, 3) != "*BA") {
        return Fault{pos, "expected *BA (the start of " + ordinal + ") or the end of the file, found " +
                              quoted(data, pos)};
    }
    // Counts every segment of the shipment, *BA and *SA included. For example, *BA, *PA, *SA gives
    // 3, and the *SA must then read 000003.
    long long segments = 0;
    while (true) {
        // Running out of bytes before *SA means the file ends inside the shipment.
        if (pos >= data.size())
            return Fault{pos, "the file ends inside " + ordinal + ": expected *SA"};
        const Scan scan = scanSegment(data, pos);
        if (!scan.ok)
            return scan.fault;
        const std::string_view segment = data.substr(pos, scan.length);
        const std::string_view id = segment.substr(0, 3);
        ++segments;
        // The first segment is always *BA, checked above, so a *BA that is not first means a
        // missing *SA.
        if (id == "*BA" && segments > 1)
            return Fault{pos, "*BA inside " + ordinal + ": expected *SA to end it first"};
        if (id == "*BA") {
            shipment.firstTracking = field(segment, 3, 35);
        } else if (id == "*CA") {
            takeAddress(segment, shipment);
        } else if (id == "*PA") {
            takePackage(segment, shipment);
        } else if (id == "*SA") {
            const std::string_view digits = segment.substr(kSaCountOffset, kCountWidth);
            if (!allDigits(digits))
                return Fault{pos + kSaCountOffset, "*SA: expected a 6-digit segment count, found " +
                                                       quoted(data, pos + kSaCountOffset, kCountWidth)};
            long long counted = -1;
            if (!parseInteger(digits, 0, 999999, counted) || counted != segments) {
                return Fault{pos + kSaCountOffset, "*SA count " + std::string(digits) + ", but " + ordinal +
                                                       " has " + std::to_string(segments) +
                                                       " segments (*BA and *SA included)"};
            }
            // pos moves past the *SA only on success. The caller's loop then starts the next
            // shipment from there.
            pos += scan.length;
            return std::nullopt;
        }
        pos += scan.length;
    }
}

} // namespace

PldResult readPld(std::string_view data)
{
    PldResult result;
    // Every fault becomes "offset N: text" with errorOffset = N. Header fields already read stay
    // in result.file.
    const auto fail = [&result](const Fault &fault) {
        result.ok = false;
        result.errorOffset = fault.offset;
        result.error = "offset " + std::to_string(fault.offset) + ": " + fault.text;
        return result;
    };
    if (auto fault = checkHeader(data, result.file))
        return fail(*fault);
    long long announced = 0;
    if (auto fault = checkAa(data, announced))
        return fail(*fault);
    // Shipments start at byte 124 (77 + 47).
    std::size_t pos = kPldHeaderLength + kAaLength;
    // The loop stops only at the exact end of the file. Any trailing bytes must begin another *BA,
    // so a file cannot end partway through.
    while (pos < data.size()) {
        PldShipment shipment;
        // The shipment index is 1-based, as it appears in messages.
        if (auto fault = readShipment(data, pos, result.file.shipments.size() + 1, shipment))
            return fail(*fault);
        result.file.shipments.push_back(std::move(shipment));
    }
    const auto found = static_cast<long long>(result.file.shipments.size());
    if (found != announced) {
        // A mismatch is reported at the *AA count, offset 118. For example, "000002" with one
        // shipment gives "offset 118: *AA shipment count 2, but the file holds 1 shipments".
        return fail({kPldHeaderLength + kAaCountOffset, "*AA shipment count " + std::to_string(announced) +
                                                            ", but the file holds " + std::to_string(found) +
                                                            " shipments"});
    }
    result.ok = true;
    return result;
}

} // namespace zep::dc
