// Shipper information from the INI file and the main SHIPPER record.
#include "data/ShipperInfo.h"
#include "data/TableAccess.h"
#include "platform/IniFile.h"
#include "tests/support/Tables.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace zep {
namespace {

using test::createTable;
using test::TempDir;
using test::writeFile;

// The SHIPPER fields without the ones older tables may lack.
const char *kShipperCore =
    "SHIPPER_ID C(10); SH_ACCTNO C(12); SH_NAME C(35); SH_CONTACT C(35); MAIN L; SH_ADDR1 C(35); SH_ADDR2 C(35); "
    "SH_ADDR3 C(35); SH_POSTAL C(10); SH_CITY C(30); SH_PROV C(5); SH_PHONE C(15); SH_FAX C(15); SH_TAXID C(15); "
    "COMMD L; SEQNO N(5); TRACK_NUM N(7); PAGE N(3); BOOK1 N(10); BOOK2 N(10); CSE_NAME C(35); CSE_ADDR1 C(35); "
    "CSE_ADDR2 C(35); CSE_ADDR3 C(35); CSE_POSTAL C(10); CSE_CITY C(30); CSE_PROV C(5); CSE_CTRY C(2); CODSAME L; "
    "CODNAME C(35); CODCONTACT C(35); CODADDRESS C(35); CODPOSTAL C(10); CODCITY C(30); CODPROV C(5); "
    "CODPHONE C(15); USCOD_SAME L; USCOD_NAME C(35); USCOD_CONT C(35); USCOD_ADDR C(35); USCOD_POST C(10); "
    "USCOD_CITY C(30); USCOD_PROV C(5); USCOD_PHON C(15); USE_CSE L; USE_CC L; USE_US_DIR L; CSE_GRP_BY N(2); "
    "CSE_BROKER C(20); IDG_IATA L; NACB L";

// Each test writes NORVANEX.INI and, where it needs one, SHIPPER.DBF into its own temporary
// directory, and collects every message the data session reports.
class Shipper : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The captured messages let each test assert that loading reported nothing. The `<<
        // errors[0]` operands are evaluated only when that assertion fails, so an empty vector is
        // never indexed.
        session->setReporter([this](int, const std::string &message) { errors.push_back(message); });
    }

    TShipperInfo load()
    {
        TShipperInfo info;
        // The record reading is driven by the INI file and by the shipper table found in the same
        // directory.
        info.loadFromSettings(IniFile(dir.file("NORVANEX.INI")), dir.path(), *session);
        return info;
    }

    TempDir dir;
    std::unique_ptr<DataSession> session = OpenData();
    std::vector<std::string> errors;
};

// A default-constructed object holds empty text and -1 in every counter, so the counters read as
// not loaded rather than as zero.
TEST_F(Shipper, StartsEmptyWithNumbersNotLoaded)
{
    const TShipperInfo info;
    EXPECT_EQ(info.name, "");
    EXPECT_FALSE(info.commissioned);
    for (long n : {info.seqNo, info.trackNum, info.page, info.book1, info.book2})
        EXPECT_EQ(n, -1);
}

TEST_F(Shipper, BuildsTheAddressLinesFromTheIniParts)
{
    const struct {
        const char *ini;
        const char *line1;
        const char *line2;
    } cases[] = {
        {"StreetNumber=100\nStreetName=MAIN\n", "100 MAIN", ""},
        {"StreetNumber=12\nStreetDirectionPrefix=N\nStreetName=Elm\nStreetType=St\nStreetDirectionSuffix=W\n",
         "12 N Elm St W", ""},
        {"StreetName=Elm\nAddressFloor=3\nAddressUnit=12\n", "Elm", "FLOOR: 3 UNIT: 12"},
        {"AddressUnit=12\n", "", "UNIT: 12"},
        {"AddressFloor=3\n", "", "FLOOR: 3"},
    };
    for (const auto &c : cases) {
        // Each case rewrites the whole file, so no value carries over from the case before it.
        writeFile(dir.file("NORVANEX.INI"), std::string("[Shipper Information]\n") + c.ini);
        const TShipperInfo info = load();
        EXPECT_EQ(info.addr1, c.line1) << c.ini;
        EXPECT_EQ(info.addr2, c.line2) << c.ini;
    }
}

TEST_F(Shipper, WithoutAMainRecordKeepsTheIniValues)
{
    writeFile(dir.file("NORVANEX.INI"),
              "[Shipper Information]\nZEPAccount=A12345\nCompanyName=Acme\nCity=Ottawa\nCountry=US\n"
              "AddressLine3=  Suite 9  \n[COD Options]\nUse Shipper Address=0\nCOD City=Hull\n");
    // The only record has MAIN false, so no record overrides the INI values.
    createTable(dir.file("SHIPPER.DBF"), kShipperCore, {{"S2", "B999", "Other", "", "F"}});
    TShipperInfo info = load();
    EXPECT_EQ(info.accountNo, "A12345");
    EXPECT_EQ(info.name, "Acme");
    // The surrounding spaces in the INI value are trimmed away.
    EXPECT_EQ(info.addr3, "Suite 9");
    EXPECT_EQ(info.country, "US");
    // With "Use Shipper Address=0", the COD details come from the [COD Options] section.
    EXPECT_FALSE(info.cod.same);
    EXPECT_EQ(info.cod.city, "Hull");

    writeFile(dir.file("NORVANEX.INI"), "[Shipper Information]\nCompanyName=Acme\n");
    // Without a Country key the country defaults to CA, and without [COD Options] the COD address
    // is the shipper's own.
    EXPECT_EQ(load().country, "CA");
    EXPECT_TRUE(load().cod.same);
    EXPECT_TRUE(errors.empty()) << errors[0];
}

TEST_F(Shipper, TheMainRecordWinsAndOptionalFieldsMayBeMissing)
{
    writeFile(dir.file("NORVANEX.INI"), "[Shipper Information]\nCompanyName=From INI\nCountry=US\nCity=Ottawa\n");
    // The main record comes second, so the search does not stop at the first row. Its values fill
    // the fields in schema order: ID, account, name, contact, MAIN, three address lines, postal
    // code, city, province, phone, fax, tax ID, COMMD, then the counters and the first consignee
    // fields up to CSE_CITY.
    createTable(dir.file("SHIPPER.DBF"), kShipperCore,
                {{"S2", "B999", "Second", "", "F"},
                 {"S1", "A12345", "Main Co", "Pat", "T", "1 Main St", "", "", "K1A0B1", "Toronto", "ON",
                  "6135550100", "", "TX1", "T", "42", "7", "3", "500", "600", "Combined", "", "", "", "", "Hull"}});
    const TShipperInfo info = load();
    EXPECT_EQ(info.name, "Main Co");
    EXPECT_EQ(info.city, "Toronto");
    EXPECT_EQ(info.country, "CA"); // no SH_COUNTRY field: CA whatever the INI says
    EXPECT_TRUE(info.isMain);
    EXPECT_TRUE(info.commissioned);
    EXPECT_EQ(info.seqNo, 42);
    EXPECT_EQ(info.book1, 500);
    EXPECT_EQ(info.cse.name, "Combined");
    EXPECT_EQ(info.cse.city, "Hull");
    // The core schema has no isc_types field, so iscTypes stays empty. IDG_IATA exists in the
    // schema but this row gives it no value, and ddgIata stays false.
    EXPECT_FALSE(info.ddgIata);
    EXPECT_EQ(info.iscTypes, "");
    // textByNumber indexes the shipper fields in order, from 0 for the name through 11 for the tax
    // ID (1 is the first address line, 5 the city). Any number outside 0 to 11, negative ones
    // included, gives empty text.
    EXPECT_EQ(info.textByNumber(0), "Main Co");
    EXPECT_EQ(info.textByNumber(1), "1 Main St");
    EXPECT_EQ(info.textByNumber(5), "Toronto");
    EXPECT_EQ(info.textByNumber(11), "TX1");
    EXPECT_EQ(info.textByNumber(12), "");
    EXPECT_EQ(info.textByNumber(-1), "");
    EXPECT_TRUE(errors.empty()) << errors[0];
}

TEST_F(Shipper, ANonMainRecordFillsTheSecondSet)
{
    // The optional SH_COUNTRY, DRY_ICE and isc_types fields are added here so the load can read
    // them.
    createTable(dir.file("SHIPPER.DBF"), std::string(kShipperCore) + "; SH_COUNTRY C(2); DRY_ICE L; isc_types C(10)",
                {{"S2", "B999", "Second", "", "F", "", "", "", "", "", "", "", "", "", "F", "0", "0", "0", "0",
                  "0", "Consignees", "", "", "", "", "Laval", "QC", "CA", "F", "", "", "", "", "", "", "", "F",
                  "US Cod Co", "Lee", "", "12345", "Buffalo", "NY", "7165550100"}});
    // The table is opened directly and placed on its first record, and the optional fields are set
    // there before loadFromRecord reads that record.
    DataTable *t = mOpen(*session, dir.file("SHIPPER"), "");
    d4top(t);
    // A blank SH_COUNTRY still gives CA.
    replace(t, "SH_COUNTRY", "  ");
    treplace(t, "DRY_ICE", true);
    replace(t, "isc_types", "SDSX");
    TShipperInfo info;
    // Because MAIN is false, the consignee and US COD values land in cse2 and usCod2.
    info.loadFromRecord(t);
    // The checks below run after the table is closed, so the loaded values must not depend on the
    // open table.
    d4close(t);
    EXPECT_FALSE(info.isMain);
    EXPECT_EQ(info.country, "CA");
    EXPECT_TRUE(info.dryIce);
    EXPECT_EQ(info.iscTypes, "SDSX");
    EXPECT_EQ(info.cse2.name, "Consignees");
    EXPECT_EQ(info.cse2.province, "QC");
    EXPECT_EQ(info.usCod2.name, "US Cod Co");
    EXPECT_EQ(info.usCod2.phone, "7165550100");
    EXPECT_EQ(info.usCod2.city, "Buffalo");
    EXPECT_TRUE(errors.empty()) << errors[0];
}

} // namespace
} // namespace zep
