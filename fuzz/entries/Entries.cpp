/*
 * Names each fuzz entry the way its executable and input folders are named. It turns an entry's
 * false into an abort, so that libFuzzer counts the input as a crash and keeps it.
 */
#include "fuzz/entries/Entries.h"

#include <cstdlib>

namespace zep::fuzz {

std::span<const Target> targets()
{
    static constexpr Target kTargets[] = {
        {"dbf_table", DbfTable},
        {"dbf_memo", DbfMemo},
        {"key_expr", KeyExpr},
        {"file_version", FileVersion},
        {"ini_file", IniFile},
        {"settings_message", SettingsMessage},
        {"tracking_answer", TrackingAnswer},
        {"pickup_answer", PickupAnswer},
        {"mail_headers", MailHeaders},
        {"commission_response", CommissionResponse},
        {"response_message", ResponseMessage},
    };
    return kTargets;
}

int runTarget(Entry entry, const std::uint8_t *data, std::size_t size)
{
    if (!entry(data, size))
        std::abort();
    return 0;
}

} // namespace zep::fuzz
