#include "tests/support/DayTables.h"

#include "data/FileUtil.h"
#include "platform/FileNames.h"
#include "tests/support/Tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace zep::test {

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
    "DT_CITY C(30); DT_PROV C(5); DT_POSTAL C(10); DT_COUNTRY C(2); DT_PHONE C(15); DT_FAX C(15)";

const char *const kPackageSchema =
    "SHIPMENTID N(10); TRACK_NO C(35); WGT N(8,1); DIM_WGT N(8,1); LENGTH N(8,2); WIDTH N(8,2); HEIGHT N(8,2)";

const char *const kInvoiceSchema = "SHIPMENTID N(10); LINE N(3)";

const char *const kDangerousSchema = "SHIPMENTID N(10); PKG_NO N(3)";

const char *const kCommoditySchema = "LEADTRACKNO C(35); LINE N(3)";

const char *const kPldstatSchema = "SENT L; TX_DATE C(8); TX_TIME C(8); RETRYS N(3); FILEDATE D; SEQNO C(10); "
                                   "METRIC L; MANINUM C(12); ERRCODE N(6); ERRMSG C(80)";

namespace {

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
            EXPECT_TRUE(found) << "no field " << name << " in " << path;
        }
        ordered.push_back(values);
    }
    createTable(path, schema, ordered);
}

void createDay(const std::string &dataDir, const Day &day)
{
    const std::string dir = GetTransDir(dataDir, day.date);
    std::filesystem::create_directories(dir);
    const std::string stem = yymmdd(day.date);
    createTableFromFields(joinPath(dir, "S" + stem + ".DBF"), kShipmentSchema, day.shipments);
    createTableFromFields(joinPath(dir, "P" + stem + ".DBF"), kPackageSchema, day.packages);
    createTableFromFields(joinPath(dir, "I" + stem + ".DBF"), kInvoiceSchema, day.invoices);
    if (!day.dangerousGoods.empty())
        createTableFromFields(joinPath(dir, "D" + stem + ".DBF"), kDangerousSchema, day.dangerousGoods);
    if (!day.commodities.empty())
        createTableFromFields(joinPath(dir, "M" + stem + ".DBF"), kCommoditySchema, day.commodities);
}

} // namespace zep::test
