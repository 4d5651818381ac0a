// Conversion between the 8-bit Windows-1252 text of the host's files and UTF-8.
// All data text stays Windows-1252 bytes inside the program; these two functions are the
// only crossing points (windows, command-line tools, source literals with accents).
#pragma once

#include <string>
#include <string_view>

namespace zep {

// Windows-1252 bytes to UTF-8. The five bytes Windows-1252 leaves undefined map to the
// C1 control characters of the same value, as Windows does, so every byte round-trips.
std::string cp1252ToUtf8(std::string_view text);

// UTF-8 to Windows-1252 bytes. A character Windows-1252 cannot hold, or a malformed
// UTF-8 sequence, becomes `replacement`.
std::string utf8ToCp1252(std::string_view text, char replacement = '?');

// Upper case of a Windows-1252 byte: ASCII letters and the accented letters.
char upper1252(char c);

} // namespace zep
