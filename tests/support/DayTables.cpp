#include "tests/support/DayTables.h"

#include "data/FileUtil.h"
#include "platform/FileNames.h"
#include "tests/support/Tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace zep::test {

// Every field the upload reads. Older layouts may lack the optional ones: BILL_FRT, BILL_DT,
// TRANS_TYPE, X_COD_AMT, EXCH_COLL, GCC, PORT_CODE, DT_ACCTNO and those after "optional".
const char *const kShipmentSchema =
    "TRACK_NO C(35); SHIPMENTID N(10); MANI_NUM C(12); CLOSEDATE C(8); SHIPDATE C(8); CARRIER N(2); RS N(2); "
    "VOID L; ERR_CODE C(10); US_DIRECT L; CSE L; CC L; PKG_TYPE N(2); PKG_COUNT N(5); TOT_WGT N(10,1); "
    "BILL_WGT N(10,1); TOT_DIM N(10,1); DECL_VALUE N(12,2); INV_TOTAL N(12,2); CHARGE N(12,2); ADD_CHARGE N(12,2); "
    "GST N(12,2); PST N(12,2); QST N(12,2); HST N(12,2); SRV_LVL C(3); SAT_DELV L; BILL_OPT C(3); BILL_FRT N(1); "
    "BILL_DT N(1); DOCUMENTS L; CURR_TYPE C(3); SHIPPER_ID C(10); TRANS_TYPE N(1); X_COD_AMT N(12,2); EXCH_COLL L; "
    "GCC N(1); PORT_CODE C(5); "
    "SH_ACCTNO C(10); SH_CONTACT C(35); SH_NAME C(35); SH_ADDR1 C(35); SH_ADDR2 C(35); SH_ADDR3 C(35); "
    "SH_CITY C(30); SH_PROV C(5); SH_POSTAL C(10); SH_COUNTRY C(2); SH_PHONE C(15); SH_FAX C(15); SH_TAXID C(15); "
    "ST_ACCTNO C(10); ST_CONTACT C(35); ST_NAME C(35); ST_ADDR1 C(35); ST_ADDR2 C(35); ST_ADDR3 C(35); "
    "ST_CITY C(30); ST_PROV C(5); ST_POSTAL C(10); ST_COUNTRY C(2); ST_PHONE C(15); ST_FAX C(15); ST_TAXID C(15); "
    "ST_CUSTID C(10); "
    "SO_ACCTNO C(10); SO_CONTACT C(35); SO_NAME C(35); SO_ADDR1 C(35); SO_ADDR2 C(35); SO_ADDR3 C(35); "
    "SO_CITY C(30); SO_PROV C(5); SO_POSTAL C(10); SO_COUNTRY C(2); SO_PHONE C(15); SO_FAX C(15); SO_TAXID C(15); "
    "BT_ACCTNO C(10); BT_CONTACT C(35); BT_NAME C(35); BT_ADDR1 C(35); BT_ADDR2 C(35); BT_ADDR3 C(35); "
    "BT_CITY C(30); BT_PROV C(5); BT_POSTAL C(10); BT_COUNTRY C(2); BT_PHONE C(15); BT_FAX C(15); "
    "DT_ACCTNO C(10); DT_CONTACT C(35); DT_NAME C(35); DT_ADDR1 C(35); DT_ADDR2 C(35); DT_ADDR3 C(35); "
    "DT_CITY C(30); DT_PROV C(5); DT_POSTAL C(10); DT_COUNTRY C(2); DT_PHONE C(15); DT_FAX C(15); "
    // options and references
    "EXT_A_SCHG L; VRBL_CONF L; ADD_DOC L; X_COD_TRNO C(40); EXC_AMOUNT N(12,2); EXC_CURR C(3); EXC_RPCT N(3); "
    "EXC_DESC C(60); EXC_ADDC C(60); EXC_SMAIL C(60); EXC_RMAIL C(60); TRUCK_NO C(40); REFERENCE0 C(40); "
    "REFERENCE1 C(40); "
    // notifications and customs
    "EMAILASN3 C(254); EMAILTEXT C(254); INV_COMM C(80); DECL_STMT C(254); COMM_ENTS C(200); CUSTOMS_D C(60); "
    "CST_BROKER C(10); INVOICE_NO C(40); TERMS_SALE C(3); "
    // optional
    "DVS L; LID C(12); E_INV L; RES_IND L; PRO_RESP L; AES C(30); ISC_TYPES C(20); EMAILASN C(60); "
    "EMAILASN2 C(60); EMAILTEXT2 C(254); WNSENABLE L; WNSFAIL C(60); "
    "WNSSHIP1 L; WNSSHIP2 L; WNSSHIP3 L; WNSSHIP4 L; WNSSHIP5 L; WNSEXC1 L; WNSEXC2 L; WNSEXC3 L; WNSEXC4 L; "
    "WNSEXC5 L; WNSDEL1 L; WNSDEL2 L; WNSDEL3 L; WNSDEL4 L; WNSDEL5 L; WNSEMAIL1 C(60); WNSEMAIL2 C(60); "
    "WNSEMAIL3 C(60); WNSEMAIL4 C(60); WNSEMAIL5 C(60); WNSSUB1 N(1); WNSSUB2 N(1); WNSSUB3 N(1); WNSSUB4 N(1); "
    "WNSSUB5 N(1)";

// SHIPMENTID and TRACK_NO tie each package row to its shipment row; packageRow fills only these
// two and WGT.
const char *const kPackageSchema =
    "SHIPMENTID N(10); TRACK_NO C(35); WGT N(8,1); DIM_WGT N(8,1); LENGTH N(8,2); WIDTH N(8,2); HEIGHT N(8,2); "
    "OVER_SIZE L; ADD_HAND L; DECL_VAL N(12,2); COD_AMT N(12,2); CASH_ONLY L; SHIP_REF1 C(40); SHIP_REF2 C(40); "
    "REFERENCE1 C(40); REFERENCE2 C(40); REFERENCE3 C(40); REFERENCE4 C(40); "
    // optional
    "DEL_CONF N(2); DRY_ICE L; DRYICE_WGT N(8,1); DRYICE_UNT N(1); DG_P_TYPE N(1); DG_QVALUE N(5,1)";

// The fields of a commodity line, in the invoice table and the combined-commodity table.
#define ZEP_COMMODITY_FIELDS                                                                                          \
    "HARM_CODE C(20); PART_NUM C(40); CTRY_ORG C(2); TOTAL_VAL N(14,2); UNIT_VALUE N(16,6); NUM_UNITS N(9); "        \
    "UNIT_MEAS C(3); PART_DESC1 C(40); PART_DESC2 C(40); PART_DESC3 C(40); COM_REMARK C(150)"

// String-literal concatenation splices in the shared commodity fields, so the invoice and
// combined-commodity tables have identical trailing columns and differ only in their leading key,
// SHIPMENTID here and LEADTRACKNO below.
const char *const kInvoiceSchema = "SHIPMENTID N(10); LINE N(3); " ZEP_COMMODITY_FIELDS;

// Rows are keyed by SHIPMENTID and PKG_NO; createDay writes this table only when
// Day::dangerousGoods is not empty.
const char *const kDangerousSchema =
    "SHIPMENTID N(10); PKG_NO N(3); REG_SET C(5); REP_QTY C(2); HAZ_CL_NO C(7); SUB_RSK_CL C(7); HAZMAT_ID C(6); "
    "ADR_ITM_NO C(10); PACK_GR_NO C(5); ADR_PK_LET C(1); HAZMAT_QTY C(5); HAZMAT_UNT C(10); HAZMAT_P_I C(4); "
    "TRANS_MODE C(30); EMERG_PHON C(25); HAZMAT_NAM C(150); TECH_NAME C(200); HAZMAT_DSC C(254); "
    "HAZMAT_P_T C(254); LABEL_REQ C(50)";

// The macro is undefined right after its second use so that it cannot leak into later code in this
// unit.
const char *const kCommoditySchema = "LEADTRACKNO C(35); LINE N(3); " ZEP_COMMODITY_FIELDS;
#undef ZEP_COMMODITY_FIELDS

// createDay does not write this table; callers pass it to createTableFromFields with pldstatRow
// rows themselves. FILEDATE, type D with no width, gets length 8 from parseSchema.
const char *const kPldstatSchema = "SENT L; TX_DATE C(8); TX_TIME C(8); RETRYS N(3); FILEDATE D; SEQNO C(10); "
                                   "METRIC L; MANINUM C(12); ERRCODE N(6); ERRMSG C(80)";

namespace {

// Takes the first word of each ";"-separated item, e.g. " TOT_WGT N(10,1)" gives "TOT_WGT", and
// skips blank items. This follows the same order as parseSchema in Tables.cpp, so each index
// matches a created field.
std::vector<std::string> fieldNames(const char *schema)
{
    std::vector<std::string> names;
    std::stringstream in(schema);
    std::string item;
    while (std::getline(in, item, ';')) {
        const size_t start = item.find_first_not_of(' ');
        if (start == std::string::npos)
            continue;
        names.push_back(item.substr(start, item.find(' ', start) - start));
    }
    return names;
}

// Names compare case-insensitively, so "track_no" matches "TRACK_NO"; casting to unsigned char
// keeps toupper defined for bytes above 127.
bool sameName(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

// Fields a row leaves out stay empty strings. A name that appears twice in the schema gets the
// value at every position because the search does not stop at the first match.
void createTableFromFields(const std::string &path, const char *schema, const std::vector<Fields> &rows)
{
    const std::vector<std::string> names = fieldNames(schema);
    Rows ordered;
    for (const Fields &row : rows) {
        std::vector<std::string> values(names.size());
        for (const auto &[name, value] : row) {
            bool found = false;
            for (size_t i = 0; i < names.size(); ++i) {
                if (sameName(names[i], name)) {
                    values[i] = value;
                    found = true;
                }
            }
            // EXPECT rather than ASSERT, so one unknown name is reported and the rest of the row
            // is still written.
            EXPECT_TRUE(found) << "no field " << name << " in " << path;
        }
        // Each ordered row has exactly one entry per field, so the extra "*" deletion marker that
        // createTable understands can never come from this path.
        ordered.push_back(values);
    }
    createTable(path, schema, ordered);
}

// closeDate fills both CLOSEDATE and SHIPDATE; logical fields use "F", and numbers are given as
// text, with BILL_WGT 10 below TOT_WGT 12.5.
Fields domesticShipment(const std::string &track, int id, const std::string &manifest, const std::string &closeDate)
{
    return {{"TRACK_NO", track},
            {"SHIPMENTID", std::to_string(id)},
            {"MANI_NUM", manifest},
            {"CLOSEDATE", closeDate},
            {"SHIPDATE", closeDate},
            {"CARRIER", "0"},
            {"RS", "0"},
            {"VOID", "F"},
            {"US_DIRECT", "F"},
            {"CSE", "F"},
            {"CC", "F"},
            {"PKG_TYPE", "3"},
            {"PKG_COUNT", "1"},
            {"TOT_WGT", "12.5"},
            {"BILL_WGT", "10"},
            {"TOT_DIM", "11"},
            {"SRV_LVL", "1"},
            {"BILL_OPT", "P/P"},
            {"SHIPPER_ID", "S1"},
            {"SH_ACCTNO", "A11111"},
            {"SH_CONTACT", "PAT DOE"},
            {"SH_NAME", "NORTHERN OUTFITTERS INC"},
            {"SH_ADDR1", "100 QUEEN ST"},
            {"SH_CITY", "OTTAWA"},
            {"SH_PROV", "ON"},
            {"SH_POSTAL", "K1P 1J9"},
            {"SH_COUNTRY", "CA"},
            {"SH_PHONE", "613 555-0100"},
            {"SH_FAX", "613 555-0101"},
            {"SH_TAXID", "123456789RT0001"},
            {"ST_CONTACT", "LEE RECEIVER"},
            {"ST_NAME", "NORTHWIND GROCERS"},
            {"ST_ADDR1", "55 KING ST W"},
            {"ST_ADDR2", "SUITE 400"},
            {"ST_CITY", "TORONTO"},
            {"ST_PROV", "ON"},
            {"ST_POSTAL", "M5K 1A1"},
            {"ST_COUNTRY", "CA"},
            {"ST_PHONE", "416-555 0199"},
            {"ST_ACCTNO", "C44444"}};
}

Fields packageRow(const std::string &track, int id, const std::string &weight)
{
    // The default weight "12.5" matches TOT_WGT in domesticShipment.
    return {{"SHIPMENTID", std::to_string(id)}, {"TRACK_NO", track}, {"WGT", weight}};
}

Fields pldstatRow(const std::string &sequence, const std::string &manifest, const std::string &fileDate, bool metric)
{
    // SENT "F" with TX_DATE and TX_TIME left blank is what makes the row unsent.
    return {{"SENT", "F"}, {"RETRYS", "0"}, {"FILEDATE", fileDate}, {"SEQNO", sequence},
            {"METRIC", metric ? "T" : "F"}, {"MANINUM", manifest}, {"ERRCODE", "0"}};
}

Day domesticDay(std::chrono::year_month_day date, const std::vector<std::string> &manifests, int perManifest)
{
    // Formats the date as CCYYMMDD: four year digits, then two each for month and day; 16 bytes
    // leave room beyond those 8.
    char closeDate[16];
    std::snprintf(closeDate, sizeof closeDate, "%04d%02u%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    // The initialiser follows Day's member order: date, shipments, packages, invoices,
    // dangerousGoods, commodities; invoices gets its one SHIPMENTID 0 line.
    Day day{date, {}, {}, {{{"SHIPMENTID", "0"}, {"LINE", "1"}}}, {}, {}};
    // Ids run on across manifests without restarting: 2 manifests with 3 each give ids 1 to 6, in
    // manifest order.
    int id = 0;
    for (const std::string &manifest : manifests) {
        for (int i = 0; i < perManifest; ++i) {
            ++id;
            char track[32];
            // For example, id 42 gives "1ZA11111010000042", 10 fixed characters plus a 7-digit
            // serial.
            std::snprintf(track, sizeof track, "1ZA1111101%07d", id);
            day.shipments.push_back(domesticShipment(track, id, manifest, closeDate));
            day.packages.push_back(packageRow(track, id));
        }
    }
    return day;
}

void createDay(const std::string &dataDir, const Day &day)
{
    const std::string dir = GetTransDir(dataDir, day.date);
    // Creates any missing parent directories and does nothing when the directory already exists.
    std::filesystem::create_directories(dir);
    const std::string stem = yymmdd(day.date);
    createTableFromFields(joinPath(dir, "S" + stem + ".DBF"), kShipmentSchema, day.shipments);
    createTableFromFields(joinPath(dir, "P" + stem + ".DBF"), kPackageSchema, day.packages);
    // The invoice table is written even when day.invoices is empty, unlike D and M.
    createTableFromFields(joinPath(dir, "I" + stem + ".DBF"), kInvoiceSchema, day.invoices);
    if (!day.dangerousGoods.empty())
        createTableFromFields(joinPath(dir, "D" + stem + ".DBF"), kDangerousSchema, day.dangerousGoods);
    if (!day.commodities.empty())
        createTableFromFields(joinPath(dir, "M" + stem + ".DBF"), kCommoditySchema, day.commodities);
}

} // namespace zep::test
