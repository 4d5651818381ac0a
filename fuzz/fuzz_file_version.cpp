// Fuzzes the PE and ELF version readers on whole-file bytes.
#include "platform/FileVersion.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    (void)zep::fileVersionFromBytes(std::string_view(reinterpret_cast<const char *>(data), size));
    return 0;
}
