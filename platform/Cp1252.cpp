/*
 * Converts text between Windows-1252 bytes and UTF-8, and upper-cases one Windows-1252 byte. Both
 * directions share one table for the bytes 0x80 to 0x9F, and every other byte stands for the code
 * point of the same value. Decoding UTF-8 takes sequences of up to four bytes and turns each
 * malformed, overlong or unmappable one into the caller's replacement byte.
 */
#include "platform/Cp1252.h"

#include <cstdint>

namespace zep {
namespace {

// Code points of the bytes 0x80 to 0x9F; 0 marks the bytes Windows-1252 leaves undefined.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,
};

char32_t toCodePoint(unsigned char byte)
{
    // A byte the table leaves undefined falls through and becomes the code point of its own value,
    // so it survives a round trip.
    if (byte >= 0x80 && byte < 0xA0 && kHigh[byte - 0x80] != 0)
        return kHigh[byte - 0x80];
    return byte;
}

// Writes at most three bytes, which covers every code point toCodePoint can return.
void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int fromCodePoint(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i) {
        // A zero entry matches the code point equal to its own byte, the reverse of toCodePoint's
        // fallthrough.
        if (kHigh[i] == cp || (kHigh[i] == 0 && cp == char32_t(0x80 + i)))
            return 0x80 + i;
    }
    return -1;
}

} // namespace

char upper1252(char c)
{
    const auto b = static_cast<unsigned char>(c);
    // Lower-case letters sit 32 above their capitals here; for example, 0xE9 becomes 0xC9.
    if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7))
        return static_cast<char>(b - 32);
    switch (b) {
    case 0x9A: return static_cast<char>(0x8A); // š
    case 0x9C: return static_cast<char>(0x8C); // œ
    case 0x9E: return static_cast<char>(0x8E); // ž
    case 0xFF: return static_cast<char>(0x9F); // ÿ
    default: return c;
    }
}

std::string cp1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        appendUtf8(out, toCodePoint(static_cast<unsigned char>(c)));
    return out;
}

std::string utf8ToCp1252(std::string_view text, char replacement)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Lead patterns 110, 1110 and 11110 give one, two and three continuation bytes; a stray
        // continuation byte or a lead of 0xF8 and above gives -1.
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
            out += replacement;
            // Only the bad lead byte is consumed, so each following byte is judged again on its
            // own.
            ++i;
            continue;
        }
        // For one continuation byte, 0x3F >> 1 is 0x1F, the five payload bits of a two-byte lead.
        char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cont & 0x3F);
        }
        // An overlong form (a code point encoded in more bytes than it needs) is malformed.
        constexpr char32_t kShortest[4] = {0, 0x80, 0x800, 0x10000};
        // For example, C0 80 decodes to 0, below 0x80, and is rejected.
        if (!ok || cp < kShortest[extra]) {
            out += replacement;
            ++i;
            continue;
        }
        i += extra + 1;
        const int byte = fromCodePoint(cp);
        out += byte < 0 ? replacement : static_cast<char>(byte);
    }
    return out;
}

} // namespace zep
