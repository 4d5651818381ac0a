// Working files of the fuzz entries: a directory per target in a directory of this process,
// removed when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zep {
class DataSession;
}

namespace zep::fuzz {

// The working directory of `target` (made when missing); empty when it cannot be made.
std::string scratchDir(std::string_view target);
// Writes the bytes into `path`; false when that fails.
bool writeBytes(const std::string &path, const std::uint8_t *data, std::size_t size);
std::string readBytes(const std::string &path);
// The names in a directory.
std::vector<std::string> namesIn(const std::string &dir);
// A data session that reports nothing (the entries provoke errors on purpose).
std::unique_ptr<DataSession> quietSession();
// Prints the reason on standard error when the condition does not hold; gives the condition.
bool holds(bool condition, const std::string &what);

} // namespace zep::fuzz
