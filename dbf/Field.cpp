/*
 * Converts between the bytes a dBASE record stores for a field and text, numbers, logicals and
 * dates. The readers (numberValue, logicalValue, dateValue) take a record buffer and a Field whose
 * offset and length locate the bytes. The writers (setText, setNumber, setLogical) format a value
 * and copy it into the same place; setText parses text and hands off to setNumber or setLogical,
 * which call each other for numeric and logical fields. N and F fields hold numbers as text,
 * parsed by shortDecimal with from_chars as fallback and written by formatNumber; I, B, O and Y
 * hold little-endian binary.
 */
#include "dbf/Field.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zep::dbf {
namespace {

char fold(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

template <typename T>
T littleEndian(const char *p)
{
    T value{};
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, p, sizeof(T));
    // Byte i of the field goes to bits 8*i of the value, so the first stored byte is the least
    // significant.
    std::uint64_t raw = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        raw |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    std::memcpy(&value, &raw, sizeof(T));
    return value;
}

// The short decimals fields hold ("-1234.56": a sign, at most 15 digits, one point) read
// at `begin`, giving where they end; nullptr for anything else. The digits as a whole number
// and the power of ten are both exact doubles, so their one correctly rounded quotient is
// the value from_chars gives, without its general machinery.
const char *shortDecimal(const char *begin, const char *end, double &value)
{
    constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char *p = begin;
    const bool negative = p != end && *p == '-';
    if (negative)
        ++p;
    std::int64_t digits = 0;
    int count = 0, decimals = 0;
    bool point = false;
    // Worked example: "-12.5" gives digits 125, count 3 and decimals 1, so the value is 125 / 1e1
    // = 12.5, negated. A second point or any other byte ends the scan and is where the returned
    // pointer stops.
    for (; p != end; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (++count > 15)
                return nullptr; // longer numbers are for from_chars, before the digits overflow
            digits = digits * 10 + (*p - '0');
            decimals += point ? 1 : 0;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // A sign or point with no digit, such as "-" or ".", is not read here; from_chars then gets
    // its turn.
    if (count == 0)
        return nullptr;
    const double magnitude = static_cast<double>(digits) / kPowers[decimals];
    value = negative ? -magnitude : magnitude;
    return p;
}

// A decimal number with optional leading blanks and sign; trailing blanks are allowed when
// `whole` is false. Gives false when nothing numeric is there.
bool parseDecimal(std::string_view text, double &value, bool whole)
{
    size_t i = 0;
    // Leading blanks and NULs are skipped and one '+' is dropped, since from_chars accepts a '-'
    // but not a '+'.
    while (i < text.size() && (text[i] == ' ' || text[i] == '\0'))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    const char *begin = text.data() + i;
    const char *end = text.data() + text.size();
    const char *ptr = shortDecimal(begin, end, value);
    if (!ptr) {
        const auto [last, ec] = std::from_chars(begin, end, value, std::chars_format::fixed);
        if (ec != std::errc() || last == begin)
            return false;
        ptr = last;
    }
    // With `whole`, only blanks may follow the number. "1e5" reads as 1 and stops at 'e', because
    // the fixed format takes no exponent, so it is rejected here but gives 1 when `whole` is
    // false.
    if (whole) {
        for (; ptr != end; ++ptr) {
            if (*ptr != ' ')
                return false;
        }
    }
    return true;
}

bool isBlank(std::string_view text)
{
    for (char c : text) {
        if (c != ' ' && c != '\0')
            return false;
    }
    return true;
}

// The message for a value that is not of the field's kind.
std::string notA(std::string_view text, const char *what, const Field &f)
{
    std::string message;
    message.reserve(text.size() + f.name.size() + 40);
    message.append(1, '"').append(text).append("\" is not ").append(what);
    message.append(" (field ").append(f.name).append(")");
    return message;
}

// The shortest decimal text that reads back as `value`.
std::string shortest(double value)
{
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, ptr) : std::string();
}

void fill(char *rec, const Field &f, std::string_view text, bool rightAlign)
{
    char *dst = rec + f.offset;
    // The whole field is blanked first so a shorter value leaves no bytes of the previous one; at
    // most f.length bytes are copied.
    std::memset(dst, ' ', static_cast<size_t>(f.length));
    const size_t n = std::min(text.size(), static_cast<size_t>(f.length));
    if (n > 0) // an empty view may hold no pointer at all
        std::memcpy(rightAlign ? dst + f.length - n : dst, text.data(), n);
}

} // namespace

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

bool isNumeric(const Field &f)
{
    switch (f.type) {
    case 'N': case 'F': case 'I': case 'B': case 'Y': case 'O':
        return true;
    default:
        return false;
    }
}

double numberValue(const char *rec, const Field &f)
{
    const std::string_view raw = rawValue(rec, f);
    double value = 0;
    switch (f.type) {
    // Binary types are read only at their standard widths (4 for I, 8 for B, O and Y), and any
    // other width reads as 0. Y is a count of ten-thousandths, so a stored 123450 reads as 12.345.
    case 'I':
        return f.length == 4 ? littleEndian<std::int32_t>(raw.data()) : 0;
    case 'B':
    case 'O':
        return f.length == 8 ? littleEndian<double>(raw.data()) : 0;
    case 'Y':
        return f.length == 8 ? static_cast<double>(littleEndian<std::int64_t>(raw.data())) / 10000.0 : 0;
    case 'L':
        return logicalValue(rec, f) ? 1 : 0;
    case 'N': case 'F': case 'C': case 'D':
        // Text forms are read with trailing text allowed, so a date's eight digits read as one
        // whole number and "12abc" reads as 12; a non-finite result also reads as 0.
        return parseDecimal(raw, value, false) && std::isfinite(value) ? value : 0;
    default:
        return 0;
    }
}

bool logicalValue(const char *rec, const Field &f)
{
    if (f.type != 'L' && f.type != 'C')
        return numberValue(rec, f) != 0;
    size_t i = 0;
    const std::string_view raw = rawValue(rec, f);
    // Leading blanks are skipped only in a C field. In an L field the first byte decides, so a
    // blank or unset L field is false.
    while (f.type == 'C' && i < raw.size() && raw[i] == ' ')
        ++i;
    if (i >= raw.size())
        return false;
    const char c = raw[i];
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

std::chrono::year_month_day dateValue(const char *rec, const Field &f)
{
    const std::string_view raw = rawValue(rec, f);
    // The first eight bytes must be digits: four for the year, two for the month and two for the
    // day. A non-digit, or a date the calendar lacks such as month 13, gives the default value,
    // whose month 0 makes ok() false.
    if (raw.size() < 8 || (f.type != 'D' && f.type != 'C'))
        return {};
    int parts[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    size_t pos = 0;
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < widths[k]; ++i, ++pos) {
            const char c = raw[pos];
            if (c < '0' || c > '9')
                return {};
            parts[k] = parts[k] * 10 + (c - '0');
        }
    }
    const std::chrono::year_month_day d{std::chrono::year(parts[0]),
                                        std::chrono::month(static_cast<unsigned>(parts[1])),
                                        std::chrono::day(static_cast<unsigned>(parts[2]))};
    return d.ok() ? d : std::chrono::year_month_day{};
}

std::string formatNumber(double value, int width, int decimals)
{
    if (!std::isfinite(value) || width <= 0 || decimals < 0 || decimals > 30)
        return {};
    // The shortest text that reads back as the value, rounded half away from zero in decimal:
    // 7.125 and 2.675 round to 7.13 and 2.68, as a person reading them expects.
    char buf[400];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    if (ec != std::errc())
        return {};
    std::string digits(buf, ptr);
    const size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : digits.substr(point + 1);
    // Only the first digit dropped decides the rounding. Worked example: 9.995 to 2 decimals has
    // fraction "995", so digit '5' rounds up, and the carry turns "999" into "1000", giving 10.00.
    const bool roundUp = fraction.size() > static_cast<size_t>(decimals)
                         && fraction[static_cast<size_t>(decimals)] >= '5';
    fraction.resize(static_cast<size_t>(decimals), '0');
    std::string all = whole + fraction;
    if (roundUp) {
        size_t i = all.size();
        while (i > 0 && all[i - 1] == '9')
            all[--i] = '0';
        if (i == 0)
            all.insert(all.begin(), '1');
        else
            ++all[i - 1];
    }
    const size_t dec = static_cast<size_t>(decimals);
    const bool negative = value < 0 && all.find_first_not_of('0') != std::string::npos; // no "-0.00"
    // The length counts the digits, the point when there are decimals, and the sign. For example,
    // -7.125 with width 8 and decimals 2 gives "713" and length 5, so three blanks lead to "
    // -7.13"; a longer result does not fit and gives empty.
    const size_t length = all.size() + (dec > 0 ? 1 : 0) + (negative ? 1 : 0);
    if (length > static_cast<size_t>(width))
        return {};
    std::string text(static_cast<size_t>(width) - length, ' ');
    if (negative)
        text += '-';
    text.append(all, 0, all.size() - dec);
    if (dec > 0) {
        text += '.';
        text.append(all, all.size() - dec, dec);
    }
    return text;
}

bool setText(char *rec, const Field &f, std::string_view text, std::string &error)
{
    switch (f.type) {
    case 'C':
        fill(rec, f, text, false);
        return true;
    case 'N': case 'F': case 'I': case 'B': case 'Y': case 'O': {
        // Blank input clears an N or F field to blanks; the binary types have no blank form and
        // store 0.
        if (isBlank(text)) {
            if (f.type == 'N' || f.type == 'F') {
                fill(rec, f, {}, false);
                return true;
            }
            return setNumber(rec, f, 0, error);
        }
        double value = 0;
        if (!parseDecimal(text, value, true)) {
            error = notA(text, "a number", f);
            return false;
        }
        return setNumber(rec, f, value, error);
    }
    case 'L': {
        size_t i = 0;
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i == text.size()) {
            fill(rec, f, " ", false);
            return true;
        }
        // Only the first non-blank character is checked, so "yes" is true, "No" is false and "Tx"
        // is true; an all-blank text stores a blank, meaning unset.
        const char c = fold(text[i]);
        if (c != 'T' && c != 'Y' && c != 'F' && c != 'N') {
            error = notA(text, "a logical value", f);
            return false;
        }
        return setLogical(rec, f, c == 'T' || c == 'Y', error);
    }
    case 'D': {
        if (isBlank(text)) {
            fill(rec, f, {}, false);
            return true;
        }
        // dateValue reads from a record, so the text is checked as a record of its own, at offset
        // 0 of a copy of its first eight bytes; the text must also be exactly eight bytes long.
        Field probe = f;
        probe.offset = 0;
        const std::string padded(text.substr(0, 8));
        if (text.size() != 8 || !dateValue(padded.c_str(), probe).ok()) {
            error = notA(text, "a date CCYYMMDD", f);
            return false;
        }
        fill(rec, f, text, false);
        return true;
    }
    default:
        error = std::string("field ") + f.name + " of type " + f.type + " cannot be written";
        return false;
    }
}

bool setNumber(char *rec, const Field &f, double value, std::string &error)
{
    if (!std::isfinite(value)) {
        error = "not a finite number (field " + f.name + ")";
        return false;
    }
    char *dst = rec + f.offset;
    switch (f.type) {
    case 'N': case 'F': {
        const std::string text = formatNumber(value, f.length, f.decimals);
        if (text.empty()) {
            error = "the value " + shortest(value) + " does not fit field " + f.name
                    + " (width " + std::to_string(f.length) + ")";
            return false;
        }
        // formatNumber pads to exactly f.length bytes, so this copy fills the whole field.
        std::memcpy(dst, text.data(), text.size());
        return true;
    }
    case 'C': {
        const std::string text = shortest(value);
        if (text.size() > static_cast<size_t>(f.length)) {
            error = "the value " + text + " does not fit field " + f.name;
            return false;
        }
        fill(rec, f, text, false);
        return true;
    }
    case 'L':
        return setLogical(rec, f, value != 0, error);
    case 'I': case 'B': case 'O': case 'Y': {
        if (f.length != (f.type == 'I' ? 4 : 8)) {
            error = "field " + f.name + " has an unexpected width";
            return false;
        }
        std::uint64_t raw = 0;
        if (f.type == 'I') {
            // The range is checked before truncating toward zero, so 3.9 stores 3 and -3.9 stores
            // -3.
            if (value < INT32_MIN || value > INT32_MAX) {
                error = "the value does not fit field " + f.name;
                return false;
            }
            raw = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::trunc(value)));
        } else if (f.type == 'Y') {
            // Y stores ten-thousandths rounded half away from zero, so 1.23456 becomes 12346.
            raw = static_cast<std::uint64_t>(static_cast<std::int64_t>(std::llround(value * 10000.0)));
        } else {
            std::memcpy(&raw, &value, sizeof raw);
        }
        // Bytes go out least significant first, the order numberValue reads them back in.
        for (int i = 0; i < f.length; ++i)
            dst[i] = static_cast<char>((raw >> (8 * i)) & 0xFF);
        return true;
    }
    default:
        error = std::string("field ") + f.name + " of type " + f.type + " cannot hold a number";
        return false;
    }
}

bool setLogical(char *rec, const Field &f, bool value, std::string &error)
{
    switch (f.type) {
    case 'L': case 'C':
        fill(rec, f, value ? "T" : "F", false);
        return true;
    case 'N': case 'F': case 'I': case 'B': case 'O': case 'Y':
        // Numeric fields take 1 for true and 0 for false, through setNumber's checks for each
        // type.
        return setNumber(rec, f, value ? 1 : 0, error);
    default:
        error = std::string("field ") + f.name + " of type " + f.type + " cannot hold a logical value";
        return false;
    }
}

} // namespace zep::dbf
