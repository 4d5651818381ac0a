// One shipping day of the demo installation: the day's tables S, P, I, D and M in the
// transaction directory (and for today the pickup's shipNday and PackNday in the data
// directory), filled with a realistic mix of shipments. The same seed, date and plan give
// the same tables.
#pragma once

#include "data/ShipperInfo.h"
#include "dbf/Field.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zep::demo {

struct DayPlan {
    std::chrono::year_month_day date;
    std::string manifest;       // MANI_NUM of every row
    int shipments = 0;          // shipments (a combined shipment spans several rows)
    std::uint64_t seed = 0;
    TShipperInfo shipper;       // the main SHIPPER record, or an NACB record of the alternate
                                // host: whose account and serials the tracking numbers carry
    bool alternateHost = false; // NACB shipments: carrier 1, bills of materials, no returns
    bool today = false;         // also write shipNday and PackNday in the data directory
};

struct DayTotals {
    long shipments = 0;
    long rows = 0;
    long packages = 0; // packages that are not letters, of shipments that are not void
    long letters = 0;
    long nextSerial = 1; // the shipper's TRACK_NUM after the day
};

// Writes the day's tables; false with the reason. Existing tables of that day are replaced.
bool WriteDay(const std::string &dataDir, const DayPlan &plan, DayTotals &totals, std::string &error);

// The layouts of the day's tables.
std::vector<dbf::FieldSpec> ShipmentFields();
std::vector<dbf::FieldSpec> PackageFields();
std::vector<dbf::FieldSpec> InvoiceFields();
std::vector<dbf::FieldSpec> CommodityFields();
std::vector<dbf::FieldSpec> DangerousGoodsFields();

// "1Z", the account's first six characters, two service digits, the serial in seven digits
// and the check digit.
std::string TrackingNumber(const std::string &account, const std::string &service, long serial);

} // namespace zep::demo
