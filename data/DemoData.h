// The demo data generator: a complete installation of the program in a directory (settings,
// shipper, upload status with one manifest per day, the days' shipment tables, reference and
// pickup tables, the language table, the print libraries, a registry file), and one more day
// for an existing installation. The same seed gives the same tables. What it makes is
// described in docs/demo.md.
#pragma once

#include "data/DemoDay.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zep::demo {

struct InstallOptions {
    int days = 3;                 // shipping days, the last of them `lastDay`
    int shipments = 40;           // shipments per day
    std::uint64_t seed = 1;
    std::string language = "US";  // "US" or "FR": the setting, and the shipper's side of the country
    bool alternateHost = false;   // the alternate host, with NACB shipper records
    std::string url = "http://127.0.0.1:8443"; // the data centre, in the registry file
    std::chrono::year_month_day lastDay{};     // !ok(): today
    std::string languageTable;    // the LANGUAGE.DBF copied in (required)
    std::string printLibraries;   // where the print libraries are; empty: none are copied
};

struct InstallTotals {
    DayTotals shipping;                      // over all days
    std::vector<std::string> printLibraries; // the files copied in
};

// Makes the installation in `dir`, which must not exist or be empty; false with the reason.
bool Install(const std::string &dir, const InstallOptions &options, InstallTotals &totals, std::string &error);

// Adds a shipping day to the installation in `dir`: the day's tables, its unsent manifest in
// pldstat and its pickup. The shipper is the main SHIPPER record (in the alternate host one
// of the NACB records, by date); its TRACK_NUM moves past the numbers used. Refused when the
// day's shipment table exists.
bool AddDay(const std::string &dir, std::chrono::year_month_day date, int shipments, std::uint64_t seed,
            DayTotals &totals, std::string &error);

// The directories of an installation as the program works them out from its NORVANEX.INI.
struct Directories {
    std::string system, data, rating;
};
Directories DirectoriesOf(const std::string &dir);

// Today's local date.
std::chrono::year_month_day Today();
// A date written CCYYMMDD; false when it is not a valid date (DateText in FileUtil.h writes
// one).
bool ParseDate(std::string_view text, std::chrono::year_month_day &date);

} // namespace zep::demo
