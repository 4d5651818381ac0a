// Fuzzes the settings message merged into an INI file (fuzz/entries).
#include "fuzz/entries/Entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return zep::fuzz::runTarget(zep::fuzz::SettingsMessage, data, size);
}
