/*
 * String helpers for table text: trimming, padding, taking the left or right end, digit filtering,
 * a saturating integer parser, a package key built from a tracking number, and a digit mask
 * formatter. Letter tests are ASCII only, and uppercasing goes byte by byte through upper1252.
 */
#include "data/TextUtil.h"

#include "platform/Cp1252.h"

#include <climits>

namespace zep {
namespace {

bool isSpaceOrControl(char c)
{
    // Every byte up to 0x20 counts, so tabs, newlines and NULs are trimmed. Bytes above 0x7F are
    // compared unsigned and are kept.
    return static_cast<unsigned char>(c) <= 0x20;
}

// Base 26 with the letters A to Z as digits, `width` letters.
std::string lettersOf(unsigned long value, int width)
{
    std::string out(static_cast<size_t>(width), 'A');
    // Fills from the right, so 28 at width 5 gives "AAABC". Values of 26^width or more lose their
    // high digits.
    for (int i = width - 1; i >= 0; --i) {
        out[static_cast<size_t>(i)] = static_cast<char>('A' + value % 26);
        value /= 26;
    }
    return out;
}

bool allDigits(std::string_view s)
{
    for (char c : s) {
        if (!IsNumber(c))
            return false;
    }
    // An empty string is not all digits.
    return !s.empty();
}

} // namespace

std::string CopyLeft(std::string_view s, int n)
{
    return n <= 0 ? std::string() : std::string(s.substr(0, static_cast<size_t>(n)));
}

std::string CopyRight(std::string_view s, int n)
{
    if (n <= 0)
        return {};
    const auto k = static_cast<size_t>(n);
    return std::string(k >= s.size() ? s : s.substr(s.size() - k));
}

std::string lPad(std::string_view s, int n, char ch)
{
    const auto k = static_cast<size_t>(n < 0 ? 0 : n);
    // Strings already at or past the width come back whole and are never cut.
    return s.size() >= k ? std::string(s) : std::string(k - s.size(), ch) + std::string(s);
}

std::string rPad(std::string_view s, int n, char ch)
{
    const auto k = static_cast<size_t>(n < 0 ? 0 : n);
    return s.size() >= k ? std::string(s) : std::string(s) + std::string(k - s.size(), ch);
}

std::string LTrim(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && isSpaceOrControl(s[i]))
        ++i;
    return std::string(s.substr(i));
}

std::string RTrim(std::string_view s)
{
    size_t n = s.size();
    while (n > 0 && isSpaceOrControl(s[n - 1]))
        --n;
    return std::string(s.substr(0, n));
}

std::string Trim(std::string_view s)
{
    return LTrim(RTrim(s));
}

std::string DeSpace(std::string_view s)
{
    std::string out;
    for (char c : s) {
        if (c != ' ')
            out += c;
    }
    return out;
}

std::string NumOnly(std::string_view s)
{
    std::string out;
    for (char c : s) {
        if (IsNumber(c))
            out += c;
    }
    return out;
}

bool IsAlpha(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsNumber(char c)
{
    return c >= '0' && c <= '9';
}

bool PlainText(std::string_view s, bool asName)
{
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        // As a name, the text must also have no path separators.
        if (u < 0x20 || u == 0x7F || (asName && (c == '/' || c == '\\')))
            return false;
    }
    return true;
}

// Skips leading blanks only and stops at the first non-digit, so " 12abc" gives 12. Out-of-range
// input saturates at LLONG_MAX or LLONG_MIN.
long long atoi(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    unsigned long long value = 0;
    bool overflow = false;
    for (; i < s.size() && IsNumber(s[i]); ++i) {
        const unsigned digit = static_cast<unsigned>(s[i] - '0');
        // This test catches value*10+digit going past ULLONG_MAX before the product is formed.
        if (value > (ULLONG_MAX - digit) / 10)
            overflow = true;
        else
            value = value * 10 + digit;
    }
    // The negative limit is 2^63, so LLONG_MIN can be reached. The negation is done unsigned.
    const unsigned long long limit = negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : LLONG_MAX;
    if (overflow || value > limit)
        value = limit;
    return negative ? static_cast<long long>(0 - value) : static_cast<long long>(value);
}

std::string Base26(std::string_view trackNo)
{
    std::string clean;
    for (char c : trackNo) {
        if (IsAlpha(c) || IsNumber(c))
            clean += upper1252(c);
    }
    // "1Z", 6 shipper characters, 2 service digits, 7 serial digits, 1 check digit: the
    // shipper and the serial in five letters identify the package within its shipper.
    if (clean.size() == 18 && clean.compare(0, 2, "1Z") == 0 && allDigits(std::string_view(clean).substr(10, 7)))
        return clean.substr(2, 6) + lettersOf(std::stoul(clean.substr(10, 7)), 5);
    // Any other text keeps its last 11 letters and digits, or all of them when there are fewer.
    // The 18-character form also gives 11: six shipper characters plus five letters, and the
    // highest serial, 9999999, is below 26^5 = 11881376.
    return CopyRight(clean, 11);
}

// Each '0' in the mask takes the next digit, or a blank once the digits run out, and extra digits
// are dropped. "(613) 555-1234" with mask "000-000-0000" gives "613-555-1234". Input with no
// digits gives an empty string, not the mask.
std::string myFormat(std::string_view digits, std::string_view mask)
{
    const std::string d = NumOnly(digits);
    if (d.empty())
        return {};
    std::string out;
    size_t next = 0;
    for (char m : mask) {
        if (m == '0')
            out += next < d.size() ? d[next++] : ' ';
        else
            out += m;
    }
    return out;
}

std::string UpperCase(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        c = upper1252(c);
    return out;
}

} // namespace zep
