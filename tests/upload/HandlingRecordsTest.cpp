// The *QA segments: golden files for dry ice and dangerous goods per package and for the ISC
// types read pairwise; no isctypes table, no ISC segment.
#include "tests/upload/UploadFixture.h"

#include <clocale>
#include <filesystem>

namespace zep {
namespace {

using test::Fields;
using test::sameBytes;
using test::with;

// Adds nothing to PldFiles: the tests below build rows with its shipment and package helpers,
// write them with upload, read them back with walked and name table files with file.
class HandlingRecords : public test::PldFiles {};

// The C numeric locale for its lifetime: the dry-ice weight is written with the process
// locale's decimal separator, and Qt's application object takes that locale from the
// environment.
class CNumericLocale {
public:
    // Reads the current LC_NUMERIC name without changing it and copies it into a string before
    // switching to "C", because the next setlocale call may overwrite the text the pointer points
    // to.
    CNumericLocale() : m_previous(std::setlocale(LC_NUMERIC, nullptr)) { std::setlocale(LC_NUMERIC, "C"); }
    // Puts the saved locale back when the object goes out of scope, so code after the test runs
    // under the locale that was in force before it.
    ~CNumericLocale() { std::setlocale(LC_NUMERIC, m_previous.c_str()); }
    // Copying is deleted so that only one object puts the saved locale back.
    CNumericLocale(const CNumericLocale &) = delete;
    CNumericLocale &operator=(const CNumericLocale &) = delete;

private:
    std::string m_previous;
};

// A dangerous-goods row of shipment `id` for package `number`.
Fields dangerous(int id, int number, const Fields &fields)
{
    // Returns `fields` with SHIPMENTID and PKG_NO added as decimal text; for example,
    // dangerous(1802, 1, ...) carries SHIPMENTID "1802" and PKG_NO "1".
    return with(fields, {{"SHIPMENTID", std::to_string(id)}, {"PKG_NO", std::to_string(number)}});
}

TEST_F(HandlingRecords, DryIceAndDangerousGoods)
{
    // Three copies of the sentence run well past 254 characters, so the resize below leaves
    // HAZMAT_DSC exactly 254 characters long, cut mid-sentence.
    std::string description;
    for (int i = 0; i < 3; ++i)
        description += "MIXTURE OF METHANOL AND TOLUENE IN SEALED INNER CANS OF ONE LITRE, EACH CAN PACKED IN "
                       "ABSORBENT MATERIAL WITHIN A LEAKPROOF LINER; ";
    description.resize(254);
    test::Day day;
    // PKG_COUNT of each shipment matches the packages listed for it below: three for 1801 and two
    // for 1802.
    day.shipments = {with(shipment("1ZA111110100000901", 1801), {{"PKG_COUNT", "3"}}),
                     with(shipment("1ZA111110100000934", 1802), {{"PKG_COUNT", "2"}})};
    // Dry ice appears with both DRYICE_UNT values and with the fractional weight 2.5, whose
    // decimal separator depends on the numeric locale. The other packages carry dangerous-goods
    // type and quantity fields instead.
    day.packages = {
        with(package("1ZA111110100000901", 1801), {{"DRY_ICE", "T"}, {"DRYICE_WGT", "10"}, {"DRYICE_UNT", "0"}}),
        with(package("1ZA111110100000912", 1801), {{"DG_P_TYPE", "2"}, {"DG_QVALUE", "2.5"}}),
        with(package("1ZA111110100000923", 1801), {{"DRY_ICE", "T"}, {"DRYICE_WGT", "2.5"}, {"DRYICE_UNT", "1"}}),
        with(package("1ZA111110100000934", 1802), {{"DG_P_TYPE", "2"}, {"DG_QVALUE", "3"}}),
        with(package("1ZA111110100000945", 1802), {{"DG_P_TYPE", "1"}, {"DG_QVALUE", "3"}})};
    // Package number 2 of shipment 1801 gets four rows that mix the IATA and ADR sets. The first
    // fills every field, including the long description, and the later ones fill only a few.
    // Shipment 1802 has one row for each of its package numbers.
    day.dangerousGoods = {
        dangerous(1801, 2, {{"REG_SET", "IATA"},
                            {"REP_QTY", "RQ"},
                            {"HAZ_CL_NO", "3"},
                            {"SUB_RSK_CL", "6.1"},
                            {"HAZMAT_ID", "UN1992"},
                            {"ADR_ITM_NO", "ITEM 12"},
                            {"PACK_GR_NO", "II"},
                            {"ADR_PK_LET", "B"},
                            {"HAZMAT_QTY", "2.5"},
                            {"HAZMAT_UNT", "L"},
                            {"HAZMAT_P_I", "353"},
                            {"TRANS_MODE", "CARGO AIRCRAFT ONLY"},
                            {"EMERG_PHON", "1 800 555 0100"},
                            {"HAZMAT_NAM", "FLAMMABLE LIQUID, TOXIC, N.O.S."},
                            {"TECH_NAME", "METHANOL, TOLUENE"},
                            {"HAZMAT_DSC", description},
                            {"HAZMAT_P_T", "2 FIBREBOARD BOXES"},
                            {"LABEL_REQ", "FLAMMABLE LIQUID; TOXIC"}}),
        dangerous(1801, 2, {{"REG_SET", "IATA"},
                            {"HAZ_CL_NO", "8"},
                            {"HAZMAT_ID", "UN1760"},
                            {"PACK_GR_NO", "III"},
                            {"HAZMAT_QTY", "1"},
                            {"HAZMAT_UNT", "L"},
                            {"HAZMAT_P_I", "856"},
                            {"TRANS_MODE", "PASSENGER AIRCRAFT"},
                            {"HAZMAT_NAM", "CORROSIVE LIQUID, N.O.S."},
                            {"LABEL_REQ", "CORROSIVE"}}),
        dangerous(1801, 3, {{"REG_SET", "IATA"}, {"HAZMAT_ID", "UN3480"}, {"HAZMAT_NAM", "LITHIUM ION BATTERIES"}}),
        dangerous(1801, 2, {{"REG_SET", "ADR"},
                            {"HAZ_CL_NO", "3"},
                            {"HAZMAT_ID", "UN1263"},
                            {"PACK_GR_NO", "III"},
                            {"HAZMAT_QTY", "5"},
                            {"HAZMAT_UNT", "L"},
                            {"HAZMAT_P_I", "355"},
                            {"TRANS_MODE", "ROAD"},
                            {"HAZMAT_NAM", "PAINT"}}),
        dangerous(1801, 2, {{"REG_SET", "IATA"}, {"HAZMAT_ID", "UN1090"}, {"HAZMAT_NAM", "ACETONE"}}),
        dangerous(1802, 1, {{"REG_SET", "ADR"},
                            {"HAZ_CL_NO", "3"},
                            {"HAZMAT_ID", "UN1203"},
                            {"PACK_GR_NO", "II"},
                            {"HAZMAT_QTY", "20"},
                            {"HAZMAT_UNT", "L"},
                            {"TRANS_MODE", "ROAD"},
                            {"HAZMAT_NAM", "GASOLINE"}}),
        dangerous(1802, 2, {{"REG_SET", "IATA"},
                            {"HAZ_CL_NO", "9"},
                            {"HAZMAT_ID", "UN3091"},
                            {"PACK_GR_NO", "II"},
                            {"HAZMAT_QTY", "0.5"},
                            {"HAZMAT_UNT", "KG"},
                            {"HAZMAT_P_I", "970"},
                            {"TRANS_MODE", "PASSENGER AIRCRAFT"},
                            {"HAZMAT_NAM", "LITHIUM METAL BATTERIES CONTAINED IN EQUIPMENT"}})};
    // Created only now, after the rows are built, and destroyed at the end of the test, so the
    // upload runs with a point as the decimal separator.
    const CNumericLocale pointSeparator;
    // The whole upload must match the golden file byte for byte.
    EXPECT_TRUE(sameBytes(upload(day), test::goldenFile("dangerous-goods.pld")));
}

TEST_F(HandlingRecords, IscTypesArePairsOfAdjacentLetters)
{
    // One ISC_TYPES value is upper-case letters run together. The other is lower-case pairs
    // separated by commas. The table below lists AB and XY but no PR.
    const std::vector<Fields> rows = {with(shipment("1ZA111110100000956", 1901), {{"ISC_TYPES", "SDSX"}}),
                                      with(shipment("1ZA111110100000967", 1902), {{"ISC_TYPES", "pr,ab,xy"}})};
    const std::vector<Fields> packages = {package("1ZA111110100000956", 1901), package("1ZA111110100000967", 1902)};
    // Creates ISCTYPES with one two-character CODE column holding five upper-case codes, before
    // the upload reads it.
    test::createTableFromFields(file("ISCTYPES.DBF"), "CODE C(2)",
                                {{{"CODE", "SD"}}, {{"CODE", "DS"}}, {{"CODE", "SX"}}, {{"CODE", "AB"}},
                                 {{"CODE", "XY"}}});
    EXPECT_TRUE(sameBytes(upload(rows, packages), test::goldenFile("isc.pld")));

    // Without the table nothing is sent.
    ASSERT_TRUE(std::filesystem::remove(file("ISCTYPES.DBF")));
    // The same rows again, now without the table. The return value is not kept because walked()
    // below gives the segments.
    upload(rows, packages);
    const test::WalkedFile file = walked();
    ASSERT_EQ(file.shipments.size(), 2u);
    // Each shipment still gets *BA, *CA18, *PA and *SA in that order, and no other segment.
    for (const test::WalkedShipment &s : file.shipments)
        EXPECT_EQ(s.segments, (std::vector<std::string>{"*BA", "*CA18", "*PA", "*SA"}));
}

} // namespace
} // namespace zep
