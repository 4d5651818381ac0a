// The tracking run with a stand-in link: one 87-character request per TRACKREQ number,
// answers as text or as a file (removed afterwards), the link failure that ends the run, a
// connection that does not come up, a short answer reported in the failure text.
#include "tests/support/LinkMocks.h"
#include "tests/tracking/Answers.h"
#include "tests/tracking/TrackingFixture.h"

#include <filesystem>

namespace zep {
namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::SetArgReferee;
using ::testing::Throw;
using test::answerOf;
using test::deliveredRecord;
using test::fit;

const std::string kFirst = "1Z999AA10123456784";
const std::string kSecond = "1Z999AA10123456793";
const std::string kThird = "1Z999AA10123456800";

// The request as the data centre reads it: "0001", the sequence number, "T", the number.
std::string requestFor(long sequence, const std::string &trackNo)
{
    return "0001" + test::zeros(sequence, 10) + "T" + fit(trackNo, 40) + std::string(32, ' ');
}

class TrackingRun : public test::TrackingFixture {
protected:
    void SetUp() override
    {
        TrackingFixture::SetUp();
        UseLinkComponents(&linkSession, &account, &http2, &http3);
    }

    // The next exchange answers `answer` as text and records the request.
    void answerAsText(const std::string &answer)
    {
        EXPECT_CALL(http2, Exchange(18, _, _, _, _))
            .WillOnce(Invoke([this, answer](int, const std::string &request, std::string &text, std::string &,
                                            std::int16_t &inFile) {
                sent.push_back(request);
                EXPECT_EQ(inFile, 1); // set on entry
                text = answer;
                inFile = 0;
            }))
            .RetiresOnSaturation();
    }

    // The next exchange answers with a file of the link's.
    void answerAsFile(const std::string &answer, const std::string &file)
    {
        EXPECT_CALL(http2, Exchange(18, _, _, _, _))
            .WillOnce(Invoke([this, answer, file](int, const std::string &request, std::string &, std::string &path,
                                                  std::int16_t &) {
                sent.push_back(request);
                test::writeFile(file, answer);
                path = file;
            }))
            .RetiresOnSaturation();
    }

    NiceMock<test::MockSession> linkSession;
    NiceMock<test::MockAccount> account;
    NiceMock<test::MockHttp2> http2;
    NiceMock<test::MockHttp3> http3;
    std::vector<std::string> sent;
};

TEST_F(TrackingRun, AnEmptyRequestTableSendsNothing)
{
    requests({});
    EXPECT_CALL(http2, Exchange(_, _, _, _, _)).Times(0);
    std::string failure;
    EXPECT_TRUE(TrackNumbers(failure));
    EXPECT_EQ(failure, "");
}

TEST_F(TrackingRun, EachNumberIsAskedForAndItsAnswerStoredAsTextOrFile)
{
    requests({kFirst, kSecond});
    std::filesystem::create_directory(dir.file("spool"));
    const std::string linkFile = dir.file("spool/answer0001.txt");
    // Expectations are matched newest first: the second exchange's is set up first.
    answerAsFile(answerOf({deliveredRecord(kSecond)}), linkFile);
    answerAsText(answerOf({deliveredRecord(kFirst)}));

    std::string failure;
    EXPECT_TRUE(TrackNumbers(failure)) << failure;
    EXPECT_EQ(sent, (std::vector<std::string>{requestFor(1, kFirst), requestFor(2, kSecond)}));
    EXPECT_EQ(test::readFile(dir.file("appmesg.txt")), requestFor(2, kSecond)); // no line end
    EXPECT_EQ(header(kFirst, "RECIPIENT"), "Pat Doe");
    EXPECT_EQ(header(kSecond, "RECIPIENT"), "Pat Doe");
    EXPECT_EQ(scans(kSecond).size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("trackrsp.txt")));
    EXPECT_FALSE(std::filesystem::exists(linkFile));
    EXPECT_EQ(requested(), (std::vector<std::string>{kFirst, kSecond})); // the user removes numbers
}

TEST_F(TrackingRun, ALinkFailureEndsTheRunWithItsTextAndKeepsEarlierResults)
{
    requests({kFirst, kSecond, kThird});
    EXPECT_CALL(http2, Exchange(18, _, _, _, _))
        .WillOnce(Throw(LinkError("timeout")))
        .RetiresOnSaturation();
    answerAsText(answerOf({deliveredRecord(kFirst)}));
    EXPECT_CALL(http2, GetErrorInfo(_, _))
        .WillRepeatedly(DoAll(SetArgReferee<0>(50510), SetArgReferee<1>(std::string("see detail"))));
    EXPECT_CALL(http2, GetErrorDetail(_, _))
        .WillRepeatedly(DoAll(SetArgReferee<0>(1002), SetArgReferee<1>(std::string("No answer in time"))));

    std::string failure;
    EXPECT_FALSE(TrackNumbers(failure));
    EXPECT_EQ(failure, "No answer in time");
    EXPECT_EQ(header(kFirst, "RECIPIENT"), "Pat Doe");
    EXPECT_EQ(header(kSecond, "TRACK_NO"), "(none)");
    EXPECT_EQ(sent.size(), 1u); // the third number was not asked for
}

TEST_F(TrackingRun, WithoutAConnectionNothingIsSentOrStored)
{
    requests({kFirst});
    EXPECT_CALL(linkSession, Connect(_)).WillRepeatedly(Throw(LinkError("refused")));
    EXPECT_CALL(http2, Exchange(_, _, _, _, _)).Times(0);
    std::string failure;
    EXPECT_FALSE(TrackNumbers(failure)); // a run that could not ask is not a success
    EXPECT_EQ(failure, "999: Failed to connect with ZEP Data Centre");
    EXPECT_EQ(headerCount(), 0);
}

TEST_F(TrackingRun, AShortAnswerIsReportedAndTheOtherNumbersStored)
{
    requests({kFirst, kSecond});
    answerAsText(answerOf({deliveredRecord(kSecond)}));
    const std::string whole = answerOf({deliveredRecord(kFirst)});
    answerAsText(whole.substr(0, whole.size() - 10));

    std::string failure;
    EXPECT_FALSE(TrackNumbers(failure));
    EXPECT_EQ(failure, "The answer for " + kFirst + " was cut short; tracking records stored: 0 / 1");
    EXPECT_EQ(header(kFirst, "TRACK_NO"), "(none)");
    EXPECT_EQ(header(kSecond, "RECIPIENT"), "Pat Doe");

    openSettings("FR");
    requests({kFirst});
    answerAsText(whole.substr(0, 40));
    EXPECT_FALSE(TrackNumbers(failure));
    EXPECT_EQ(failure, "La r\xE9ponse pour " + kFirst + " est incompl\xE8te; dossiers de suivi enregistr\xE9s : 0 / 1");
}

} // namespace
} // namespace zep
