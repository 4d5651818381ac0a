// The tracking answer as the run stores it: several records with extra blocks and scans, the
// error answer, answers cut short anywhere (only complete records stored, earlier answers
// kept), a number asked again, an answer under another number.
#include "tests/tracking/Answers.h"
#include "tests/tracking/TrackingFixture.h"

#include "data/TableAccess.h"

namespace zep {
namespace {

using test::answerHeader;
using test::answerOf;
using test::deliveredRecord;
using test::RecordFields;
using test::ScanFields;
using test::trackingRecord;

// Each store opens both answer tables on the fixture's session, ordered by TRACK_NO. It then
// stores the answer file as the reply to one requested number.
class TrackingAnswer : public test::TrackingFixture {
protected:
    // Stores `answer` (written to a file) as the answer to `requested`.
    AnswerOutcome store(const std::string &answer, const std::string &requested)
    {
        test::writeFile(dir.file("answer.txt"), answer);
        // The guards close the tables when store returns, so each call leaves them closed before
        // the next one or before the test reads them.
        TableGuard hdr(mOpen(*session, dir.file("TRACKHDR.DBF"), "TRACK_NO"));
        TableGuard det(mOpen(*session, dir.file("TRACKDET.DBF"), "TRACK_NO"));
        return StoreTrackingAnswer(dir.file("answer.txt"), requested, hdr.get(), det.get());
    }
};

TEST_F(TrackingAnswer, RecordsWithExtraBlocksAndScansAreStoredFieldByField)
{
    RecordFields first = deliveredRecord("1Z999AA10123456784");
    // Two extra blocks of 30 characters each sit between the 338-character record and its scans.
    first.extraBlocks = 2; // 60 characters before the first scan record
    // The leading blanks are kept in the stored field and not trimmed.
    first.reference = "  REF 7";
    first.address3 = "Dock 4";
    RecordFields second;
    second.trackNo = "1Z999AA10123456793";
    second.service = "Ground";
    second.originDate = "20250311";
    second.scans = {ScanFields{}};

    const AnswerOutcome outcome = store(answerOf({first, second}), "1Z999AA10123456784");
    EXPECT_EQ(outcome.announced, 2);
    EXPECT_EQ(outcome.stored, 2);
    EXPECT_TRUE(outcome.complete);
    EXPECT_FALSE(outcome.refused);

    const std::string a = first.trackNo;
    const struct {
        const char *field;
        std::string value;
    } fields[] = {
        {"TRACK_NO", a},          {"REF_NO", "  REF 7"},         {"SRV_LVL", "Express"},
        {"DELFLAG", "T"},         {"ADDRESS1", "Acme Receiving"}, {"ADDRESS2", "1 Main St"},
        {"ADDRESS3", "Dock 4"},   {"CITY", "Ottawa"},             {"PROV", "ON"},
        {"POSTAL", "K1A0B1"},     {"COUNTRY", "CA"},              {"DELDATE", "20250314"},
        {"DELTIME", "14:05:09"},  {"RECIPIENT", "Pat Doe"},       {"LOCATION", "RECEPTION"},
        {"ORGDATE", "20250312"},  {"REQDATE", date4today()},      {"ERRCODE", ""},
    };
    for (const auto &f : fields)
        EXPECT_EQ(header(a, f.field), f.value) << f.field;
    // Only the length of the request time is checked, since its value depends on the clock. Eight
    // characters fit an HH:MM:SS mask.
    EXPECT_EQ(header(a, "REQTIME").size(), 8u) << header(a, "REQTIME");

    const std::vector<const char *> all = {"DELIV_SCAN", "STATUS", "MESSAGE",   "DESC",     "CITY",
                                           "PROV",       "COUNTRY", "SCAN_DATE", "SCAN_TIME"};
    EXPECT_EQ(scans(a, all),
              (std::vector<std::string>{
                  "T|DL|Delivered|Delivered to Pat Doe, RECEPTION|Ottawa|ON|CA|20250314|14:05:09",
                  "F|IT|In transit|Departed the origin facility|Mississauga|ON|CA|20250313|08:15:00"}));
    EXPECT_EQ(header(second.trackNo, "SRV_LVL"), "Ground");
    EXPECT_EQ(header(second.trackNo, "DELFLAG"), "F");
    // A record that is not delivered has blank delivery fields. The date is stored blank, not as
    // zeros.
    EXPECT_EQ(header(second.trackNo, "DELDATE"), "");
    EXPECT_EQ(header(second.trackNo, "DELTIME"), "");
    EXPECT_EQ(scans(second.trackNo), (std::vector<std::string>{"IT|In transit"}));
}

TEST_F(TrackingAnswer, ARefusalStoresItsCodeAndTextForTheNumberAsked)
{
    const std::string text = "Tracking number not found: 1Z999AA10000000000";
    // A refusal has a record count of 0, so the error text follows the 32-character header
    // directly.
    const AnswerOutcome outcome = store(answerHeader(2002, 0, text), "1Z999AA10000000000");
    EXPECT_TRUE(outcome.refused);
    EXPECT_TRUE(outcome.complete);
    EXPECT_EQ(outcome.stored, 0);
    EXPECT_EQ(header("1Z999AA10000000000", "ERRCODE"), "2002");
    EXPECT_EQ(header("1Z999AA10000000000", "ERRMESS"), text);
    EXPECT_TRUE(scans("1Z999AA10000000000").empty());

    // A text longer than one read of 255 characters is read whole; the field keeps 254.
    const std::string longText(300, 'x');
    store(answerHeader(17, 0, longText), "1Z999AA10000000001");
    EXPECT_EQ(header("1Z999AA10000000001", "ERRMESS"), std::string(254, 'x'));
}

TEST_F(TrackingAnswer, AnAnswerCutShortStoresOnlyItsCompleteRecordsAndKeepsEarlierAnswers)
{
    RecordFields first = deliveredRecord("1Z999AA10123456784");
    first.extraBlocks = 2;
    RecordFields second = deliveredRecord("1Z999AA10123456793");
    second.recipient = "Lee Roy";
    const std::string full = answerOf({first, second});
    // This gives 860: the header, the first record, its 2 extra blocks of 30, and 2 scans of 215.
    // The whole answer adds another 338 + 430, making 1628.
    const size_t firstEnd = 32 + 338 + 60 + 2 * 215;
    ASSERT_EQ(full.size(), firstEnd + 338 + 2 * 215);

    // An earlier good answer for the second number, with its own recipient and one scan.
    RecordFields earlier = second;
    earlier.recipient = "Earlier Answer";
    earlier.scans = {ScanFields{}};
    // This earlier answer must survive every cut below that does not reach the end of the second
    // record.
    store(answerOf({earlier}), second.trackNo);

    // Lengths 20, 232, 400, 730 and 960 fall inside the header, the first record, its extra
    // blocks, its second scan and the second record. Only from 860 on is the first record
    // complete, and only 1628 completes both.
    const struct {
        const char *name;
        size_t length;
        int stored;
        bool complete;
    } cases[] = {
        {"inside the header", 20, 0, false},
        {"inside the first record", 32 + 200, 0, false},
        {"inside the extra blocks", 32 + 338 + 30, 0, false},
        {"inside the first record's scans", 32 + 338 + 60 + 300, 0, false},
        {"inside the second record", firstEnd + 100, 1, false},
        {"one byte short", full.size() - 1, 1, false},
        {"whole", full.size(), 2, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const AnswerOutcome outcome = store(full.substr(0, c.length), first.trackNo);
        EXPECT_EQ(outcome.stored, c.stored);
        EXPECT_EQ(outcome.complete, c.complete);
        // "(none)" is what `header` gives for a number with no stored record.
        EXPECT_EQ(header(first.trackNo, "RECIPIENT"), c.stored >= 1 ? "Pat Doe" : "(none)");
        EXPECT_EQ(header(second.trackNo, "RECIPIENT"), c.stored == 2 ? "Lee Roy" : "Earlier Answer");
        EXPECT_EQ(scans(second.trackNo).size(), c.stored == 2 ? 2u : 1u);
    }
}

TEST_F(TrackingAnswer, ARefusalWhoseTextIsCutShortKeepsWhatArrived)
{
    std::string answer = answerHeader(2002, 0, "Tracking number not found");
    // The length field still announces the full text, but only 8 characters of it arrive.
    answer.resize(32 + 8);
    const AnswerOutcome outcome = store(answer, "1Z999AA10000000000");
    EXPECT_TRUE(outcome.refused);
    EXPECT_FALSE(outcome.complete);
    EXPECT_EQ(header("1Z999AA10000000000", "ERRMESS"), "Tracking");
}

TEST_F(TrackingAnswer, AskingAgainReplacesTheScansAndKeepsAnEarlierErrorCode)
{
    const std::string number = "1Z999AA10123456784";
    store(answerHeader(2002, 0, "Tracking number not found"), number);
    store(answerOf({deliveredRecord(number)}), number);
    // The later good answer leaves the earlier refusal's ERRCODE in place while it fills the
    // delivery fields.
    EXPECT_EQ(header(number, "ERRCODE"), "2002");
    EXPECT_EQ(header(number, "RECIPIENT"), "Pat Doe");
    EXPECT_EQ(scans(number).size(), 2u);

    RecordFields later = deliveredRecord(number);
    later.recipient = "Sam Poe";
    later.scans = {ScanFields{}};
    store(answerOf({later}), number);
    // Asking again updates the single header record rather than adding a second one. The new
    // answer's single scan replaces the two old scans.
    EXPECT_EQ(headerCount(), 1);
    EXPECT_EQ(header(number, "RECIPIENT"), "Sam Poe");
    EXPECT_EQ(scans(number), (std::vector<std::string>{"IT|In transit"}));
}

TEST_F(TrackingAnswer, AnAnswerForAnotherNumberIsStoredUnderThatNumber)
{
    store(answerOf({deliveredRecord("1Z999AA10123456793")}), "1Z999AA10123456784");
    // Nothing is stored under the number asked, only under the number the answer carries.
    EXPECT_EQ(header("1Z999AA10123456784", "TRACK_NO"), "(none)");
    EXPECT_EQ(header("1Z999AA10123456793", "RECIPIENT"), "Pat Doe");
}

TEST_F(TrackingAnswer, DatesThatAreNotDatesAreStoredBlankAndTimesLaidIntoTheMask)
{
    RecordFields r = deliveredRecord("1Z999AA10123456784");
    r.deliveryDate = "20251341";
    // Month 13 makes the delivery date invalid, so it is stored blank. The four time digits fill
    // the mask HH:MM:SS from the left, which gives "09:30:".
    r.deliveryTime = "0930";
    r.originDate = "ABCDEFGH";
    store(answerOf({r}), r.trackNo);
    EXPECT_EQ(header(r.trackNo, "DELDATE"), "");
    EXPECT_EQ(header(r.trackNo, "ORGDATE"), "");
    EXPECT_EQ(header(r.trackNo, "DELTIME"), "09:30:");
}

} // namespace
} // namespace zep
