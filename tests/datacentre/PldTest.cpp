/*
 * Checks `readPld` against files assembled with the PldFiles.h builders. The cases cover the
 * fields a good file yields, the value rules of the *EALSN option, the offset and wording of each
 * framing error, and files with no shipments. Expected error offsets are sums of the fixed segment
 * widths, so the width constants below must stay in step with the builders. Each error must begin
 * with "offset N: ", where N equals `errorOffset`.
 */
#include "datacentre/Pld.h"

#include "tests/datacentre/PldFiles.h"

#include <gtest/gtest.h>

namespace zep {
namespace {

using namespace test;
using dc::readPld;

// Byte widths of the header, *AA, *BA, *CA and *PA as the builders produce them. H+A+B = 259 is
// where the first segment after *BA starts.
constexpr std::size_t H = 77, A = 47, B = 135, C = 282, P = 169;

std::string oneShipmentStart()
{
    // Sequence 7 with an *AA count of 1 and the *BA of "T1". Callers append the inner segments and
    // sometimes the *SA.
    return pldHeader(7) + aaSegment(1) + baSegment("T1");
}

TEST(Pld, AGoodFileGivesItsShipmentsPackagesAndShipTo)
{
    ShipTo first;
    ShipTo second{"", "Bob's Garage", "9 Elm Rd", "Regina", "SK", "S4P3Y2", "CA"};
    // The 15-digit sequence fills its field exactly. Shipment 1 mixes two *CA segments, an *EALSN,
    // a note, a *QA, a bare *EA, an *EACOD and two *PA segments, the second of them voided. Only
    // the *PA segments become packages.
    const std::string file = pldHeader(123456789012345) + aaSegment(2) +
                             shipment("1ZA", {caSegment("01"), caSegment("18", first), "*EALSN" "AB12",
                                              pad("*NA001", 156), pad("*QAISC", 9), "*EA", pad("*EACOD", 41),
                                              paSegment("1ZA"), paSegment("1ZB", true)}) +
                             shipment("1ZC", {caSegment("18", second), paSegment("1ZC")});
    const auto result = readPld(file);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.file.sequence, "123456789012345");
    EXPECT_EQ(result.file.mailbox, "MB00000001");
    EXPECT_EQ(result.file.closeDate, "20250101");
    ASSERT_EQ(result.file.shipments.size(), 2u);

    const auto &s1 = result.file.shipments[0];
    EXPECT_EQ(s1.firstTracking, "1ZA");
    ASSERT_TRUE(s1.hasShipTo);
    EXPECT_EQ(s1.shipTo.contact, "Pat Doe");
    EXPECT_EQ(s1.shipTo.name, "Acme Receiving");
    EXPECT_EQ(s1.shipTo.city, "Ottawa");
    EXPECT_EQ(s1.shipTo.province, "ON");
    EXPECT_EQ(s1.shipTo.postal, "K1A0B1");
    EXPECT_EQ(s1.shipTo.country, "CA");
    ASSERT_EQ(s1.packages.size(), 2u);
    EXPECT_EQ(s1.packages[0].tracking, "1ZA");
    EXPECT_FALSE(s1.packages[0].isVoid);
    EXPECT_TRUE(s1.packages[1].isVoid);

    const auto &s2 = result.file.shipments[1];
    EXPECT_EQ(s2.shipTo.name, "Bob's Garage");
    EXPECT_EQ(s2.shipTo.line1, "9 Elm Rd");
    EXPECT_EQ(s2.shipTo.contact, "");
    ASSERT_EQ(s2.packages.size(), 1u);
    EXPECT_EQ(s2.packages[0].tracking, "1ZC");
}

TEST(Pld, TheLsnOptionRunsOverItsLettersAndDigitsUpToTheNextSegment)
{
    struct Case {
        std::string value;
        bool ok;
    };
    // Values of one to eleven upper-case letters or digits are accepted. Twelve characters, an
    // empty value and lower-case letters are refused.
    const Case cases[] = {
        {"A", true}, {"X9", true}, {"ABCDEFGHIJK", true}, {"ABCDEFGHIJKL", false}, {"", false}, {"ab", false},
    };
    for (const Case &c : cases) {
        const std::string file = pldHeader(1) + aaSegment(1) + shipment("T1", {"*EALSN" + c.value, paSegment("T1")});
        const auto result = readPld(file);
        EXPECT_EQ(result.ok, c.ok) << c.value << ": " << result.error;
        if (!c.ok) {
            // 259+6 = 265, the first byte after "*EALSN", where the value begins.
            EXPECT_EQ(result.errorOffset, H + A + B + 6) << c.value;
        }
    }
}

TEST(Pld, EveryFramingFaultNamesItsOffsetAndWhatWasExpected)
{
    struct Case {
        const char *what;
        std::string file;
        std::size_t offset;
        const char *says;
    };
    const std::string good = pldFile(7, {"T1"});
    std::string badStart = good, badConstant = good, badSequence = good;
    badStart.replace(0, 4, "0201");
    badConstant.replace(65, 3, "124");
    badSequence.replace(50, 1, "X");
    const std::string pa = paSegment("T1");
    // Worked example for the first case: the offset is 77+47+135+282+169+3 = 713, the count digits
    // just after "*SA". That shipment holds *BA, *CA, *PA and *SA, which makes 4 segments and not
    // the 5 claimed.
    const Case cases[] = {
        {"wrong *SA count", oneShipmentStart() + caSegment("18") + pa + saSegment(5), H + A + B + C + P + 3,
         "*SA count 000005, but shipment 1 has 4 segments"},
        {"unknown segment", oneShipmentStart() + pad("*ZZ", 20) + pa + saSegment(4), H + A + B,
         "unknown segment identifier \"*ZZ\""},
        {"not a segment", oneShipmentStart() + "XYZ" + pa + saSegment(4), H + A + B, "expected a segment identifier"},
        {"truncated segment", oneShipmentStart() + caSegment("18") + pa.substr(0, 100), H + A + B + C,
         "segment *PA needs 169 bytes, the file has only 100 left"},
        {"trailing bytes", good + "JUNK", good.size(), "expected *BA (the start of shipment 2)"},
        {"wrong *AA count", pldHeader(7) + aaSegment(2) + shipment("T1", {pa}), H + 41,
         "*AA shipment count 2, but the file holds 1 shipments"},
        {"no *SA", oneShipmentStart() + pa, H + A + B + P, "the file ends inside shipment 1: expected *SA"},
        {"*BA inside a shipment", oneShipmentStart() + pa + baSegment("T2") + pa + saSegment(5), H + A + B + P,
         "*BA inside shipment 1"},
        {"bad header start", badStart, 0, "expected \"0200\""},
        {"bad header constant", badConstant, 65, "expected \"123\""},
        {"sequence not digits", badSequence, 48, "15-digit sequence number"},
        {"file shorter than its header", "0200", 4, "the file header needs 77 bytes"},
        {"no *AA", pldHeader(7) + baSegment("T1"), H, "expected the *AA segment"},
        {"unknown option", oneShipmentStart() + pad("*EAZZZ", 6) + pa + saSegment(4), H + A + B + 3,
         "unknown *EA code \"ZZZ\""},
        {"unknown note code", oneShipmentStart() + pad("*NA002", 156) + pa + saSegment(4), H + A + B + 3,
         "unknown *NA code \"002\""},
        {"option code cut off", oneShipmentStart() + "*EA", H + A + B + 3, "needs a 3-character code"},
        {"junk after the LSN value", oneShipmentStart() + "*EALSNAB-" + pa + saSegment(4), H + A + B + 8,
         "after the *EALSN value"},
    };
    for (const Case &c : cases) {
        const auto result = readPld(c.file);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_EQ(result.errorOffset, c.offset) << c.what << ": " << result.error;
        EXPECT_NE(result.error.find(c.says), std::string::npos) << c.what << ": " << result.error;
        // `rfind` at position 0 is a prefix check on the error text.
        EXPECT_EQ(result.error.rfind("offset " + std::to_string(c.offset) + ": ", 0), 0u) << result.error;
    }
}

TEST(Pld, AFileWithoutShipmentsIsWholeWhenItsCountSaysSo)
{
    // With an *AA count of 0, the header and *AA alone make a complete file. A count of 1 without
    // any shipment is refused.
    EXPECT_TRUE(readPld(pldHeader(1) + aaSegment(0)).ok);
    EXPECT_FALSE(readPld(pldHeader(1) + aaSegment(1)).ok);
}

} // namespace
} // namespace zep
