// Positioned reads and writes of whole byte ranges, retried on interruption.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zep::dbf {

// Reads up to `size` bytes at `offset`; `got` tells how many (fewer at the end of the file).
// False on an I/O error.
bool readAt(int fd, std::uint64_t offset, char *buf, size_t size, size_t &got);
// Writes all `size` bytes at `offset`; false when they could not all be written.
bool writeAt(int fd, std::uint64_t offset, const char *buf, size_t size);

} // namespace zep::dbf
