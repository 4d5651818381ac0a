// The notification segments: a golden file for the label notice, the return notifications
// of an address list and the subscription slots, and a table of cases for the callers'
// conditions and the language of the label notice.
#include "tests/upload/UploadFixture.h"

namespace zep {
namespace {

using test::Fields;
using test::sameBytes;
using test::with;

// An empty subclass, so these tests run under their own fixture name with all setup inherited
// unchanged from test::PldFiles.
class NotificationRecords : public test::PldFiles {};

// Both texts embed \r\n, so the golden comparison also covers how a line break inside EMAILTEXT
// and EMAILTEXT2 is written.
constexpr const char *kText = "Your parcel\r\nis on its way";
// kText2 is far longer than kText, so the golden file also fixes how a long second notice text is
// written.
constexpr const char *kText2 = "Return authorised.\r\nPack the item in its original box, attach the enclosed label "
                               "and drop it at any depot within thirty days of this notice; keep the receipt.";

TEST_F(NotificationRecords, LabelNoticeReturnListAndSubscriptions)
{
    // Subscription fields shared by both rows. The numbered keys form slots 1 to 5: slot 1 has
    // ship and exception flags and an address, slot 2 a ship flag but no address, slot 3 a
    // delivery flag and an address, slot 4 an exception flag and an address, and slot 5 only an
    // address. The golden file therefore also pins what becomes of the incomplete slots.
    const Fields subscriptions = {{"WNSENABLE", "T"},
                                  {"WNSFAIL", "bounce@example.com"},
                                  {"EMAILTEXT", kText},
                                  {"WNSSHIP1", "T"},
                                  {"WNSEXC1", "T"},
                                  {"WNSEMAIL1", "ship1@example.com"},
                                  {"WNSSUB1", "1"},
                                  {"WNSSHIP2", "T"},
                                  {"WNSSUB2", "2"},
                                  {"WNSDEL3", "T"},
                                  {"WNSEMAIL3", "del3@example.com"},
                                  {"WNSSUB3", "3"},
                                  {"WNSEXC4", "T"},
                                  {"WNSEMAIL4", "exc4@example.com"},
                                  {"WNSSUB4", "2"},
                                  {"WNSEMAIL5", "del5@example.com"}};
    // The first row sets RS 6 and carries a label address, seven addresses in EMAILASN3 and a
    // second text. The second row is voided, leaves RS as the base shipment has it and lists one
    // address, so the same subscriptions are written under two different conditions.
    const std::vector<Fields> rows = {
        with(shipment("1ZA111110100000501", 1301), with(subscriptions, {{"RS", "6"},
                                                                        {"EMAILASN", "label@example.com"},
                                                                        {"EMAILASN3", "a1@example.com;a2@example.com;"
                                                                                      "a3@example.com;a4@example.com;"
                                                                                      "a5@example.com;a6@example.com;"
                                                                                      "a7@example.com"},
                                                                        {"EMAILASN2", "returns@example.com"},
                                                                        {"EMAILTEXT2", kText2}})),
        with(shipment("1ZA111110100000512", 1302), with(subscriptions, {{"VOID", "T"},
                                                                        {"EMAILASN", "label@example.com"},
                                                                        {"EMAILASN3", "x@example.com"}}))};
    // upload returns the bytes it produced, and sameBytes compares them with the golden file, so
    // any change in the order, width or content of a segment fails here.
    EXPECT_TRUE(sameBytes(upload(rows, {package("1ZA111110100000501", 1301), package("1ZA111110100000512", 1302)}),
                          test::goldenFile("notifications.pld")));
}

TEST_F(NotificationRecords, CallersAndLanguage)
{
    // One case per condition: the settings text for openSettings, fields laid over a fresh base
    // shipment, and the *GA summaries expected in file order.
    const struct {
        const char *what;
        const char *settings;
        Fields shipment;
        std::vector<std::string> notifications; // type, address and [positions 59-63] of each *GA
    } cases[] = {
        {"three return addresses, in order",
         "",
         {{"RS", "2"}, {"EMAILASN3", "r1@example.com;r2@example.com;r3@example.com"}},
         {"004 r1@example.com [     ]", "004 r2@example.com [     ]", "004 r3@example.com [     ]"}},
        {"an empty list", "", {{"RS", "2"}, {"EMAILASN3", ""}}, {}},
        {"a list ending in ;", "", {{"RS", "4"}, {"EMAILASN3", "r1@example.com;"}}, {"004 r1@example.com [     ]"}},
        {"a negative RS is not 0", "", {{"RS", "-1"}, {"EMAILASN3", "r1@example.com"}}, {"004 r1@example.com [     ]"}},
        {"a label notice in French",
         "Language=FR\n",
         {{"RS", "6"}, {"EMAILASN", "label@example.com"}},
         {"001 label@example.com [FRACA]"}},
        {"a label notice only for the electronic return label",
         "",
         {{"RS", "2"}, {"EMAILASN", "label@example.com"}},
         {}},
        {"subscriptions switched off", "", {{"WNSSHIP1", "T"}, {"WNSEMAIL1", "s@example.com"}}, {}},
        {"every slot of every type",
         "",
         {{"WNSENABLE", "T"}, {"WNSSHIP5", "T"}, {"WNSEXC3", "T"}, {"WNSDEL1", "T"}, {"WNSEMAIL1", "one@example.com"},
          {"WNSEMAIL3", "three@example.com"}, {"WNSEMAIL5", "five@example.com"}},
         {"006 five@example.com [     ]", "007 three@example.com [     ]", "008 one@example.com [     ]"}},
    };
    // An ASSERT that fails inside the loop ends the whole test, so the later cases are then not
    // run.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        openSettings(c.settings);
        upload({with(shipment("1ZA111110100000523", 1303), c.shipment)}, {package("1ZA111110100000523", 1303)});
        const test::WalkedFile file = walked();
        ASSERT_EQ(file.shipments.size(), 1u);
        std::vector<std::string> found;
        // Each *GA is summarised from 0-based offsets: 3 to 5 as the type, 8 to 57 as the address
        // cut at its first blank, 58 to 62 in brackets. An address with no blank is kept whole,
        // because find returns npos and substr(0, npos) takes everything.
        for (const std::string &bytes : file.shipments[0].bytesOf("*GA")) {
            const std::string address = bytes.substr(8, 50);
            found.push_back(bytes.substr(3, 3) + " " + address.substr(0, address.find(' ')) + " ["
                            + bytes.substr(58, 5) + "]");
        }
        // Comparing whole vectors checks count and order too: an empty EMAILASN3 must give no *GA,
        // a trailing ; must not give an empty address, and in the last case the types come out as
        // 006, 007, 008 while their slots run 5, 3, 1.
        EXPECT_EQ(found, c.notifications);
    }
}

} // namespace
} // namespace zep
