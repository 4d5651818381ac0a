// Fuzzes the commissioning response read into a SHIPPER record (fuzz/entries).
#include "fuzz/entries/Entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return zep::fuzz::runTarget(zep::fuzz::CommissionResponse, data, size);
}
