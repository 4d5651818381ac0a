// PLD files for the data centre's tests, built segment by segment.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zep::test {

// `text` cut or blank-padded to `width`.
inline std::string pad(const std::string &text, std::size_t width)
{
    // Cuts first and then fills with blanks, so the result is exactly `width` bytes: pad("A111",
    // 10) gives "A111" followed by six blanks.
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}

// Zero-fills to `width` but never cuts a longer number: digits(5, 15) gives fourteen zeros then
// "5".
inline std::string digits(long long value, int width)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*lld", width, value);
    return buffer;
}

// Always 77 bytes: 4+2+24+10+8+15+2+3+9. Inside it, the sequence starts at offset 48 and the "123"
// constant at offset 65, as the framing tests rely on.
inline std::string pldHeader(long long sequence, const std::string &mailbox = "MB00000001")
{
    return "0200" "48" + pad(mailbox, 24) + pad("ZEP 9.1.0", 10) + "20250101" + digits(sequence, 15) + "00" "123" +
           "000000001";
}

// Always 47 bytes: 3+10+2+15+1+7+3+6. The shipment count begins 41 bytes into the segment.
inline std::string aaSegment(long long shipments)
{
    return "*AA" + pad("A111", 10) + "CA" + pad("", 15) + " " + pad("MAN0001", 7) + "000" + digits(shipments, 6);
}

inline std::string baSegment(const std::string &tracking)
{
    // Blank-padded to a fixed 135 bytes, so any tracking number longer than 35 characters is cut.
    return pad("*BA" + pad(tracking, 35), 135);
}

struct ShipTo {
    std::string contact = "Pat Doe";
    std::string name = "Acme Receiving";
    std::string line1 = "1 Main St";
    std::string city = "Ottawa";
    std::string province = "ON";
    std::string postal = "K1A0B1";
    std::string country = "CA";
};

inline std::string caSegment(const std::string &type, const ShipTo &to = {})
{
    // The fields fill 226 bytes (3+2+105+70+30+5+9+2), and the rest up to 282 is blank.
    return pad("*CA" + type + pad(to.contact, 35) + pad(to.name, 35) + pad(to.line1, 35) + pad("", 70) +
                   pad(to.city, 30) + pad(to.province, 5) + pad(to.postal, 9) + pad(to.country, 2),
               282);
}

inline std::string paSegment(const std::string &tracking, bool isVoid = false)
{
    std::string segment = pad("*PA" + pad(tracking, 35), 169);
    // Byte 133 of the 169-byte segment is the void flag: '1' for a voided package, blank
    // otherwise.
    segment[133] = isVoid ? '1' : ' ';
    return segment;
}

inline std::string saSegment(long long segments)
{
    return "*SA" + digits(segments, 6);
}

// *BA, the inner segments, *SA with the right count.
inline std::string shipment(const std::string &tracking, const std::vector<std::string> &inner)
{
    std::string s = baSegment(tracking);
    for (const std::string &segment : inner)
        s += segment;
    // The count includes the *BA and *SA segments themselves, so two inner segments give
    // "*SA000004".
    return s + saSegment(static_cast<long long>(inner.size()) + 2);
}

// One shipment (*CA 18 and one *PA) per tracking number.
inline std::string pldFile(long long sequence, const std::vector<std::string> &tracks,
                           const std::string &mailbox = "MB00000001")
{
    // The *AA count always equals the number of tracking numbers, which keeps the file whole.
    std::string file = pldHeader(sequence, mailbox) + aaSegment(static_cast<long long>(tracks.size()));
    for (const std::string &track : tracks)
        file += shipment(track, {caSegment("18"), paSegment(track)});
    return file;
}

} // namespace zep::test
