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

// A domestic shipment of a manifest closed on `closeDate` (CCYYMMDD), Ottawa to Toronto, one
// package of 12.5 lb, from shipper S1 (account A11111); its package row; cases change the
// fields that matter to them.
Fields domesticShipment(const std::string &track, int id, const std::string &manifest, const std::string &closeDate);
Fields packageRow(const std::string &track, int id, const std::string &weight = "12.5");
// An unsent pldstat row.
Fields pldstatRow(const std::string &sequence, const std::string &manifest, const std::string &fileDate,
                  bool metric = false);
// A day of domestic shipments, `perManifest` in each of the manifests (tracking numbers
// 1ZA1111101 + a 7-digit serial from 1 up, one package each), with the invoice line of no
// shipment that an upload needs.
Day domesticDay(std::chrono::year_month_day date, const std::vector<std::string> &manifests, int perManifest);

// Writes the day's tables into the transaction directory of `dataDir` (dataDir/yyyymm).
void createDay(const std::string &dataDir, const Day &day);
// A table from rows given by field name (names not in the schema fail the test).
void createTableFromFields(const std::string &path, const char *schema, const std::vector<Fields> &rows);

} // namespace zep::test
