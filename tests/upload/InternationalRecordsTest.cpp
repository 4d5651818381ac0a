// The customs segments: golden files for an international shipment with three commodity
// lines, a consolidated entry over three rows, a document export and a domestic shipment with
// invoice texts; as cases the invoice totals without Show Additional, the consolidated
// entry's fields and the broker code.
#include "tests/upload/UploadFixture.h"

namespace zep {
namespace {

using test::Fields;
using test::kNewYork;
using test::sameBytes;
using test::with;

// The tracking number shared by internationalDay and the case tables. Each case pairs it with its
// own shipment ID.
constexpr const char *kInternational = "1ZA111110100000601";

class InternationalRecords : public test::PldFiles {
protected:
    // Builds a new Day on every call, so a test can change its result without touching another
    // test's.
    static test::Day internationalDay();
};

// The international shipment to New York of international.pld: three invoice lines.
test::Day InternationalRecords::internationalDay()
{
    test::Day day;
    // The shipment takes kNewYork's fields and then its own. By the rule BrokerCode checks,
    // SRV_LVL 7 with broker US123456 gives "123". INV_TOTAL 1234.56 is the +000000000000123456
    // expected in InvoiceTotalsWithoutAdditionalCharges.
    day.shipments = {with(with(shipment(kInternational, 1401), kNewYork),
                          {{"SRV_LVL", "7"},
                           {"CST_BROKER", "US123456"},
                           {"CUSTOMS_D", "MENS OUTDOOR CLOTHING"},
                           {"GCC", "1"},
                           {"INV_COMM", "GOODS MADE TO ORDER"},
                           {"DECL_STMT", "I DECLARE THAT ALL THE INFORMATION CONTAINED IN THIS INVOICE IS TRUE AND "
                                         "CORRECT"},
                           {"COMM_ENTS", "HANDLE WITH CARE"},
                           {"INVOICE_NO", "INV-7001"},
                           {"TERMS_SALE", "DDP"},
                           {"CURR_TYPE", "USD"},
                           {"INV_TOTAL", "1234.56"},
                           {"CHARGE", "45.5"},
                           {"ADD_CHARGE", "2"},
                           {"GST", "1.25"},
                           {"HST", "3.1"},
                           {"AES", "X20250314123456"}})};
    // DIM_WGT and the three dimensions are set on this package only, not on the other tests'
    // packages.
    day.packages = {with(package(kInternational, 1401),
                         {{"DIM_WGT", "14"}, {"LENGTH", "40"}, {"WIDTH", "30"}, {"HEIGHT", "20"}})};
    // The three lines differ in how HARM_CODE is punctuated (dot, dash, spaces), in how many
    // decimals UNIT_VALUE has (up to six) and in how many description lines are filled. The last
    // COM_REMARK is long, and CTRY_ORG "UK" is a code that ConsolidatedEntryFields shows being
    // translated to GB.
    day.invoices = {{{"SHIPMENTID", "1401"},
                     {"LINE", "1"},
                     {"HARM_CODE", "6201.93.00"},
                     {"PART_NUM", "JKT-01"},
                     {"CTRY_ORG", "CA"},
                     {"TOTAL_VAL", "600"},
                     {"UNIT_VALUE", "150"},
                     {"NUM_UNITS", "4"},
                     {"UNIT_MEAS", "PCS"},
                     {"PART_DESC1", "INSULATED JACKET"},
                     {"PART_DESC2", "100% POLYESTER"},
                     {"COM_REMARK", "SAMPLE LOT"}},
                    {{"SHIPMENTID", "1401"},
                     {"LINE", "2"},
                     {"HARM_CODE", "6404-11"},
                     {"PART_NUM", "BOOT-22"},
                     {"CTRY_ORG", "UK"},
                     {"TOTAL_VAL", "500.06"},
                     {"UNIT_VALUE", "125.015"},
                     {"NUM_UNITS", "4"},
                     {"UNIT_MEAS", "PR"},
                     {"PART_DESC1", "HIKING BOOTS"}},
                    {{"SHIPMENTID", "1401"},
                     {"LINE", "3"},
                     {"HARM_CODE", "4202 92 1000"},
                     {"PART_NUM", "BAG-3"},
                     {"CTRY_ORG", "US"},
                     {"TOTAL_VAL", "134.5"},
                     {"UNIT_VALUE", "0.123456"},
                     {"NUM_UNITS", "12"},
                     {"UNIT_MEAS", "EA"},
                     {"PART_DESC1", "TRAVEL BAG"},
                     {"PART_DESC2", "LEATHER TRIM"},
                     {"PART_DESC3", "BLACK"},
                     {"COM_REMARK", "FRAGILE: WRAP EACH BAG SEPARATELY AND KEEP DRY; THE LEATHER TRIM MARKS EASILY "
                                    "WHEN WET, SO STORE FLAT, AWAY FROM HEAT, UNTIL THE BUYER COLLECTS IT"}}};
    return day;
}

TEST_F(InternationalRecords, ThreeCommodityLinesWithAdditionalCharges)
{
    // Turns Show Additional on for this upload; InvoiceTotalsWithoutAdditionalCharges leaves it
    // off.
    openSettings("[Invoice]\nShow Additional=1\n");
    EXPECT_TRUE(sameBytes(upload(internationalDay()), test::goldenFile("international.pld")));
}

TEST_F(InternationalRecords, InvoiceTotalsWithoutAdditionalCharges)
{
    // The same day uploaded with default settings, so Show Additional stays off.
    upload(internationalDay());
    const test::WalkedFile file = walked();
    ASSERT_EQ(file.shipments.size(), 1u);
    // bytesOf returns every *LA segment of the shipment, and exactly one is expected.
    const std::vector<std::string> invoice = file.shipments[0].bytesOf("*LA");
    ASSERT_EQ(invoice.size(), 1u);
    // Amounts are a sign and 18 digits, with the last two as cents: INV_TOTAL 1234.56 becomes
    // +000000000000123456.
    const std::string zero = "+000000000000000000";
    const std::string total = "+000000000000123456";
    // The invoice total fills three amount fields. The four amounts after the 70 blanks are
    // expected as zero with Show Additional off, even though CHARGE, ADD_CHARGE, GST and HST are
    // set. The segment ends in one blank.
    EXPECT_EQ(invoice[0], "*LA20250314" + total + "USD" + "INV-7001" + std::string(27 + 35, ' ') + total + total
                              + "DDP" + std::string(70, ' ') + zero + zero + zero + zero + " ");
}

TEST_F(InternationalRecords, ConsolidatedEntryOverThreeRowsWithOneVoid)
{
    const std::string track = "1ZA111110100000701";
    // The base shared by the three rows: the CC flag, PKG_TYPE 9, port code 123 and the sold-to
    // party. Shipment ID 0 is replaced in each row below.
    const Fields cc = with(with(shipment(track, 0), kNewYork), {{"CC", "T"},
                                                               {"PKG_TYPE", "9"},
                                                               {"PORT_CODE", "123"},
                                                               {"BILL_WGT", "0"},
                                                               {"SO_CONTACT", "JORDAN LEE"},
                                                               {"SO_NAME", "BORDER IMPORTS INC"},
                                                               {"SO_ADDR1", "9 HARBOR RD"},
                                                               {"SO_CITY", "BUFFALO"},
                                                               {"SO_PROV", "NY"},
                                                               {"SO_POSTAL", "14201"},
                                                               {"SO_COUNTRY", "US"},
                                                               {"SO_ACCTNO", "S88888"}});
    test::Day day;
    // Three rows under one tracking number: 1501 with two packages, a void 1502, and 1503 with a
    // different ST_NAME. PKG_COUNT of each matches the packages listed for it below.
    day.shipments = {
        with(cc, {{"SHIPMENTID", "1501"}, {"PKG_COUNT", "2"}, {"TOT_WGT", "20"}, {"TOT_DIM", "18"},
                  {"INV_TOTAL", "1000"}, {"CHARGE", "50"}}),
        with(cc, {{"SHIPMENTID", "1502"}, {"VOID", "T"}, {"PKG_COUNT", "1"}, {"TOT_WGT", "5"}, {"TOT_DIM", "4"}}),
        with(cc, {{"SHIPMENTID", "1503"}, {"PKG_COUNT", "3"}, {"TOT_WGT", "30.5"}, {"TOT_DIM", "25"},
                  {"INV_TOTAL", "1000"}, {"ST_NAME", "ANOTHER CONSIGNEE"}})};
    day.packages = {package(track, 1501, "10"), package("1ZA111110100000712", 1501, "10"),
                    package("1ZA111110100000723", 1502, "5"), package("1ZA111110100000734", 1503, "30.5")};
    // The lead row's own invoice line is not the source of a consolidated clearance's lines.
    day.invoices = {{{"SHIPMENTID", "1501"}, {"LINE", "1"}, {"HARM_CODE", "9999"}, {"PART_NUM", "NOT THIS ONE"}}};
    // Commodity lines are keyed by LEADTRACKNO. The first names this entry's lead tracking number;
    // the second names a lead number that is not in this upload.
    day.commodities = {{{"LEADTRACKNO", track},
                        {"LINE", "1"},
                        {"HARM_CODE", "8471.30"},
                        {"PART_NUM", "LAPTOP"},
                        {"CTRY_ORG", "CA"},
                        {"TOTAL_VAL", "2000"},
                        {"UNIT_VALUE", "1000"},
                        {"NUM_UNITS", "2"},
                        {"UNIT_MEAS", "EA"},
                        {"PART_DESC1", "NOTEBOOK COMPUTER"}},
                       {{"LEADTRACKNO", "1ZA111110100000999"}, {"LINE", "1"}, {"PART_NUM", "OTHER SHIPMENT"}}};
    EXPECT_TRUE(sameBytes(upload(day, true), test::goldenFile("consolidated-entry.pld")));
}

TEST_F(InternationalRecords, ConsolidatedEntryFields)
{
    // Each case uploads a single shipment and compares *JA from position 15 on; substr(14) starts
    // there because positions count from 1.
    const struct {
        const char *what;
        Fields shipment;
        bool metric;
        std::string expected; // *JA positions 15-85
    } cases[] = {
        {"one consignee, no port code, pounds",
         {{"SO_NAME", "HUDSON OUTDOOR SUPPLY"}},
         false,
         "US00000000100001LBS+0000000000000125HUDSON OUTDOOR SUPPLY              "},
        {"a port code of five digits, a country the lookup translates",
         {{"PORT_CODE", "12345"}, {"ST_COUNTRY", "UK"}, {"SO_NAME", "HUDSON OUTDOOR SUPPLY"}},
         true,
         "GB12345000100001KGS+0000000000000125HUDSON OUTDOOR SUPPLY              "},
        {"a void row alone counts nothing",
         {{"VOID", "T"}, {"PORT_CODE", "7"}},
         false,
         "US00007000000000LBS+0000000000000000MULTIPLE CONSIGNEES                "},
    };
    // Compared across the cases, a port code is zero-padded to five digits (7 gives 00007, none
    // gives 00000) and metric switches LBS to KGS. With only a void row, the counts and the amount
    // are zero and the name reads MULTIPLE CONSIGNEES.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // PKG_TYPE 9 is added to each case's fields, and c.metric is passed as the upload's third
        // argument.
        upload({with(with(shipment(kInternational, 1801), kNewYork), with(c.shipment, {{"PKG_TYPE", "9"}}))},
               {package(kInternational, 1801)}, c.metric);
        const test::WalkedFile file = walked();
        ASSERT_EQ(file.shipments.size(), 1u);
        const std::vector<std::string> entry = file.shipments[0].bytesOf("*JA");
        ASSERT_EQ(entry.size(), 1u);
        // Only the part from position 15 is compared, so the first fourteen bytes of *JA are left
        // to the golden files.
        EXPECT_EQ(entry[0].substr(14), c.expected);
    }
}

TEST_F(InternationalRecords, DocumentExportAndDomesticInvoiceTexts)
{
    test::Day day;
    // A documents-only shipment to New York with E_INV set, and a domestic shipment without
    // kNewYork that still has an invoice comment and an invoice line.
    day.shipments = {with(with(shipment("1ZA111110100000801", 1601), kNewYork), {{"DOCUMENTS", "T"},
                                                                                {"SRV_LVL", "7"},
                                                                                {"CST_BROKER", "ABCDE"},
                                                                                {"CUSTOMS_D", "CONTRACTS"},
                                                                                {"AES", "X20250314000001"},
                                                                                {"E_INV", "T"},
                                                                                {"INV_TOTAL", "10"}}),
                     with(shipment("1ZA111110100000812", 1602), {{"INV_COMM", "DOMESTIC NOTE"}, {"INV_TOTAL", "10"}})};
    day.packages = {package("1ZA111110100000801", 1601), package("1ZA111110100000812", 1602)};
    day.invoices = {{{"SHIPMENTID", "1601"}, {"LINE", "1"}, {"PART_NUM", "CONTRACT"}, {"TOTAL_VAL", "10"}},
                    {{"SHIPMENTID", "1602"}, {"LINE", "1"}, {"PART_NUM", "STATIONERY"}, {"TOTAL_VAL", "10"}}};
    EXPECT_TRUE(sameBytes(upload(day), test::goldenFile("documents.pld")));
}

TEST_F(InternationalRecords, BrokerCode)
{
    // Position 77 of *IA is index 76, so substr(76, 3) takes the three broker characters.
    const struct {
        const char *what;
        Fields shipment;
        std::string broker; // *IA positions 77-79
    } cases[] = {
        {"US prefix: characters 3 to 5", {{"SRV_LVL", "7"}, {"CST_BROKER", "US98765"}}, "987"},
        {"other: the first three", {{"SRV_LVL", "7"}, {"CST_BROKER", "XY98765"}}, "XY9"},
        {"US alone", {{"SRV_LVL", "7"}, {"CST_BROKER", "US"}}, "   "},
        {"shorter than three", {{"SRV_LVL", "7"}, {"CST_BROKER", "AB"}}, "AB "},
        {"level 07 written 7 with a blank", {{"SRV_LVL", " 7"}, {"CST_BROKER", "ABCDE"}}, "ABC"},
        {"a service without option 5", {{"SRV_LVL", "1"}, {"CST_BROKER", "ABCDE"}}, "   "},
        {"not to the U.S.", {{"SRV_LVL", "7"}, {"CST_BROKER", "ABCDE"}, {"ST_COUNTRY", "UK"}}, "   "},
    };
    // Across the cases, a US prefix takes the three characters after it, and any other code takes
    // its first three. A short result is padded with blanks, and SRV_LVL " 7" counts as level 7.
    // Level 1, or a destination outside the U.S., leaves the field blank.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // kNewYork gives the U.S. destination, and the last case overrides it by setting
        // ST_COUNTRY to UK.
        upload({with(with(shipment(kInternational, 1701), kNewYork), c.shipment)}, {package(kInternational, 1701)});
        const test::WalkedFile file = walked();
        ASSERT_EQ(file.shipments.size(), 1u);
        const std::vector<std::string> customs = file.shipments[0].bytesOf("*IA");
        ASSERT_EQ(customs.size(), 1u);
        EXPECT_EQ(customs[0].substr(76, 3), c.broker);
    }
}

} // namespace
} // namespace zep
