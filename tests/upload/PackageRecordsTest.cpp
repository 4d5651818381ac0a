// The package segments and what follows each package (options, references), and the
// shipment options and references: golden files for collect on delivery, the packages of a
// combined shipment, the three kinds of references and the options, and tables of cases for
// the conditions of the option codes.
#include "tests/upload/UploadFixture.h"

#include <cstdio>

namespace zep {
namespace {

using test::Fields;
using test::kNewYork;
using test::sameBytes;
using test::with;

// An empty subclass of test::PldFiles that only gives these tests their own fixture name.
class PackageRecords : public test::PldFiles {};

TEST_F(PackageRecords, CollectOnDelivery)
{
    // Two shipments with two packages each; the second has the kNewYork fields laid over it, so
    // the golden files hold both variants side by side.
    const std::vector<Fields> rows = {with(shipment("1ZA111110100000101", 901), {{"PKG_COUNT", "2"}}),
                                      with(with(shipment("1ZA111110100000123", 902), kNewYork), {{"PKG_COUNT", "2"}})};
    // Each shipment has one package with CASH_ONLY T and one without, and the amounts have none,
    // one or two decimals (80, 125.50, 49.99, 10), so the golden files fix both the flag and the
    // amount formatting.
    const std::vector<Fields> packages = {
        with(package("1ZA111110100000101", 901, "12.5"), {{"COD_AMT", "125.50"}, {"CASH_ONLY", "T"}}),
        with(package("1ZA111110100000112", 901, "8"), {{"COD_AMT", "80"}}),
        with(package("1ZA111110100000123", 902, "5"), {{"COD_AMT", "49.99"}, {"CASH_ONLY", "T"}}),
        with(package("1ZA111110100000134", 902, "7"), {{"COD_AMT", "10"}})};
    // The first case leaves the settings empty; the second sets Use Tagless COD=0 under [COD
    // Options]. Each run is compared with its own golden file.
    const struct {
        const char *settings;
        const char *golden;
    } cases[] = {{"", "cod.pld"}, {"[COD Options]\nUse Tagless COD=0\n", "cod-tagged.pld"}};
    // openSettings is called on every iteration before upload, so each golden file is produced
    // under its own settings text.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.golden);
        openSettings(c.settings);
        EXPECT_TRUE(sameBytes(upload(rows, packages), test::goldenFile(c.golden)));
    }
}

TEST_F(PackageRecords, PackageSegmentFields)
{
    // Each expected value is compared from its 1-based position for exactly its own length, so a
    // case pins only the bytes it names.
    struct Field {
        size_t pos; // 1-based, as in the layout
        std::string value;
    };
    // Expected at position 99 when the shipment is not a return: all 35 bytes compared there must
    // be blank.
    const std::string blanks(35, ' ');
    // What the cases fix: RS -1 behaves like no RS (same consignee, blank text at 99); RS 2 puts
    // the shipper's name and phone in place of the receiver's; PKG_TYPE 0 and 7 both give 02;
    // PKG_TYPE 1 writes zero weight at 41 and 135 even with DIM_WGT 5; with PKG_TYPE 2, WGT 3 is
    // written +0000010 while WGT 3.1 is written +0000031; TRANS_TYPE 2 turns the code at 39 into
    // 29.
    const struct {
        const char *what;
        Fields shipment;
        Fields package;
        std::vector<Field> expected;
    } cases[] = {
        {"not a return", {}, {}, {{39, "21"}, {49, "LEE RECEIVER "}, {84, "14165550199 "}, {99, blanks}, {134, " "}}},
        {"a negative RS is not a return", {{"RS", "-1"}}, {}, {{49, "LEE RECEIVER "}, {99, blanks}}},
        {"a return: the shipper", {{"RS", "2"}}, {}, {{49, "PAT DOE "}, {84, "16135550100 "}, {99, "RETURNS "}}},
        {"PKG_TYPE 0", {{"PKG_TYPE", "0"}}, {}, {{39, "02"}}},
        {"an envelope weighs nothing",
         {{"PKG_TYPE", "1"}},
         {{"DIM_WGT", "5"}, {"LENGTH", "12.5"}},
         {{39, "01"}, {41, "+0000000"}, {135, "+0000000"}, {143, "+00001250"}}},
        {"a pak of 3 lb", {{"PKG_TYPE", "2"}}, {{"WGT", "3"}, {"DIM_WGT", "5"}},
         {{39, "04"}, {41, "+0000010"}, {135, "+0000050"}}},
        {"a pak of 3.1 lb", {{"PKG_TYPE", "2"}}, {{"WGT", "3.1"}}, {{39, "04"}, {41, "+0000031"}}},
        {"PKG_TYPE 4", {{"PKG_TYPE", "4"}}, {}, {{39, "03"}}},
        {"PKG_TYPE 7", {{"PKG_TYPE", "7"}}, {}, {{39, "02"}}},
        {"transaction type 2", {{"TRANS_TYPE", "2"}, {"PKG_TYPE", "1"}}, {}, {{39, "29"}, {41, "+0000000"}}},
        {"void without an error code", {{"VOID", "T"}}, {}, {{134, "1"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // One shipment and one package per case, both on the same tracking number and id 1206, so
        // the package row is matched to that shipment.
        upload({with(shipment("1ZA111110100000478", 1206), c.shipment)},
               {with(package("1ZA111110100000478", 1206), c.package)});
        const test::WalkedFile file = walked();
        ASSERT_EQ(file.shipments.size(), 1u);
        // bytesOf returns the full bytes of every segment with that prefix; the ASSERT makes sure
        // exactly one *PA exists before substr is applied to it.
        const std::vector<std::string> packages = file.shipments[0].bytesOf("*PA");
        ASSERT_EQ(packages.size(), 1u);
        // The << adds the position to any failure message, since one case checks several fields.
        for (const Field &f : c.expected)
            EXPECT_EQ(packages[0].substr(f.pos - 1, f.value.size()), f.value) << "at " << f.pos;
    }
}

TEST_F(PackageRecords, CombinedShipmentOfTwoRowsWithTwoPackagesEach)
{
    // All rows of the combined shipment share this tracking number; the id passed to shipment is
    // replaced by the SHIPMENTID given with each row.
    const std::string track = "1ZA111110100000201";
    // Fields every row of the combined shipment shares: CSE T, PKG_COUNT 2 and BILL_WGT 0.
    const Fields combined = with(shipment(track, 0), {{"CSE", "T"}, {"PKG_COUNT", "2"}, {"BILL_WGT", "0"}});
    test::Day day;
    // Rows 1001 and 1002 differ in their totals and in what 1002 adds (PKG_TYPE 2, TRANS_TYPE 2,
    // VOID and another contact and phone). Row 1003 is an ordinary separate shipment, so the
    // golden file also shows that it is not folded into the combined one.
    day.shipments = {with(combined, {{"SHIPMENTID", "1001"}, {"TOT_WGT", "10"}, {"TOT_DIM", "9"}}),
                     with(combined, {{"SHIPMENTID", "1002"},
                                     {"TOT_WGT", "5"},
                                     {"TOT_DIM", "4"},
                                     {"PKG_TYPE", "2"},
                                     {"TRANS_TYPE", "2"},
                                     {"VOID", "T"},
                                     {"ST_CONTACT", "KIM SECOND"},
                                     {"ST_PHONE", "905 555 0123"}}),
                     shipment("1ZA111110100000245", 1003)};
    // Packages are tied to rows by id: two each for 1001 and 1002, one for 1003. The first carries
    // dimensions with decimals, and the 1003 package is given no weight.
    day.packages = {with(package(track, 1001, "4"),
                         {{"DIM_WGT", "5.2"}, {"LENGTH", "30.5"}, {"WIDTH", "20"}, {"HEIGHT", "10.25"}}),
                    package("1ZA111110100000212", 1001, "6"), package("1ZA111110100000223", 1002, "2"),
                    package("1ZA111110100000234", 1002, "3.5"), package("1ZA111110100000245", 1003)};
    // Both dangerous-goods rows belong to row 1002: PKG_NO 1 with only the basic fields, PKG_NO 3
    // with every descriptive field. The golden file fixes where each is written.
    day.dangerousGoods = {{{"SHIPMENTID", "1002"}, {"PKG_NO", "1"}, {"REG_SET", "ADR"}, {"HAZMAT_ID", "UN1266"}},
                          {{"SHIPMENTID", "1002"},
                           {"PKG_NO", "3"},
                           {"REG_SET", "IATA"},
                           {"HAZ_CL_NO", "9"},
                           {"HAZMAT_ID", "UN3481"},
                           {"PACK_GR_NO", "II"},
                           {"HAZMAT_QTY", "1.5"},
                           {"HAZMAT_UNT", "KG"},
                           {"HAZMAT_P_I", "966"},
                           {"TRANS_MODE", "CARGO AIRCRAFT ONLY"},
                           {"EMERG_PHON", "1 800 555 0199"},
                           {"HAZMAT_NAM", "LITHIUM ION BATTERIES PACKED WITH EQUIPMENT"},
                           {"LABEL_REQ", "CLASS 9"}}};
    // This upload takes a whole test::Day, so the dangerous goods are written alongside the
    // shipments and packages.
    EXPECT_TRUE(sameBytes(upload(day), test::goldenFile("combined-packages.pld")));
}

TEST_F(PackageRecords, ReferencesPlainResellerAndBillOfMaterials)
{
    // Used only by the bill-of-materials case, once together with CARRIER 1 and once without it.
    const Fields references = {{"REFERENCE0", "ORDER 3003"}, {"REFERENCE1", "PO 66"}, {"TRUCK_NO", "TRUCK 77"}};
    // All six package reference fields, used by the reseller and bill-of-materials cases.
    const Fields packageReferences = {{"SHIP_REF1", "SR1"}, {"SHIP_REF2", "SR2"}, {"REFERENCE1", "R1"},
                                      {"REFERENCE2", "R2"}, {"REFERENCE3", "R3"}, {"REFERENCE4", "R4"}};
    // Each case pairs a golden file with the settings text that shapes the references (Ship Ref
    // type codes, AddCustIdtoRef, COD Reference Mapping, Validate Reseller Reference, Korvid) and
    // its own shipment and package rows.
    const struct {
        const char *golden;
        const char *settings;
        std::vector<Fields> rows;
        std::vector<Fields> packages;
    } cases[] = {
        {"references-plain.pld",
         "Ship Ref1 Type Code=IK\nShip Ref2 Type Code=PO\nAddCustIdtoRef=1\n[COD Options]\nCOD Reference Mapping=2\n",
         {with(shipment("1ZA111110100000301", 1101), {{"PKG_COUNT", "2"},
                                                      {"REFERENCE0", "ORDER 1001"},
                                                      {"REFERENCE1", "PO 55"},
                                                      {"ST_CUSTID", "CUST7"},
                                                      {"TRUCK_NO", "TRUCK 9"}})},
         {with(package("1ZA111110100000301", 1101),
               {{"SHIP_REF1", "SR1-A"}, {"SHIP_REF2", "SR2-A"}, {"REFERENCE1", "R1-A"}, {"REFERENCE2", "R2-A"},
                {"REFERENCE3", "R3-A"}, {"REFERENCE4", "R4-A"}}),
          with(package("1ZA111110100000312", 1101),
               {{"SHIP_REF2", "SR2-B"}, {"REFERENCE3", "R3-B"}, {"COD_AMT", "20"}})}},
        {"references-reseller.pld",
         "Validate Reseller Reference=1\n",
         {with(shipment("1ZA111110100000323", 1102), {{"REFERENCE0", "ORDER 2002"}})},
         {with(package("1ZA111110100000323", 1102), packageReferences)}},
        {"references-bom.pld",
         "Korvid=1\nShip Ref1 Type Code=IK\nShip Ref2 Type Code=PO\n",
         {with(shipment("1ZA111110100000334", 1103), with(references, {{"CARRIER", "1"}})),
          with(shipment("1ZA111110100000345", 1104), references)},
         {with(package("1ZA111110100000334", 1103), packageReferences),
          with(package("1ZA111110100000345", 1104), packageReferences)}},
    };
    // Settings are reopened before each upload, so each golden file reflects only its own settings
    // text.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.golden);
        openSettings(c.settings);
        EXPECT_TRUE(sameBytes(upload(c.rows, c.packages), test::goldenFile(c.golden)));
    }
}

// An *FA segment: type, qualifier and value at their widths.
std::string reference(int type, const std::string &qualifier, const std::string &value)
{
    // Builds the expected *FA bytes: "*FA", the type as three digits, the qualifier padded to two
    // bytes, then the value padded or cut to 35, 43 bytes in all. Example: reference(5, "", "R1")
    // is "*FA005", two blanks, "R1" and 33 blanks. A qualifier longer than two bytes or a value
    // longer than 35 is cut by resize; types 0 to 999 fill exactly three digits.
    char number[8];
    std::snprintf(number, sizeof number, "%03d", type);
    std::string segment = "*FA" + std::string(number) + qualifier;
    segment.resize(8, ' ');
    segment += value;
    segment.resize(43, ' ');
    return segment;
}

TEST_F(PackageRecords, ReferenceConditions)
{
    // Every package reference field at once, for the cases that must show which of them reach the
    // file and under which type.
    const Fields allReferences = {{"SHIP_REF1", "SR1"}, {"SHIP_REF2", "SR2"}, {"REFERENCE1", "R1"},
                                  {"REFERENCE2", "R2"}, {"REFERENCE3", "R3"}, {"REFERENCE4", "R4"}};
    // Each case lists every *FA of the shipment in file order; an empty list means none at all.
    // With RS 2, REFERENCE1 is repeated as type 8, but RS -1 is not treated that way. With Show
    // NACB=1 and CARRIER 1, types 1 and 3 take TRUCK_NO with qualifier BM, type 2 takes REFERENCE0
    // and the package references move to 4 to 7; with CARRIER 0 the plain numbering stays.
    const struct {
        const char *what;
        const char *settings;
        Fields shipment;
        Fields package;
        std::vector<std::string> references;
    } cases[] = {
        {"no reference fields, no customer: no *FA", "", {{"ST_CUSTID", "CUST7"}}, {}, {}},
        {"a return: reference 8 is REFERENCE1",
         "",
         {{"RS", "2"}},
         {{"REFERENCE1", "R1"}},
         {reference(5, "", "R1"), reference(8, "", "R1")}},
        {"Show NACB with CARRIER 1 (a return, eligible on the standard host)",
         "Show NACB=1\n",
         {{"CARRIER", "1"}, {"RS", "2"}, {"TRUCK_NO", "TRUCK 5"}, {"REFERENCE0", "ORDER 5"}},
         allReferences,
         {reference(1, "BM", "TRUCK 5"), reference(2, "BM", "ORDER 5"), reference(3, "BM", "TRUCK 5"),
          reference(4, "", "SR1"), reference(5, "", "SR2"), reference(6, "", "R1"), reference(7, "", "R2"),
          reference(8, "", "R1")}},
        {"Show NACB with CARRIER 0: plain", "Show NACB=1\n", {{"REFERENCE0", "ORDER 5"}}, {{"SHIP_REF1", "SR1"}},
         {reference(1, "", "ORDER 5"), reference(3, "", "SR1")}},
        {"COD mapping beyond 6: reference 7 is empty",
         "[COD Options]\nCOD Reference Mapping=7\n",
         {},
         with(allReferences, {{"COD_AMT", "5"}}),
         {reference(3, "", "SR1"), reference(4, "", "SR2"), reference(5, "", "R1"), reference(6, "", "R2")}},
        {"COD mapping 6 with a COD amount",
         "[COD Options]\nCOD Reference Mapping=6\n",
         {},
         with(allReferences, {{"COD_AMT", "5"}}),
         {reference(3, "", "SR1"), reference(4, "", "SR2"), reference(5, "", "R1"), reference(6, "", "R2"),
          reference(7, "9V", "R4")}},
        {"COD mapping without a COD amount",
         "[COD Options]\nCOD Reference Mapping=1\n",
         {},
         {{"REFERENCE3", "R3"}},
         {reference(7, "", "R3")}},
        {"accents read as plain letters",
         "",
         {{"REFERENCE0", "CAF\xC9 \xC0 LA CR\xC8ME"}},
         {{"SHIP_REF1", "NO\xCBL"}},
         {reference(1, "", "CAFE A LA CREME"), reference(3, "", "NOEL")}},
        {"a negative RS is no return: no reference 8", "", {{"RS", "-1"}}, {{"REFERENCE1", "R1"}},
         {reference(5, "", "R1")}},
        {"a customer on an empty shipment reference 1",
         "AddCustIdtoRef=1\n",
         {{"ST_CUSTID", "CUST7"}},
         {},
         {reference(1, "", "- CUST7"), reference(3, "", "- CUST7")}},
    };
    // Further rules from the cases: COD Reference Mapping 6 with a COD amount writes REFERENCE4 as
    // type 7 with qualifier 9V, mapping 7 writes no type 7, and mapping 1 without an amount writes
    // REFERENCE3 as type 7. Input bytes above 0x7F come out as the plain letters shown in the
    // expected values. AddCustIdtoRef=1 with an empty REFERENCE0 writes "- CUST7" as types 1 and
    // 3, while ST_CUSTID alone writes nothing.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        openSettings(c.settings);
        upload({with(shipment("1ZA111110100000356", 1105), c.shipment)},
               {with(package("1ZA111110100000356", 1105), c.package)});
        const test::WalkedFile file = walked();
        ASSERT_EQ(file.shipments.size(), 1u);
        // bytesOf gives whole *FA segments, so each is compared with reference(...) at its full
        // 43-byte width, trailing blanks included.
        EXPECT_EQ(file.shipments[0].bytesOf("*FA"), c.references);
    }
}

// The shipper in Leeds of the returns from the U.K.
const Fields kLeeds = {{"SH_ACCTNO", ""},        {"SH_CONTACT", "SAM TAYLOR"}, {"SH_NAME", "TAYLOR AND SONS"},
                       {"SH_ADDR1", "12 HIGH ST"}, {"SH_CITY", "LEEDS"},       {"SH_PROV", ""},
                       {"SH_POSTAL", "LS1 4AP"},   {"SH_COUNTRY", "UK"},       {"SH_PHONE", "20 7946 0018"},
                       {"SH_FAX", ""},             {"SH_TAXID", ""}};

TEST_F(PackageRecords, PackageOptions)
{
    // The first shipment sets PRO_RESP, VRBL_CONF and DVS over five packages; the second takes the
    // kLeeds shipper with RS 2 and two packages.
    const std::vector<Fields> rows = {
        with(shipment("1ZA111110100000401", 1201), {{"PKG_COUNT", "5"}, {"PRO_RESP", "T"}, {"VRBL_CONF", "T"},
                                                    {"DVS", "T"}}),
        with(with(shipment("1ZA111119000000101", 1202), kLeeds), {{"RS", "2"}, {"PKG_COUNT", "2"}})};
    // One option mix per package: OVER_SIZE, ADD_HAND and DECL_VAL 500 on the first, and DEL_CONF
    // 1, 2, 3 and 9 each on its own package, so every value gets its own place in the golden file.
    // The kLeeds packages carry no extra fields.
    const std::vector<Fields> packages = {
        with(package("1ZA111110100000401", 1201), {{"OVER_SIZE", "T"}, {"ADD_HAND", "T"}, {"DECL_VAL", "500"}}),
        with(package("1ZA111110100000412", 1201), {{"ADD_HAND", "T"}, {"DEL_CONF", "1"}}),
        with(package("1ZA111110100000423", 1201), {{"DEL_CONF", "2"}}),
        with(package("1ZA111110100000434", 1201), {{"DEL_CONF", "3"}}),
        with(package("1ZA111110100000445", 1201), {{"DEL_CONF", "9"}}),
        package("1ZA111119000000101", 1202),
        package("1ZA111119000000112", 1202)};
    EXPECT_TRUE(sameBytes(upload(rows, packages), test::goldenFile("package-options.pld")));
}

TEST_F(PackageRecords, ShipmentOptions)
{
    // The first shipment is TRANS_TYPE 1 with an X_COD amount and several flags. The second is
    // TRANS_TYPE 2 to kNewYork with the full set of EXC_ exchange fields and declared value, DVS
    // and document flags.
    const std::vector<Fields> rows = {
        with(shipment("1ZA111110100000456", 1203), {{"TRANS_TYPE", "1"},
                                                    {"X_COD_AMT", "250.75"},
                                                    {"X_COD_TRNO", "TRN-0001"},
                                                    {"EXT_A_SCHG", "T"},
                                                    {"SAT_DELV", "T"},
                                                    {"LID", "LOC1234567XY"},
                                                    {"RES_IND", "T"},
                                                    {"DECL_VALUE", "100"},
                                                    {"E_INV", "T"}}),
        with(with(shipment("1ZA111110100000467", 1204), kNewYork), {{"TRANS_TYPE", "2"},
                                                                    {"X_COD_TRNO", "TRN-0002"},
                                                                    {"EXCH_COLL", "T"},
                                                                    {"EXC_AMOUNT", "99.5"},
                                                                    {"EXC_CURR", "USD"},
                                                                    {"EXC_RPCT", "15"},
                                                                    {"EXC_DESC", "REPLACEMENT BOOTS"},
                                                                    {"EXC_ADDC", "RETURN THE WORN PAIR"},
                                                                    {"EXC_SMAIL", "ship@example.com"},
                                                                    {"EXC_RMAIL", "return@example.com"},
                                                                    {"DECL_VALUE", "300"},
                                                                    {"DVS", "T"},
                                                                    {"E_INV", "T"},
                                                                    {"ADD_DOC", "T"},
                                                                    {"RES_IND", "T"}})};
    EXPECT_TRUE(sameBytes(upload(rows, {package("1ZA111110100000456", 1203), package("1ZA111110100000467", 1204)}),
                          test::goldenFile("shipment-options.pld")));
}

TEST_F(PackageRecords, OptionConditions)
{
    // DECL_VALUE 100 alone; the cases add countries to see where it turns into an *EA.
    const Fields declared = {{"DECL_VALUE", "100"}};
    const Fields invoice = {{"ST_COUNTRY", "US"}, {"E_INV", "T"}};
    // The expected *EA for DECL_VALUE 100: the amount is written with two implied decimals, so 100
    // becomes 000000000000010000, followed by CAD.
    const std::string evs100 = "*EAEVS+000000000000010000CAD";
    // RS 2 to 6 each give one code, while RS 1 and 7 give a bare *EA. The declared value is
    // written to the U.S. and within the U.K., but not within Canada or Puerto Rico. *EAPLI0 is
    // dropped for documents, envelopes and RS 4. The *EALSN segment appears only with the kLeeds
    // shipper, two packages and RS 2 or 6.
    const struct {
        const char *what;
        Fields shipment;
        std::vector<std::string> options; // every *EA of the shipment, in file order
        // Declared last and defaulted, so cases that need no package fields can leave it out; only
        // the two COD cases set it.
        Fields package = {};
    } cases[] = {
        {"RS 2: return-service code 3", {{"RS", "2"}}, {"*EAPNM"}},
        {"RS 3: code 4", {{"RS", "3"}}, {"*EARSO"}},
        {"RS 4: code 1", {{"RS", "4"}}, {"*EAALP"}},
        {"RS 5: code 5", {{"RS", "5"}}, {"*EAART"}},
        {"RS 6: code 2", {{"RS", "6"}}, {"*EAERL"}},
        {"RS 1 has no code", {{"RS", "1"}}, {"*EA"}},
        {"RS 7 has no code", {{"RS", "7"}}, {"*EA"}},
        {"declared value within Canada", declared, {}},
        {"declared value to the U.S.", with(declared, {{"ST_COUNTRY", "US"}}), {evs100}},
        {"declared value within the U.K.", with(declared, {{"SH_COUNTRY", "UK"}, {"ST_COUNTRY", "UK"}}), {evs100}},
        {"declared value within Puerto Rico", with(declared, {{"SH_COUNTRY", "PR"}, {"ST_COUNTRY", "PR"}}), {}},
        {"electronic invoice without documents", invoice, {"*EAPLI0"}},
        {"electronic invoice of documents", with(invoice, {{"DOCUMENTS", "T"}}), {}},
        {"electronic invoice of an envelope", with(invoice, {{"PKG_TYPE", "1"}}), {}},
        {"electronic invoice of a return", with(invoice, {{"RS", "4"}}), {"*EAALP"}},
        {"residential in the U.K.", {{"ST_COUNTRY", "UK"}, {"RES_IND", "T"}}, {}},
        {"LSN: one package", with(kLeeds, {{"RS", "2"}}), {"*EAPNM"}},
        {"LSN: two packages, code 3", with(kLeeds, {{"RS", "2"}, {"PKG_COUNT", "2"}}),
         {"*EAPNM", "*EALSNA11111AAAAK"}},
        {"LSN: two packages, code 1", with(kLeeds, {{"RS", "4"}, {"PKG_COUNT", "2"}}), {"*EAALP"}},
        {"LSN: two packages, code 2", with(kLeeds, {{"RS", "6"}, {"PKG_COUNT", "2"}}),
         {"*EAERL", "*EALSNA11111AAAAK"}},
        {"LSN: shipper in Puerto Rico", {{"RS", "2"}, {"PKG_COUNT", "2"}, {"SH_COUNTRY", "PR"}}, {"*EAPNM"}},
        {"LSN: shipper in the U.S.", {{"RS", "2"}, {"PKG_COUNT", "2"}, {"SH_COUNTRY", "US"}}, {"*EAPNM"}},
        {"COD from the U.S. to Canada is not cross-border",
         {{"SH_COUNTRY", "US"}},
         {"*EACDI00+000000000000000500CAD"},
         {{"COD_AMT", "5"}}},
        {"COD within the U.K.", {{"SH_COUNTRY", "UK"}, {"ST_COUNTRY", "UK"}}, {"*EACDI01+000000000000000500CAD"},
         {{"COD_AMT", "5"}, {"CASH_ONLY", "T"}}},
    };
    // Every case uses the same tracking number and id 1205, so the cases differ only in their
    // fields.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        upload({with(shipment("1ZA111119000000101", 1205), c.shipment)},
               {with(package("1ZA111119000000101", 1205), c.package)});
        const test::WalkedFile file = walked();
        ASSERT_EQ(file.shipments.size(), 1u);
        // An exact comparison: a bare "*EA" counts as a segment of its own, and an empty
        // expectation means no *EA at all.
        EXPECT_EQ(file.shipments[0].bytesOf("*EA"), c.options);
    }
}

} // namespace
} // namespace zep
