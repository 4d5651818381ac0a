// The pickup change request with a stand-in link: the 539-byte message byte for byte, the
// answers as text and as a file, short and refusing answers, link failures, missing daily
// tables.
#include "data/FileUtil.h"
#include "link/Exchange.h"
#include "requests/PickupChange.h"
#include "tests/pickup/PickupFixture.h"
#include "tests/support/LinkMocks.h"

#include <filesystem>

namespace zep {
namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::SaveArg;
using ::testing::SetArgReferee;
using ::testing::Throw;
using test::readFile;
using test::writeFile;

// A text cut or blank-filled to its width.
std::string field(const std::string &text, size_t width)
{
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}

// The message for the fixture's shipper, ready Sunday 12 January 2025, order ORD1234, by
// offset as the layout gives it.
std::string sundayMessage()
{
    std::string m = "0000"                                             // 0
                    "A123456789"                                       // 4: account, cut to 10
                    "OTP" "1" " "                                      // 14, 17, 18
                    + field("6135550100", 14)                          // 19: digits of (613) 555-0100
                    + field("A&B Ltd.", 35)                            // 33
                    + field("Pat Doe", 35)                             // 68
                    + "12A*N*Rue*Saint-Jean-Baptiste*ST*E*"            // 103: 35 - 12 = 23 of the name
                    + field("FLOOR: 3 UNIT: 4*B", 35)                  // 138
                    + field("Building 7", 35)                          // 173
                    + field("Ottawa", 30)                              // 208
                    + field("ON", 9) + field("K1A 0B1", 9) + "CA "     // 238, 247, 256
                    + "235900" "000100" "20250112"                     // 259, 265, 271
                    + "000" "000" "7" "00000022"                       // 279, 282, 285, 286
                    + field("Cancel Pickup", 22) + "Y"                 // 294, 316
                    + field("3*ORD1234*4B*3", 35)                      // 317
                    + std::string(539 - 352, ' ');                     // 352 to the end
    return m;
}

class PickupChange : public test::PickupFixture {
protected:
    void SetUp() override
    {
        PickupFixture::SetUp();
        UseLinkComponents(&linkSession, &account, &http2, &http3);
        dailyTables("S250110.dbf");
        dailyTables("P250110.dbf");
        pickups({{"M0001", "20250110", "20250112", "ORD1234", "F"}});
    }

    void TearDown() override
    {
        UseLinkComponents(nullptr, nullptr, nullptr, nullptr);
        PickupFixture::TearDown();
    }

    void dailyTables(const std::string &name)
    {
        std::filesystem::create_directories(dataDir() + "/202501");
        writeFile(dataDir() + "/202501/" + name, "");
    }

    // Runs the cancellation on record `recno`.
    int cancel(std::string &message, long recno = 1)
    {
        DataTable *t = mOpen(*session, dir.file("pickup"), "");
        d4go(t, recno);
        const int result = RequestPickupChange("", true, t, "20250111", "101500", message);
        d4close(t);
        return result;
    }

    // The link answers with `text`, as text.
    void answerAsText(const std::string &text)
    {
        EXPECT_CALL(http2, Exchange(26, _, _, _, _))
            .WillOnce(DoAll(SaveArg<1>(&sent), SetArgReferee<2>(text), SetArgReferee<4>(std::int16_t{0})));
    }

    NiceMock<test::MockSession> linkSession;
    NiceMock<test::MockAccount> account;
    NiceMock<test::MockHttp2> http2;
    NiceMock<test::MockHttp3> http3;
    std::string sent;
};

TEST_F(PickupChange, TheMessageFollowsTheLayoutByteForByte)
{
    // Each case: the record, the street type, and what differs from Sunday's message.
    const struct {
        const char *readyDate;
        const char *order;
        const char *streetType;
        const char *weekday;
        const char *street;
        const char *room;
    } cases[] = {
        {"20250112", "ORD1234", "ST", "7", "12A*N*Rue*Saint-Jean-Baptiste*ST*E*", "3*ORD1234*4B*3"},
        {"20250113", "ORD1234", "ST", "1", "12A*N*Rue*Saint-Jean-Baptiste*ST*E*", "3*ORD1234*4B*3"},
        // 32 characters: "3*", the order and "*" fill the line, unit and floor fall out.
        {"20250113", "ORDER-NUMBER-OF-32-CHARACTERS-XY", "ST", "1", "12A*N*Rue*Saint-Jean-Baptiste*ST*E*",
         "3*ORDER-NUMBER-OF-32-CHARACTERS-XY*"},
        // Head and tail take 38: the room for the name wraps to 253, the whole name goes in
        // and the field cuts the line.
        {"20250112", "ORD1234", "BOULEVARD-OF-VERY-LONG-NAMES", "7", "12A*N*Rue*Saint-Jean-Baptiste-de-la",
         "3*ORD1234*4B*3"},
    };
    for (const auto &c : cases) {
        settings->StreetType->setValue(c.streetType);
        pickups({{"M0001", "20250110", c.readyDate, c.order, "F"}});
        answerAsText("0000" "0000");
        std::string message;
        EXPECT_EQ(cancel(message), 0) << message;

        std::string expected = sundayMessage();
        expected.replace(103, 35, c.street);
        expected.replace(271, 8, c.readyDate);
        expected.replace(285, 1, c.weekday);
        expected.replace(317, 35, field(c.room, 35));
        ASSERT_EQ(expected.size(), 539u);
        EXPECT_EQ(readFile(dir.file("pickup.req")), expected) << c.readyDate << " " << c.order;
        EXPECT_EQ(sent, expected); // as written, without line ends
    }
}

TEST_F(PickupChange, TextAnswersAreReadFromTheAnswerFileAndItIsDeleted)
{
    const std::string text300(300, 'x');
    const struct {
        std::string answer;
        int result;
        std::string message;
        const char *cancelled;
    } cases[] = {
        {"0000" "0000" "A123456789  00000000", 0, "", "T"},
        {"0000" "0018" "A123456789  00000036Pickup ORD1234 was already cancelled", 18, "", "T"},
        {"0000" "0027" "A123456789  00000012Bad order no", 27, "Bad order no", "F"},
        // Only 255 characters of a longer text are read.
        {"0000" "0027" "A123456789  00000300" + text300, 27, std::string(255, 'x'), "F"},
        // A length that runs past the answer gives no text.
        {"0000" "0027" "A123456789  00000040" + std::string(30, 'y'), 27, "", "F"},
        // Exactly the result code: enough.
        {"0000" "0000", 0, "", "T"},
        // Too short for the result code: a failure, and the record stays as it was.
        {"0000" "00", kPickupShortAnswer, "The data centre's answer holds no result code", "F"},
        {"", kPickupShortAnswer, "The data centre's answer holds no result code", "F"},
        // A result code that is not a number is no answer either.
        {"0000" "ABCD" "A123456789  00000000", kPickupShortAnswer, "The data centre's answer holds no result code", "F"},
        // Blanks around the digits: the code is the digits, never a refusal read as 0.
        {"0000" "27  " "A123456789  00000012Bad order no", 27, "Bad order no", "F"},
        {"0000" " 18 " "A123456789  00000000", 18, "", "T"},
    };
    for (const auto &c : cases) {
        pickups({{"M0001", "20250110", "20250112", "ORD1234", "F"}});
        answerAsText(c.answer);
        std::string message = "left over";
        EXPECT_EQ(cancel(message), c.result) << c.answer.substr(0, 40);
        EXPECT_EQ(message, c.message) << c.answer.substr(0, 40);
        EXPECT_EQ(pickupField(1, "CANCELLED"), c.cancelled) << c.answer.substr(0, 40);
        EXPECT_FALSE(std::filesystem::exists(dir.file("pickrsp.txt")));
    }
}

TEST_F(PickupChange, AnAnswerInAFileIsReadThereAndDeleted)
{
    pickups({{"M0001", "20250110", "20250112", "ORD1234", "F"}, {"M0002", "20250110", "20250113", "ORD5678", "F"}});
    const std::string answer = dir.file("answer0001.txt");
    const auto answerWith = [&](const std::string &text) {
        return Invoke([&answer, text](int, const std::string &, std::string &, std::string &file, std::int16_t &) {
            writeFile(answer, text);
            file = answer;
        });
    };
    EXPECT_CALL(http2, Exchange(26, _, _, _, _))
        .WillOnce(answerWith("0000" "0018" "A123456789  00000000"))
        .WillOnce(answerWith("0000" "0031" "A123456789  00000019Pickup not found..."));
    std::string message;
    EXPECT_EQ(cancel(message, 2), 18);
    EXPECT_EQ(pickupField(2, "CANCELLED"), "T");
    EXPECT_EQ(pickupField(1, "CANCELLED"), "F");
    EXPECT_FALSE(std::filesystem::exists(answer));
    EXPECT_FALSE(std::filesystem::exists(dir.file("pickrsp.txt")));

    EXPECT_EQ(cancel(message, 1), 31);
    EXPECT_EQ(message, "Pickup not found...");
    EXPECT_EQ(pickupField(1, "CANCELLED"), "F");
    EXPECT_FALSE(std::filesystem::exists(answer));
}

TEST_F(PickupChange, ALinkFailureGivesItsTextAndChangesNothing)
{
    const struct {
        int code;
        const char *text;
        const char *message;
    } cases[] = {
        {1002, "  No answer in time \r\n", "No answer in time"},
        {0, "", "Unknown OLE Error code"},
    };
    for (const auto &c : cases) {
        EXPECT_CALL(http2, Exchange(26, _, _, _, _)).WillOnce(Throw(LinkError("failed")));
        EXPECT_CALL(http2, GetErrorInfo(_, _))
            .WillOnce(DoAll(SetArgReferee<0>(c.code), SetArgReferee<1>(std::string(c.text))));
        std::string message;
        EXPECT_EQ(cancel(message), kPickupLinkFailed);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(pickupField(1, "CANCELLED"), "F");
        EXPECT_FALSE(std::filesystem::exists(dir.file("pickrsp.txt")));
    }
    // Without a link at all.
    UseLinkComponents(nullptr, nullptr, nullptr, nullptr);
    std::string message;
    EXPECT_EQ(cancel(message), kPickupLinkFailed);
    EXPECT_EQ(message, "Unknown OLE Error code");
}

TEST_F(PickupChange, MissingDailyTablesStopBeforeAnythingIsSent)
{
    EXPECT_CALL(http2, Exchange(_, _, _, _, _)).Times(0);
    const struct {
        const char *language;
        const char *remove;
        int result;
        const char *message;
    } cases[] = {
        {"US", "P250110.dbf", kPickupNoPackageTable, "No Package file for Pickup Request"},
        {"FR", "P250110.dbf", kPickupNoPackageTable, "Aucun fichier sur le colis pour la demande de ramassage"},
        {"US", "S250110.dbf", kPickupNoShipmentTable, "No Shipment File for Pickup Request"},
        {"FR", "S250110.dbf", kPickupNoShipmentTable, "Aucun fichier sur l'envoi pour la demande de ramassage"},
    };
    for (const auto &c : cases) {
        settings->Language->setValue(c.language);
        std::filesystem::remove(dataDir() + "/202501/" + c.remove);
        std::string message;
        EXPECT_EQ(cancel(message), c.result) << c.language << " " << c.remove;
        EXPECT_EQ(message, c.message);
        EXPECT_FALSE(std::filesystem::exists(dir.file("pickup.req")));
    }
    EXPECT_EQ(pickupField(1, "CANCELLED"), "F");
}

TEST_F(PickupChange, OnlyCancellationsAreSent)
{
    EXPECT_CALL(http2, Exchange(_, _, _, _, _)).Times(0);
    DataTable *t = mOpen(*session, dir.file("pickup"), "");
    d4top(t);
    std::string message;
    EXPECT_EQ(RequestPickupChange("M0001", false, t, "20250111", "101500", message), kPickupNotSent);
    EXPECT_FALSE(message.empty());
    d4close(t);
    EXPECT_EQ(pickupField(1, "CANCELLED"), "F");
}

} // namespace
} // namespace zep
