// The web pickup request: a new pickup is booked on the carrier's web pickup page. TPostMesg
// gathers the pickup data (times, pickup point, the shipper, today's letters and packages by
// service, the heavy-package flag), builds the page's query and writes it into the internet
// shortcut "ZEP_pickup.url" in the system directory, which the pickup action opens with the
// system's default handler. The query is described in docs/pickup.md.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace zep {

class TPostMesg {
public:
    static constexpr int kPairs = 12;

    struct CountPair {
        std::int32_t letters = 0;
        std::int32_t packages = 0;
    };

    // Fills the object from the settings, the shipper information and today's tables (read
    // through the process session; without it the counts stay 0 and the pickup point empty).
    void BuildPickupData(std::string_view instructions, std::chrono::year_month_day date);
    // Writes the shortcut file (replacing it); false when it cannot be written or the
    // settings are not open.
    bool WriteShortcutFile() const;

    // The query of the web pickup page, its whole address, and the shortcut file's path.
    std::string Query() const;
    std::string Address() const;
    static std::string ShortcutPath();

    // Letters and digits unchanged, a blank as "+", any other byte (Windows-1252 included)
    // as "%" and two lower-case hex digits.
    static std::string EncodeQueryValue(std::string_view text);
    // The query with "&key=count" appended for each count above 0, letters first.
    static std::string AppendCountPair(std::string query, std::string_view lettersKey, std::int32_t letters,
                                       std::int32_t packages, std::string_view packagesKey);

    std::string pickupDate;  // CCYY, month - 1 (00 to 11), DD
    std::string readyTime;   // up to 4 digits
    std::string closeTime;   // up to 4 digits
    std::string pickupPoint; // the text of the pickup location in the settings' language
    std::string specialInstructions;
    std::string contactName;
    std::string companyName;
    std::string street;
    std::string room;
    std::string floor;
    std::string city;
    std::string province;
    std::string postalCode;
    std::string telephone; // digits only
    // In the order of the query's pairs (docs/pickup.md).
    CountPair counts[kPairs];
    std::string heavyIndicator = "N";
    std::string accountNumber;
};

} // namespace zep
