// Fuzzes the type 52 answer applied to a SHIPPER table (fuzz/entries).
#include "fuzz/entries/Entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return zep::fuzz::runTarget(zep::fuzz::ResponseMessage, data, size);
}
