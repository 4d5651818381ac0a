// The PLD files of small installations: byte for byte against the hand-made files in
// golden/, and as tables of cases the *BA fields, the address segments a shipment gets and
// the selection rule. Every file is also walked segment by segment.
#include "link/Exchange.h"
#include "tests/upload/UploadFixture.h"

#include <filesystem>

namespace zep {
namespace {

using test::Fields;
using test::kNewYork;
using test::PldFiles;
using test::sameBytes;
using test::with;

// One tracking number per golden test. Each test passes the same value, with the same id, to
// shipment() and package() so that the package rows attach to their shipment.
constexpr const char *kDomestic = "1ZA111110100000011";
constexpr const char *kExport = "1ZA111110100000022";
constexpr const char *kCombined = "1ZA111110100000033";
constexpr const char *kConsolidated = "1ZA111110100000044";
constexpr const char *kReturn = "1ZA111119000000055";
constexpr const char *kManyPackages = "1ZA111110100000066";
constexpr const char *kDocuments = "1ZA111110100000077";

// The address segments of a shipment, in file order.
std::vector<std::string> addresses(const test::WalkedShipment &shipment)
{
    // Keeps only the segment names starting with *CA, in their original order, so a case compares
    // just its address segments.
    std::vector<std::string> names;
    for (const std::string &name : shipment.segments) {
        if (name.starts_with("*CA"))
            names.push_back(name);
    }
    return names;
}

// ---- golden files -----------------------------------------------------------------------------

TEST_F(PldFiles, DomesticShipment)
{
    // The expectation must be set before upload because the send happens inside it. The sequence
    // 12 appears both in the file name and zero-padded to 15 digits.
    EXPECT_CALL(http3, SendFile(file("pld/pld12.txt"), 1, kMailbox, kCloseDate, "000000000000012", 0));
    const std::string bytes = upload({shipment(kDomestic, 101)}, {package(kDomestic, 101)});
    EXPECT_TRUE(sameBytes(bytes, test::goldenFile("domestic.pld")));
    // sent records each send; exactly one must have happened, and it must carry the very bytes
    // that upload returned.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], bytes);
}

TEST_F(PldFiles, ExportWithSoldToBillToAndDutyPayer)
{
    // An export to kNewYork with sold-to, bill-to and duty-payer parties, BILL_FRT 3, BILL_DT 1,
    // an empty SRV_LVL and USD. The phone and fax numbers mix blanks, hyphens and leading country
    // digits, so the golden file fixes how each form is written.
    const Fields row = with(with(shipment(kExport, 102), kNewYork),
                            {{"SRV_LVL", ""},
                             {"PKG_COUNT", "2"},
                             {"TOT_WGT", "20.4"},
                             {"BILL_WGT", "25"},
                             {"TOT_DIM", "18"},
                             {"BILL_OPT", "TPB"},
                             {"BILL_FRT", "3"},
                             {"BILL_DT", "1"},
                             {"CURR_TYPE", "USD"},
                             {"SO_CONTACT", "ALEX MORGAN"},
                             {"SO_NAME", "HUDSON HOLDINGS PLC"},
                             {"SO_ADDR1", "1 CANADA SQUARE"},
                             {"SO_CITY", "LONDON"},
                             {"SO_POSTAL", "E14 5AB"},
                             {"SO_COUNTRY", "UK"},
                             {"SO_PHONE", "20 7946 0018"},
                             {"SO_FAX", "20-7946-0019"},
                             {"SO_ACCTNO", "S55555"},
                             {"SO_TAXID", "GB123456789"},
                             {"BT_CONTACT", "ACCOUNTS PAYABLE"},
                             {"BT_NAME", "FREIGHT PAYERS LLC"},
                             {"BT_ADDR1", "77 WACKER DR"},
                             {"BT_CITY", "CHICAGO"},
                             {"BT_PROV", "IL"},
                             {"BT_POSTAL", "60601"},
                             {"BT_COUNTRY", "US"},
                             {"BT_PHONE", "312-555-0147"},
                             {"BT_FAX", "1 312 555 0148"},
                             {"BT_ACCTNO", "B66666"},
                             {"DT_CONTACT", "CUSTOMS DESK"},
                             {"DT_NAME", "HUDSON OUTDOOR SUPPLY"},
                             {"DT_ADDR1", "350 FIFTH AVE"},
                             {"DT_CITY", "NEW YORK"},
                             {"DT_PROV", "NY"},
                             {"DT_POSTAL", "10118"},
                             {"DT_COUNTRY", "US"},
                             {"DT_PHONE", "1-212-555-0177"},
                             {"DT_ACCTNO", "D77777"}});
    EXPECT_TRUE(sameBytes(upload({row}, {package(kExport, 102, "10.2")}, true), test::goldenFile("export.pld")));
}

TEST_F(PldFiles, CombinedShipmentIsWrittenOnceWithTheTotalsOfItsRows)
{
    // Three rows share one tracking number with CSE T. The second is voided with an error code and
    // the third names another consignee, so the golden file fixes which rows feed the totals that
    // are written once.
    const Fields combined = with(with(shipment(kCombined, 0), kNewYork), {{"CSE", "T"}, {"BILL_OPT", "F/C"}});
    const std::vector<Fields> rows = {
        with(combined, {{"SHIPMENTID", "301"}, {"PKG_COUNT", "1"}, {"TOT_WGT", "5"}, {"BILL_WGT", "6"},
                        {"TOT_DIM", "4"}}),
        with(combined, {{"SHIPMENTID", "302"}, {"VOID", "T"}, {"ERR_CODE", "E12"}, {"PKG_COUNT", "2"},
                        {"TOT_WGT", "20"}, {"BILL_WGT", "20"}, {"TOT_DIM", "20"}}),
        with(combined, {{"SHIPMENTID", "303"}, {"PKG_COUNT", "3"}, {"TOT_WGT", "7.5"}, {"BILL_WGT", "8"},
                        {"TOT_DIM", "9"}, {"ST_NAME", "ANOTHER CONSIGNEE"}})};
    EXPECT_TRUE(sameBytes(upload(rows, {package(kCombined, 301, "2"), package(kCombined, 302, "9"),
                                        package(kCombined, 303, "2.5")}),
                          test::goldenFile("combined.pld")));
}

TEST_F(PldFiles, ConsolidatedClearanceShipsToTheCarrier)
{
    // Two rows with CC T share one tracking number, each with its own id, package count and
    // totals, and BILL_WGT 0 on both.
    const Fields cc = with(with(shipment(kConsolidated, 0), kNewYork),
                           {{"CC", "T"},
                            {"BILL_OPT", "PRE"},
                            {"BILL_WGT", "0"},
                            {"SO_CONTACT", "JORDAN LEE"},
                            {"SO_NAME", "BORDER IMPORTS INC"},
                            {"SO_ADDR1", "9 HARBOR RD"},
                            {"SO_CITY", "BUFFALO"},
                            {"SO_PROV", "NY"},
                            {"SO_POSTAL", "14201"},
                            {"SO_COUNTRY", "US"},
                            {"SO_PHONE", "716 555 0111"},
                            {"SO_FAX", "716 555 0112"},
                            {"SO_ACCTNO", "S88888"},
                            {"SO_TAXID", "98-7654321"}});
    const std::vector<Fields> rows = {
        with(cc, {{"SHIPMENTID", "401"}, {"PKG_COUNT", "2"}, {"TOT_WGT", "30"}, {"TOT_DIM", "32"}}),
        with(cc, {{"SHIPMENTID", "402"}, {"PKG_COUNT", "1"}, {"TOT_WGT", "10"}, {"TOT_DIM", "9.5"}})};
    EXPECT_TRUE(sameBytes(upload(rows, {package(kConsolidated, 401), package(kConsolidated, 402)}),
                          test::goldenFile("consolidated.pld")));
}

TEST_F(PldFiles, ElectronicReturnLabel)
{
    // A single RS 6 row with PKG_TYPE 1, a shipper with no account, province or fax, and a ship-to
    // with an empty second address line and no account; BT_ACCTNO carries the only account.
    const Fields row = with(shipment(kReturn, 501), {{"RS", "6"},
                                                     {"PKG_TYPE", "1"},
                                                     {"TOT_WGT", "0.5"},
                                                     {"BILL_WGT", "0.5"},
                                                     {"TOT_DIM", "0"},
                                                     {"BILL_OPT", "COL"},
                                                     {"SH_ACCTNO", ""},
                                                     {"SH_CONTACT", "SAM TAYLOR"},
                                                     {"SH_NAME", "TAYLOR AND SONS"},
                                                     {"SH_ADDR1", "12 HIGH ST"},
                                                     {"SH_CITY", "LEEDS"},
                                                     {"SH_PROV", ""},
                                                     {"SH_POSTAL", "LS1 4AP"},
                                                     {"SH_COUNTRY", "UK"},
                                                     {"SH_PHONE", "20 7946 0018"},
                                                     {"SH_FAX", ""},
                                                     {"SH_TAXID", ""},
                                                     {"ST_CONTACT", "PAT DOE"},
                                                     {"ST_NAME", "NORTHERN OUTFITTERS INC"},
                                                     {"ST_ADDR1", "100 QUEEN ST"},
                                                     {"ST_ADDR2", ""},
                                                     {"ST_CITY", "OTTAWA"},
                                                     {"ST_POSTAL", "K1P 1J9"},
                                                     {"ST_PHONE", "613 555-0100"},
                                                     {"ST_ACCTNO", ""},
                                                     {"BT_ACCTNO", "A11111"}});
    EXPECT_TRUE(sameBytes(upload({row}, {package(kReturn, 501, "0.5")}), test::goldenFile("return.pld")));
}

TEST_F(PldFiles, ValuesBeyondTheirFieldsAreCutOrSaturated)
{
    // Two rows of one combined shipment with PKG_COUNT 60000 and 50000. Their sum, 110000, is more
    // than the five digits at *BA position 39 can hold but fits the six at 130 (compare the "two
    // packages" case below).
    const Fields many = with(shipment(kManyPackages, 0), {{"CSE", "T"}, {"BILL_WGT", "0"}, {"TOT_DIM", "0"}});
    // The documents row holds a 10-character BT_POSTAL and 15-digit phone and fax numbers, so the
    // golden file fixes how they are cut.
    const Fields documents = with(with(shipment(kDocuments, 701), kNewYork),
                                  {{"PKG_TYPE", "2"},
                                   {"DOCUMENTS", "T"},
                                   {"TOT_WGT", "9.9"},
                                   {"BILL_WGT", "0"},
                                   {"TOT_DIM", "3.3"},
                                   {"SRV_LVL", "7"},
                                   {"BILL_OPT", "TPB"},
                                   {"BILL_FRT", "3"},
                                   {"BILL_DT", "3"},
                                   {"BT_NAME", "NORTHERN OUTFITTERS INC"},
                                   {"BT_ADDR1", "100 QUEEN ST"},
                                   {"BT_CITY", "OTTAWA"},
                                   {"BT_PROV", "ON"},
                                   {"BT_POSTAL", "K1P1J9XYZW"},
                                   {"BT_COUNTRY", "CA"},
                                   {"BT_PHONE", "613555010012345"},
                                   {"BT_FAX", "613555010012345"},
                                   {"BT_ACCTNO", "B66666"},
                                   {"DT_ACCTNO", "B66666"}});
    const std::vector<Fields> rows = {
        with(many, {{"SHIPMENTID", "601"}, {"PKG_COUNT", "60000"}, {"TOT_WGT", "100"}}),
        with(many, {{"SHIPMENTID", "602"}, {"PKG_COUNT", "50000"}, {"TOT_WGT", "200"}}), documents};
    EXPECT_TRUE(sameBytes(upload(rows, {package(kManyPackages, 601), package(kDocuments, 701, "2.8")}),
                          test::goldenFile("limits.pld")));
}

// ---- tables of cases ------------------------------------------------------------------------

TEST_F(PldFiles, ShipmentSegmentFields)
{
    struct Field {
        size_t pos; // 1-based, as in the layout
        std::string value;
    };
    // SRV_LVL "1" gives 24, while "02" and " 2" both give 25, so a leading zero or blank is
    // accepted. An empty value or 9 gives 00. Billing options map as F/C to COL, F/D to SDT and
    // SDV to DDP, and unknown codes are blanked. TPB becomes PRE only to the U.S. A set BILL_FRT
    // or BILL_DT keeps the option as given.
    const struct {
        const char *what;
        Fields changes;
        std::string packageWeight; // empty: the shipment has no package row
        std::vector<Field> expected;
    } cases[] = {
        {"SRV_LVL 1 is level 01", {{"SRV_LVL", "1"}}, "12.5", {{82, "24"}}},
        {"SRV_LVL 02", {{"SRV_LVL", "02"}}, "12.5", {{82, "25"}}},
        {"SRV_LVL with a leading blank", {{"SRV_LVL", " 2"}}, "12.5", {{82, "25"}}},
        {"SRV_LVL empty", {{"SRV_LVL", ""}}, "12.5", {{82, "00"}}},
        {"a level no slot has", {{"SRV_LVL", "9"}}, "12.5", {{82, "00"}}},
        {"Canada to the U.S., level 07", {{"SRV_LVL", "7"}, {"ST_COUNTRY", "US"}}, "12.5", {{82, "57"}}},
        {"F/C", {{"BILL_OPT", "F/C"}}, "12.5", {{84, "COL"}}},
        {"F/D", {{"BILL_OPT", "F/D"}}, "12.5", {{84, "SDT"}}},
        {"SDV", {{"BILL_OPT", "SDV"}}, "12.5", {{84, "DDP"}}},
        {"an unknown option", {{"BILL_OPT", "XYZ"}}, "12.5", {{84, "   "}}},
        {"TPB to the U.S.", {{"BILL_OPT", "TPB"}, {"ST_COUNTRY", "US"}}, "12.5", {{84, "PRE"}}},
        {"TPB within Canada", {{"BILL_OPT", "TPB"}}, "12.5", {{84, "TPB"}}},
        {"BILL_FRT set keeps the option", {{"BILL_OPT", "P/P"}, {"BILL_FRT", "1"}}, "12.5", {{84, "P/P"}}},
        {"BILL_DT set keeps the option", {{"BILL_OPT", "F/C"}, {"BILL_DT", "2"}}, "12.5", {{84, "F/C"}}},
        {"envelope", {{"PKG_TYPE", "1"}, {"TOT_WGT", "3"}, {"BILL_WGT", "4"}}, "3",
         {{44, "+0000000000000000"}, {62, "+0000000000000000"}, {124, "1"}}},
        // No package row: the seek stops at the next shipment's package (3 lb), which is not
        // this shipment's first package.
        {"pak without packages",
         {{"PKG_TYPE", "2"}, {"TOT_WGT", "7"}},
         "",
         {{4, std::string(35, ' ')}, {44, "+0000000000000070"}}},
        {"pak of 3 lb", {{"PKG_TYPE", "2"}, {"TOT_WGT", "7"}}, "3", {{44, "+0000000000000010"}, {124, "3"}}},
        {"pak of 3.1 lb", {{"PKG_TYPE", "2"}, {"TOT_WGT", "7"}}, "3.1", {{44, "+0000000000000070"}}},
        {"billable weight above the weight",
         {{"TOT_WGT", "12.5"}, {"BILL_WGT", "12.6"}, {"TOT_DIM", "30"}},
         "12.5",
         {{62, "+0000000000000126"}}},
        {"documents", {{"DOCUMENTS", "T"}}, "12.5", {{124, "2"}}},
        {"two packages", {{"PKG_COUNT", "2"}}, "12.5", {{39, "00002"}, {61, "0"}, {130, "000002"}}},
        {"currency", {{"CURR_TYPE", "USD"}}, "12.5", {{127, "USD"}}},
    };
    // All cases go into one upload. Each shipment is matched back to its case by index, which
    // works because 1000 + i keeps four digits, so tracking numbers rise with i, and the walk
    // lists shipments in tracking-number order.
    std::vector<Fields> rows, packages;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Example: case 0 gets the tracking number 1ZB222220100001000 and id 1000.
        const std::string track = "1ZB22222010000" + std::to_string(1000 + i);
        const int id = 1000 + static_cast<int>(i);
        rows.push_back(with(shipment(track, id), cases[i].changes));
        // A case with an empty packageWeight gets no package row; the "pak without packages" case
        // depends on this.
        if (!cases[i].packageWeight.empty())
            packages.push_back(package(track, id, cases[i].packageWeight));
    }
    upload(rows, packages);
    const test::WalkedFile file = walked();
    // file.ok is false when the walk finds a structural fault; fault then says what it was.
    ASSERT_TRUE(file.ok) << file.fault;
    ASSERT_EQ(file.shipments.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        // pos is 1-based, so pos - 1 is the offset into the *BA bytes; for example, pos 82 with
        // "24" reads 0-based bytes 81 and 82.
        for (const Field &f : cases[i].expected)
            EXPECT_EQ(file.shipments[i].ba.substr(f.pos - 1, f.value.size()), f.value)
                << "at " << f.pos;
        // A shipment without package rows has no package segment.
        EXPECT_EQ(file.shipments[i].bytesOf("*PA").size(), cases[i].packageWeight.empty() ? 0u : 1u);
    }
}

TEST_F(PldFiles, AddressSegmentsOfAShipment)
{
    // The export base: the default shipment with kNewYork laid over it. Its tracking number and id
    // are filled in by the loop.
    const Fields exportRow = with(shipment("", 0), kNewYork);
    // Sold-to fields for the two cases that compare the sold-to with the ship-to; each of those
    // cases adds its own SO_COUNTRY.
    const Fields sameAsShipTo = {{"SO_CONTACT", "DANA BUYER"}, {"SO_NAME", "HUDSON OUTDOOR SUPPLY"},
                                 {"SO_ADDR1", "350 FIFTH AVE"}, {"SO_CITY", "NEW YORK"},
                                 {"SO_PROV", "NY"},             {"SO_POSTAL", "10118 0110"}};
    // With the default domestic base, BILL_FRT 3 and BILL_DT 1 give no *CA08. For an export with F
    // 3 and T 3 on one account, a U.S. bill-to gives *CA08 and a Canadian one *CA07, while two
    // accounts give both. A sold-to equal to the ship-to is left out unless its country differs
    // (UK). GCC 2 drops the sold-to unless PKG_TYPE is 9.
    const struct {
        const char *what;
        Fields base;
        Fields changes;
        std::vector<std::string> segments;
    } cases[] = {
        {"domestic, TPB", shipment("", 0), {{"BILL_OPT", "TPB"}}, {"*CA07", "*CA18"}},
        {"domestic, freight to a third party: never 08",
         shipment("", 0),
         {{"BILL_FRT", "3"}, {"BILL_DT", "1"}},
         {"*CA07", "*CA18"}},
        {"export, no billing parties", exportRow, {}, {"*CA06", "*CA18"}},
        {"export, no billing codes, TPB", exportRow, {{"BILL_OPT", "TPB"}}, {"*CA06", "*CA07", "*CA18"}},
        {"export, F 3 T 3, one account, bill-to at the destination",
         exportRow,
         {{"BILL_FRT", "3"}, {"BILL_DT", "3"}, {"BT_ACCTNO", "B1"}, {"DT_ACCTNO", "B1"}, {"BT_COUNTRY", "US"}},
         {"*CA06", "*CA08", "*CA18"}},
        {"export, F 3 T 3, one account, bill-to elsewhere",
         exportRow,
         {{"BILL_FRT", "3"}, {"BILL_DT", "3"}, {"BT_ACCTNO", "B1"}, {"DT_ACCTNO", "B1"}, {"BT_COUNTRY", "CA"}},
         {"*CA06", "*CA07", "*CA18"}},
        {"export, F 3 T 3, two accounts",
         exportRow,
         {{"BILL_FRT", "3"}, {"BILL_DT", "3"}, {"BT_ACCTNO", "B1"}, {"DT_ACCTNO", "D2"}, {"BT_COUNTRY", "US"}},
         {"*CA06", "*CA07", "*CA08", "*CA18"}},
        {"export, F 2 T 2", exportRow, {{"BILL_FRT", "2"}, {"BILL_DT", "2"}}, {"*CA06", "*CA18"}},
        {"export, F 1 T 1", exportRow, {{"BILL_FRT", "1"}, {"BILL_DT", "1"}}, {"*CA06", "*CA18"}},
        {"return, F 1 T 3, local bill-to",
         exportRow,
         {{"RS", "2"}, {"BILL_FRT", "1"}, {"BILL_DT", "3"}, {"BT_COUNTRY", "US"}},
         {"*CA01", "*CA06", "*CA07", "*CA08", "*CA18"}},
        {"return, F 3 T 0, one customs union, local bill-to",
         exportRow,
         {{"RS", "2"}, {"BILL_FRT", "3"}, {"BILL_DT", "0"}, {"BT_COUNTRY", "US"}},
         {"*CA01", "*CA06", "*CA08", "*CA18"}},
        {"return, F 3 T 1, duty payer at the destination",
         exportRow,
         {{"RS", "2"}, {"BILL_FRT", "3"}, {"BILL_DT", "1"}, {"DT_COUNTRY", "US"}},
         {"*CA01", "*CA06", "*CA07", "*CA18"}},
        {"collect-on-delivery transaction", shipment("", 0), {{"TRANS_TYPE", "1"}}, {"*CA01", "*CA18"}},
        {"sold-to equal to the ship-to", exportRow, with(sameAsShipTo, {{"SO_COUNTRY", "US"}}),
         {"*CA06", "*CA18"}},
        {"sold-to equal but for a country that translates differently",
         exportRow,
         with(sameAsShipTo, {{"SO_COUNTRY", "UK"}}),
         {"*CA05", "*CA06", "*CA18"}},
        {"sold-to with only an account", exportRow, {{"SO_ACCTNO", "S1"}}, {"*CA05", "*CA06", "*CA18"}},
        {"sold-to to Canada is never written",
         with(shipment("", 0), {{"SH_COUNTRY", "US"}}),
         {{"SO_NAME", "ELSEWHERE"}},
         {"*CA06", "*CA18"}},
        {"GCC clears the flag", exportRow, {{"SO_NAME", "ELSEWHERE"}, {"GCC", "2"}}, {"*CA06", "*CA18"}},
        {"GCC with PKG_TYPE 9 sets it", exportRow, {{"PKG_TYPE", "9"}, {"GCC", "2"}},
         {"*CA05", "*CA06", "*CA18"}},
    };
    std::vector<Fields> rows, packages;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Example: case 0 gets 1ZB333330100001000 with id 2000; as in the previous table, tracking
        // numbers rise with i, so the index matching holds.
        const std::string track = "1ZB33333010000" + std::to_string(1000 + i);
        const int id = 2000 + static_cast<int>(i);
        // The tracking number and id are set after the base and before the changes, so a case's
        // changes could override them; none does.
        rows.push_back(with(with(cases[i].base, {{"TRACK_NO", track}, {"SHIPMENTID", std::to_string(id)}}),
                            cases[i].changes));
        // Unlike the previous table, every case gets one package row.
        packages.push_back(package(track, id));
    }
    upload(rows, packages);
    const test::WalkedFile file = walked();
    ASSERT_TRUE(file.ok) << file.fault;
    ASSERT_EQ(file.shipments.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(addresses(file.shipments[i]), cases[i].segments) << cases[i].what;
}

TEST_F(PldFiles, OlderTablesWithoutTheOptionalFields)
{
    // Layouts without the fields that older hosts lack: they read as 0, false and empty, and
    // no field error is reported.
    const auto older = [](std::string schema, const char *from, std::initializer_list<const char *> fields) {
        // erase(find(from)) removes everything from the first occurrence of from to the end of the
        // layout, so every field listed after it goes too. from must occur, or erase at npos
        // throws std::out_of_range.
        schema.erase(schema.find(from));
        for (const char *field : fields) {
            // Each listed field is then removed by its exact text, including the trailing "; ". A
            // field that is not found is reported by EXPECT_NE and skipped rather than erased at
            // npos.
            const size_t at = schema.find(field);
            EXPECT_NE(at, std::string::npos) << field;
            if (at != std::string::npos)
                schema.erase(at, std::string(field).size());
        }
        return schema;
    };
    // The shipment layout without DVS and everything after it, and without the eight named fields.
    const std::string shipments =
        older(test::kShipmentSchema, "DVS L; ",
              {"BILL_FRT N(1); ", "BILL_DT N(1); ", "TRANS_TYPE N(1); ", "X_COD_AMT N(12,2); ", "EXCH_COLL L; ",
               "GCC N(1); ", "PORT_CODE C(5); ", "DT_ACCTNO C(10); "});
    // The package layout loses DEL_CONF and everything after it; no single fields are removed.
    const std::string packages = older(test::kPackageSchema, "DEL_CONF N(2); ", {});
    // Guards the premise of the test: the cut must remove every subscription field.
    ASSERT_EQ(shipments.find("WNS"), std::string::npos);

    // Two rows are written into the short layouts: an export with TPB and an RS 6 row, each with
    // one package row.
    const Fields exportRow = with(with(shipment(kExport, 102), kNewYork), {{"BILL_OPT", "TPB"}});
    const Fields returnLabel = with(shipment(kReturn, 501), {{"RS", "6"}});
    day({}, {});
    test::createTableFromFields(file("202503/S250314.DBF"), shipments.c_str(), {exportRow, returnLabel});
    test::createTableFromFields(file("202503/P250314.DBF"), packages.c_str(),
                                {package(kExport, 102), package(kReturn, 501)});
    // One dangerous-goods row for shipment 501, package 1, with REG_SET as its only field besides
    // the keys.
    test::createTableFromFields(file("202503/D250314.DBF"), test::kDangerousSchema,
                                {{{"SHIPMENTID", "501"}, {"PKG_NO", "1"}, {"REG_SET", "IATA"}}});
    test::createTableFromFields(file("ISCTYPES.DBF"), "CODE C(2)", {{{"CODE", "SD"}}});
    pldstat({statusRow("12")});
    run();
    // status(1, ...) reads the one status row; "Successful" shows that the missing fields raised
    // no error.
    EXPECT_EQ(status(1, "ERRMSG"), "Successful");
    const test::WalkedFile walk = walked();
    ASSERT_EQ(walk.shipments.size(), 2u);
    // With both billing codes 0 the option is normalised (TPB to the U.S. is PRE), and the
    // simple billing case writes the bill-to for TPB.
    EXPECT_EQ(walk.shipments[0].ba.substr(83, 3), "PRE");
    // The whole segment list is compared, so any added or missing segment fails here, not only the
    // address ones.
    EXPECT_EQ(walk.shipments[0].segments,
              (std::vector<std::string>{"*BA", "*CA06", "*CA07", "*CA18", "*IA", "*LA", "*PA", "*SA"}));
    // No EMAILASN: no label notice; payer codes 10 and 10; the summary without DG_P_TYPE.
    EXPECT_EQ(walk.shipments[1].segments, (std::vector<std::string>{"*BA", "*CA01", "*CA18", "*CA37", "*EAERL",
                                                                    "*QAWPW", "*PA", "*QA001", "*QA002", "*SA"}));
    EXPECT_EQ(walk.shipments[1].bytesOf("*QAWPW"), std::vector<std::string>{"*QAWPW1010"});
    EXPECT_EQ(walk.shipments[1].bytesOf("*QA002"), std::vector<std::string>{"*QA00200+00"});
}

TEST_F(PldFiles, SelectionRule)
{
    // row(n) appends n to the tracking prefix and uses it as the id too: "1006" gives
    // 1ZC444440100001006 with id 1006.
    const auto row = [](const std::string &n, const Fields &changes) {
        const std::string track = "1ZC44444010000" + n;
        return with(shipment(track, std::stoi(n)), changes);
    };
    // On the standard host, a plain row, a void without an error code and CARRIER 1 with RS 2 are
    // kept. Dropped are a void with ERR_CODE, US_DIRECT, CARRIER 2 even with RS 2, and any row
    // with MANI_NUM set. Korvid=1 also keeps CARRIER 1 without RS. Rudodade=1 drops the plain
    // domestic row but keeps RS 2 and a U.S. destination.
    const struct {
        const char *what;
        const char *settings;
        std::vector<Fields> rows;
        std::vector<std::string> tracks; // in tracking-number order
    } cases[] = {
        {"standard host",
         "",
         {row("1001", {}), row("1002", {{"VOID", "T"}}), row("1003", {{"VOID", "T"}, {"ERR_CODE", "E1"}}),
          row("1004", {{"US_DIRECT", "T"}}), row("1005", {{"CARRIER", "1"}}),
          row("1006", {{"CARRIER", "1"}, {"RS", "2"}}), row("1007", {{"CARRIER", "2"}, {"RS", "2"}}),
          row("1008", {{"MANI_NUM", "250314018"}})},
         {"1ZC444440100001001", "1ZC444440100001002", "1ZC444440100001006"}},
        {"alternate host",
         "Korvid=1\n",
         {row("1001", {}), row("1005", {{"CARRIER", "1"}}), row("1007", {{"CARRIER", "2"}, {"RS", "2"}})},
         {"1ZC444440100001001", "1ZC444440100001005"}},
        {"Canadian destinations only as returns",
         "Rudodade=1\n",
         {row("1001", {}), row("1002", {{"RS", "2"}}), row("1003", {{"ST_COUNTRY", "US"}})},
         {"1ZC444440100001002", "1ZC444440100001003"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        openSettings(c.settings);
        std::vector<Fields> packages;
        // Each row gets one package row from its own TRACK_NO and SHIPMENTID; at() would throw
        // std::out_of_range if either key were absent.
        for (const Fields &r : c.rows)
            packages.push_back(package(r.at("TRACK_NO"), std::stoi(r.at("SHIPMENTID"))));
        upload(c.rows, packages);
        const test::WalkedFile file = walked();
        EXPECT_TRUE(file.ok) << file.fault;
        // The count the walk reads from the file must equal the number of kept tracks; the cast
        // only matches the type of shipmentCount.
        EXPECT_EQ(file.shipmentCount, static_cast<long>(c.tracks.size()));
        // tracks() lists the tracking numbers in file order, so the expected list must be in that
        // order.
        EXPECT_EQ(file.tracks(), c.tracks);
    }
}

TEST_F(PldFiles, AManifestWithNothingToSendIsMarkedSent)
{
    // Times(0): any send at all fails the test.
    EXPECT_CALL(http3, SendFile).Times(0);
    // Four rows, each hitting one exclusion seen in SelectionRule (void with an error code,
    // US_DIRECT, CARRIER 2, a MANI_NUM set), and no package rows.
    day({with(shipment("1ZC444440100002001", 1), {{"VOID", "T"}, {"ERR_CODE", "E1"}}),
         with(shipment("1ZC444440100002002", 2), {{"US_DIRECT", "T"}}),
         with(shipment("1ZC444440100002003", 3), {{"CARRIER", "2"}}),
         with(shipment("1ZC444440100002004", 4), {{"MANI_NUM", "OTHER"}})},
        {});
    pldstat({statusRow("12")});
    run();
    // No PLD file is left for sequence 12, yet the status row is marked sent with code 0,
    // "Successful" and a retry count of 1.
    EXPECT_FALSE(std::filesystem::exists(file("pld/pld12.txt")));
    EXPECT_EQ(status(1, "SENT"), "T");
    EXPECT_EQ(status(1, "ERRCODE"), "0");
    EXPECT_EQ(status(1, "ERRMSG"), "Successful");
    EXPECT_EQ(status(1, "RETRYS"), "1");
}

TEST_F(PldFiles, SettingsAndSequenceInTheHeaderAndFileSegment)
{
    // ZEPRetail=1 shows in the header as the text checked below; the other two settings each show
    // as a single "1" byte.
    openSettings("ZEPRetail=1\nServer Based Rates=1\nZidizarozu=1\n");
    day({shipment(kDomestic, 101)}, {package(kDomestic, 101)});
    pldstat({statusRow("345")});
    // statusRow("345") drives both values: the file pld/pld345.txt and the 15-character sequence
    // 000000000000345.
    EXPECT_CALL(http3, SendFile(file("pld/pld345.txt"), 1, kMailbox, kCloseDate, "000000000000345", 0));
    run();
    const std::string bytes = pldFile("345");
    ASSERT_GE(bytes.size(), 124u);
    // The offsets are 0-based: 30 with length 10 covers header positions 31 to 40, and 48 with
    // length 15 covers positions 49 to 63.
    EXPECT_EQ(bytes.substr(30, 10), "RETAIL 8.0");
    EXPECT_EQ(bytes.substr(48, 15), "000000000000345");
    EXPECT_EQ(bytes.substr(77 + 30, 1), "1"); // server based rates
    EXPECT_EQ(bytes.substr(124 + 60, 1), "1"); // Zidizarozu
}

} // namespace
} // namespace zep
