// Small text helpers shared by the data centre's parts: ASCII digits and blanks of byte
// texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zep::dc {

bool isDigit(char c);
// Not empty and only "0" to "9".
bool allDigits(std::string_view text);
// Blanks removed at both ends / at the end.
std::string trim(std::string_view text);
std::string trimRight(std::string_view text);
// Decimal, padded on the left with "0" to `width` (never cut).
std::string zeroPadded(long long value, std::size_t width);
// The whole text as a decimal integer from `low` to `high`; false (and `value` untouched)
// otherwise.
bool parseInteger(std::string_view text, long long low, long long high, long long &value);

} // namespace zep::dc
