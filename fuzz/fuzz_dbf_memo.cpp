// Fuzzes the memo file reader: the first byte picks dBASE III, dBASE IV or FoxPro (fuzz/entries).
#include "fuzz/entries/Entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return zep::fuzz::runTarget(zep::fuzz::DbfMemo, data, size);
}
