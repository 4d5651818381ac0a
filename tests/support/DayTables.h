// A shipping day for tests: the daily shipment, package and invoice tables (S, P, I and,
// when asked, D and M) with every field the upload reads, each row given as the fields that
// matter to the case (the rest take blank defaults), and the pldstat row of its manifest.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace zep::test {

using Fields = std::map<std::string, std::string>;

struct Day {
    std::chrono::year_month_day date;
    std::vector<Fields> shipments;
    std::vector<Fields> packages;
    std::vector<Fields> invoices;
    std::vector<Fields> dangerousGoods; // D table written only when not empty
    std::vector<Fields> commodities;    // M table written only when not empty
};

// The schemas, "NAME TYPE(WIDTH[,DECIMALS])" separated by ";".
extern const char *const kShipmentSchema;
extern const char *const kPackageSchema;
extern const char *const kInvoiceSchema;
extern const char *const kDangerousSchema;
extern const char *const kCommoditySchema;
extern const char *const kPldstatSchema;

// Writes the day's tables into the transaction directory of `dataDir` (dataDir/yyyymm).
void createDay(const std::string &dataDir, const Day &day);
// A table from rows given by field name (names not in the schema fail the test).
void createTableFromFields(const std::string &path, const char *schema, const std::vector<Fields> &rows);

} // namespace zep::test
