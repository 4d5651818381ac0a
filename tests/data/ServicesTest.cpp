// The service table: slots for a shipment's kind and options, option classes, mappings.
#include "data/Services.h"
#include "data/TableAccess.h"
#include "tests/support/Tables.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace zep {
namespace {

const char *kServicesSchema =
    "KIND C(1); SLOT N(2); SERVICE C(30); TRACK_CODE C(2); PLD_CODE C(2); PDF_CODE C(3); ICON_1 C(3); "
    "ICON_2 C(3); ICON_3 C(3); MAXI_TRACK N(3); RS_PRL L; RS_ERL L; RS_PM L; RS_RS1 L; RS_OCT L; XCOD L; COD L; "
    "DEL_CONF N(1); SAT_DEL L; VERB_CONF L; US_DIRECT L; EXCH_COLL L; PRO_RESP L; DEST C(1); OPTION N(2)";

// A row: kind, slot, service, track code, PLD code, then the flags by name.
std::vector<std::string> row(const char *kind, const char *slot, const char *service, const char *track,
                             const char *pld, std::initializer_list<const char *> flags = {}, const char *dest = "",
                             const char *option = "0")
{
    std::vector<std::string> r = {kind, slot, service, track, pld, "P" + std::string(pld), "Xa", "Yb", " ", "9"};
    const char *names[] = {"RS_PRL", "RS_ERL", "RS_PM", "RS_RS1", "RS_OCT", "XCOD", "COD", "DEL_CONF",
                           "SAT_DEL", "VERB_CONF", "US_DIRECT", "EXCH_COLL", "PRO_RESP"};
    for (const char *name : names) {
        bool on = false;
        for (const char *f : flags)
            on = on || std::string(f) == name;
        r.push_back(std::string(name) == "DEL_CONF" ? (on ? "1" : "0") : (on ? "T" : "F"));
    }
    r.push_back(dest);
    r.push_back(option);
    return r;
}

class Services : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::createTable(dir.file("SERVICES.DBF"), kServicesSchema,
                          {row("D", "0", "Express plain A", "01", "A1", {}, "", "0"),
                           row("D", "0", "Express Saturday", "01", "S1", {"SAT_DEL"}),
                           row("D", "0", "Express plain B", "01", "B1", {}, "N", "3"),
                           row("D", "1", "Expedited COD", "02", "C2", {"COD"}),
                           row("D", "1", "Expedited plain", "02", "P2", {}, "", "1"),
                           row("D", "2", "Return label", "04", "R4", {"RS_ERL"}, "", "4"),
                           row("D", "2", "Exchange", "04", "E4", {"EXCH_COLL"}, "", "5"),
                           row("I", "0", "Worldwide", "07", "W7", {}, "", "6"),
                           row("D", "3", "Verbal only", "09", "V9", {"VERB_CONF"})});
    }

    test::TempDir dir;
    std::unique_ptr<DataSession> session = OpenData();
};

TEST_F(Services, FillsSlotsWithTheMatchingOrTheLastPlainRecord)
{
    TServices s(*session, dir.path(), true);
    s.loadSlots(0, false, 0, false, false, 0, false, false);
    // Two plain records under D 0: the first matches (nothing wanted), so it wins at once.
    EXPECT_EQ(s.pldCode(0), "A1");
    EXPECT_TRUE(s.slot(0).found);
    EXPECT_EQ(s.slot(0).icons, "XY");
    EXPECT_EQ(s.slot(0).pdfCode, "PA1");
    EXPECT_EQ(s.slot(0).maxiTrack, 9);
    // COD not wanted: the COD record does not match, the plain one after it does.
    EXPECT_EQ(s.pldCode(1), "P2");
    // Return and exchange records are not plain: nothing fills slot 2.
    EXPECT_EQ(s.pldCode(2), "");
    EXPECT_FALSE(s.slot(2).found);
    // Matching looks at the wanted options only: a verbal-confirmation record matches.
    EXPECT_EQ(s.pldCode(3), "V9");
    EXPECT_EQ(s.pldCode(7), "");

    s.loadSlots(0, true, 0, false, false, 0, false, false);
    EXPECT_EQ(s.pldCode(0), "S1"); // the Saturday record matches after a plain one filled the slot
    EXPECT_TRUE(s.slot(0).found);
    EXPECT_EQ(s.pldCode(1), "P2");
    EXPECT_FALSE(s.slot(1).found); // plain, not matching

    s.loadSlots(0, false, 0, true, false, 0, false, false);
    EXPECT_EQ(s.pldCode(1), "C2");
    s.loadSlots(0, false, 0, false, false, 2, false, false);
    EXPECT_EQ(s.pldCode(2), "R4");
    s.loadSlots(0, false, 0, false, false, 0, true, false);
    EXPECT_EQ(s.pldCode(2), "E4");
    s.loadSlots(2, false, 0, false, false, 0, false, false);
    EXPECT_EQ(s.trackCode(0), "07");
    EXPECT_EQ(s.trackCode(1), "");
}

TEST_F(Services, WithoutTaglessCodTheCodFlagIsIgnored)
{
    TServices s(*session, dir.path(), false);
    s.loadSlots(0, false, 0, false, false, 0, false, false);
    EXPECT_EQ(s.pldCode(1), "C2"); // the COD record now matches although COD is not wanted
}

TEST_F(Services, OptionOfACode)
{
    TServices s(*session, dir.path(), true);
    EXPECT_EQ(s.optionOf("01"), 0); // the first record whose dest is not N
    EXPECT_EQ(s.optionOf("02"), 0);
    EXPECT_EQ(s.optionOf("04"), 4);
    EXPECT_EQ(s.optionOf("13"), 4); // looked up as 04
    EXPECT_EQ(s.optionOf("07"), 6);
    EXPECT_EQ(s.optionOf("99"), 7);
    EXPECT_EQ(s.optionOf(""), 7);

    TServices none(*session, dir.file("nowhere"), true);
    EXPECT_EQ(none.optionOf("01"), 7);
    none.loadSlots(0, false, 0, false, false, 0, false, false);
    EXPECT_EQ(none.pldCode(0), "");
}

TEST(ServiceMappings, KindsReturnServicesAndBillingOptions)
{
    const struct {
        int rs;
        const char *from;
        const char *to;
        int kind;
    } kinds[] = {
        {0, "CA", "CA", 0}, {0, "CA", "US", 1}, {3, "CA", "US", 4}, {0, "US", "US", 3},
        {0, "US", "CA", 3}, {0, "CA", "FR", 2}, {2, "CA", "CA", 0},
    };
    for (const auto &k : kinds)
        EXPECT_EQ(TServices::kindOf(k.rs, k.from, k.to), k.kind) << k.rs << k.from << k.to;

    const std::pair<long, int> rs[] = {{2, 3}, {3, 4}, {4, 1}, {5, 5}, {6, 2}, {0, 0}, {1, 0}, {7, 0}, {-2, 0}};
    for (const auto &[value, code] : rs)
        EXPECT_EQ(returnServiceCode(value), code) << value;

    const struct {
        const char *option;
        const char *country;
        bool carrier;
        const char *code;
    } billing[] = {
        {"P/P", "US", false, "PRE"}, {"PRE", "US", false, "PRE"}, {"F/C", "US", false, "COL"},
        {"COL", "US", false, "COL"}, {"CBS", "US", false, "CBS"}, {"F/D", "US", false, "SDT"},
        {"SDT", "US", false, "SDT"}, {"SDV", "US", false, "DDP"}, {"DDP", "US", false, "DDP"},
        {"TPB", "CA", false, "TPB"}, {"TPB", "US", true, "TPB"},  {"TPB", "US", false, "PRE"},
        {"C&F", "US", false, "C&F"}, {"FOB", "US", false, "FOB"}, {"XYZ", "US", false, ""},
        {"", "US", false, ""},
    };
    for (const auto &b : billing)
        EXPECT_EQ(billingOption(b.option, b.country, b.carrier), b.code) << b.option;
}

} // namespace
} // namespace zep
