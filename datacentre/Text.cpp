/*
 * Small ASCII text helpers for byte strings: a digit test, trimming of the space character only
 * (not tabs), zero padding and strict decimal parsing within bounds.
 */
#include "datacentre/Text.h"

#include <algorithm>
#include <charconv>

namespace zep::dc {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool allDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

// trim skips leading blanks itself and hands the rest to trimRight; an empty or all-blank text
// gives an empty string.
std::string trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : trimRight(text.substr(first));
}

std::string trimRight(std::string_view text)
{
    const std::size_t end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

std::string zeroPadded(long long value, std::size_t width)
{
    std::string text = std::to_string(value);
    return std::string(width > text.size() ? width - text.size() : 0, '0') + text;
}

bool parseInteger(std::string_view text, long long low, long long high, long long &value)
{
    long long parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // from_chars stops at the first non-digit, so the end check turns away trailing text such as
    // "12a"; it also refuses a leading '+' or blank, and a number beyond long long sets ec.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

} // namespace zep::dc
