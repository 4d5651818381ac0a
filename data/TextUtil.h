// Text helpers of the table-access library, used by every fixed-width writer and reader.
// Texts are Windows-1252 bytes; lengths count bytes.
#pragma once

#include <string>
#include <string_view>

namespace zep {

std::string CopyLeft(std::string_view s, int n);   // the first n characters
std::string CopyRight(std::string_view s, int n);  // the last n characters
// s padded on the left / right with `ch` to n characters; a longer s is returned unchanged.
std::string lPad(std::string_view s, int n, char ch);
std::string rPad(std::string_view s, int n, char ch);
// Blanks and control characters removed at the start / end.
std::string LTrim(std::string_view s);
std::string RTrim(std::string_view s);
std::string Trim(std::string_view s);
std::string DeSpace(std::string_view s); // every blank removed
std::string NumOnly(std::string_view s); // only the digits kept
bool IsAlpha(char c);                    // an ASCII letter
bool IsNumber(char c);                   // an ASCII digit
// Text that holds no control character, so that it cannot break a line of a settings file;
// `asName` also refuses a path separator ("/" or "\"), so that it never names a path.
bool PlainText(std::string_view s, bool asName);
// Leading blanks, an optional sign and the digits that follow; anything after them is
// ignored; no digits give 0. Values beyond the 64-bit range are held at its ends.
long long atoi(std::string_view s);
// A tracking number in at most 11 upper-case letters and digits (see docs/tables.md).
std::string Base26(std::string_view trackNo);
// The digits laid into a mask: each "0" of the mask takes the next digit, other mask
// characters are copied; "123456" in "00:00:00" gives "12:34:56". Missing digits leave
// blanks; an input without digits gives an empty text.
std::string myFormat(std::string_view digits, std::string_view mask);
// Upper case of ASCII letters and the accented letters of Windows-1252.
std::string UpperCase(std::string_view s);

} // namespace zep
