// The upload run over pldstat with the link stood in by mocks: how each attempt stamps its
// row, the results of missing daily tables and failed sends, and the control file.
#include "link/Exchange.h"
#include "tests/upload/UploadFixture.h"

#include <filesystem>

namespace zep {
namespace {

using test::Fields;
using test::readFile;
using test::with;
using test::writeFile;
using ::testing::_;
using ::testing::DoAll;
using ::testing::MatchesRegex;
using ::testing::SetArgReferee;

constexpr const char *kTrack = "1ZA111110100000011";

// The control file's header line for a date, a time, the mode and version texts and the
// fixture's shipper (NORTHERN OUTFITTERS INC, PAT DOE, 613 555-0100).
std::string controlHeader(const std::string &date, const std::string &time, const char *mode, const char *version)
{
    const auto field = [](const std::string &text, size_t width) {
        std::string s = text.substr(0, width);
        s.resize(width, ' ');
        return s;
    };
    return "0000" + date + time + field(mode, 20) + field(version, 10) + field("NORTHERN OUTFITTERS INC", 35)
           + field("PAT DOE", 35) + field("6135550100", 14) + std::string(46, ' ') + "\r\n";
}

// The control record of sequence 12 of the fixture's manifest.
std::string controlRecord12()
{
    return "40" "PLD12.MSG   " "MB00000042              " "20250314" "000000000000012" "1" "00000000" "00000000"
           + std::string(120, ' ') + "\r\n";
}

class UploadRun : public test::StandInLink {
protected:
    void SetUp() override
    {
        StandInLink::SetUp();
        day({shipment(kTrack, 1)}, {package(kTrack, 1)});
    }

    // The send of `sequence` fails with 4999 "Mailbox closed" while `failing` is set.
    void failSendsOf(const std::string &sequence)
    {
        ON_CALL(http2, GetErrorInfo(_, _))
            .WillByDefault(DoAll(SetArgReferee<0>(4999), SetArgReferee<1>(std::string("Mailbox closed"))));
        ON_CALL(http3, SendFile).WillByDefault([this, sequence](const std::string &path, int, const std::string &,
                                                               const std::string &, const std::string &, int) {
            keepSent(path);
            if (failing && path == file("pld/pld" + sequence + ".txt"))
                throw LinkError("send refused");
        });
    }

    // The control file's header, checked against the layout; the rest of the file.
    std::string controlRecords(const char *mode = "ZEP CX32", const char *version = "ZEP 9.1.0")
    {
        const std::string control = controlFile();
        EXPECT_GE(control.size(), 180u);
        if (control.size() < 180)
            return {};
        const std::string date = control.substr(4, 8);
        EXPECT_TRUE(date == before || date == date4today()) << date;
        const std::string time = control.substr(12, 6);
        EXPECT_THAT(time, MatchesRegex("[0-2][0-9][0-5][0-9][0-6][0-9]"));
        EXPECT_EQ(control.substr(0, 180), controlHeader(date, time, mode, version));
        return control.substr(180);
    }

    // An attempt's stamp: today, a time "hh:nn:ss", and the count of attempts.
    void expectStamped(long recno, const std::string &retries)
    {
        const std::string date = status(recno, "TX_DATE");
        EXPECT_TRUE(date == before || date == date4today()) << date;
        EXPECT_THAT(status(recno, "TX_TIME"), MatchesRegex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]"));
        EXPECT_EQ(status(recno, "RETRYS"), retries);
    }

    const std::string before = date4today();
    bool failing = true;
};

TEST_F(UploadRun, ASuccessfulAttemptStampsItsRowAndSkipsSentRows)
{
    Fields done = with(statusRow("11"), {{"SENT", "T"}, {"RETRYS", "3"}, {"ERRMSG", "Earlier"}, {"ERRCODE", "0"}});
    pldstat({done, statusRow("12")});
    EXPECT_CALL(http3, SendFile).Times(1);
    run();
    EXPECT_EQ(status(1, "RETRYS"), "3");
    EXPECT_EQ(status(1, "TX_DATE"), "");
    EXPECT_EQ(status(1, "ERRMSG"), "Earlier");
    expectStamped(2, "1");
    EXPECT_EQ(status(2, "ERRCODE"), "0");
    EXPECT_EQ(status(2, "SENT"), "T");
    EXPECT_EQ(status(2, "ERRMSG"), "Successful");
    EXPECT_EQ(controlRecords(), "");
}

TEST_F(UploadRun, MissingDailyTablesGiveTheirCodes)
{
    using namespace std::chrono;
    // 10 March has no tables, 11 March only S, 12 March S and P.
    for (const auto date : {year_month_day{2025y, March, 11d}, year_month_day{2025y, March, 12d}})
        test::createDay(home(), test::Day{date, {shipment(kTrack, 1)}, {package(kTrack, 1)}, {}, {}, {}});
    std::filesystem::remove(file("202503/P250311.DBF"));
    std::filesystem::remove(file("202503/I250311.DBF"));
    std::filesystem::remove(file("202503/I250312.DBF"));
    pldstat({with(statusRow("10"), {{"FILEDATE", "20250310"}}), with(statusRow("11"), {{"FILEDATE", "20250311"}}),
             with(statusRow("12"), {{"FILEDATE", "20250312"}})});
    EXPECT_CALL(http3, SendFile).Times(0);
    run();
    const struct {
        const char *code;
        const char *message;
    } expected[] = {{"-1", "Cannot find Shipment Table"},
                    {"-2", "Cannot find Package Table"},
                    {"-99", "Cannot find Invoice Table"}};
    for (long recno = 1; recno <= 3; ++recno) {
        SCOPED_TRACE(recno);
        expectStamped(recno, "1");
        EXPECT_EQ(status(recno, "ERRCODE"), expected[recno - 1].code);
        EXPECT_EQ(status(recno, "ERRMSG"), expected[recno - 1].message);
        EXPECT_EQ(status(recno, "SENT"), "F");
    }
    EXPECT_FALSE(std::filesystem::exists(file("pld")));
    EXPECT_EQ(controlRecords(), "");
}

TEST_F(UploadRun, AFileThatCannotBeWrittenIsNeverSent)
{
    // Where the file goes is taken: first by a file named "pld", then by a directory with
    // the file's own name.
    for (const bool directoryInTheWay : {false, true}) {
        SCOPED_TRACE(directoryInTheWay ? "a directory pld12.txt" : "a file pld");
        std::filesystem::remove_all(file("pld"));
        if (directoryInTheWay) {
            std::filesystem::create_directories(file("pld/pld12.txt"));
            writeFile(file("pld/pld12.txt/kept"), "");
        } else {
            writeFile(file("pld"), "not a directory");
        }
        pldstat({statusRow("12")});
        EXPECT_CALL(http3, SendFile).Times(0);
        run();
        EXPECT_EQ(status(1, "ERRCODE"), "-3");
        EXPECT_EQ(status(1, "ERRMSG"), "Cannot write " + file("pld/pld12.txt"));
        EXPECT_EQ(status(1, "SENT"), "F");
        ::testing::Mock::VerifyAndClearExpectations(&http3);
    }
    std::filesystem::remove_all(file("pld")); // nothing there is a file to check
}

TEST_F(UploadRun, AFailedSendIsRetriedOnEveryRunUntilItIsAccepted)
{
    // Two manifests: sequence 12 fails, sequence 13 (another manifest) goes through.
    day({shipment(kTrack, 1), with(shipment("1ZA111110100000099", 2), {{"MANI_NUM", "250314018"}})},
        {package(kTrack, 1), package("1ZA111110100000099", 2)});
    pldstat({statusRow("12"), statusRow("13", false, "250314018")});
    failSendsOf("12");

    run();
    expectStamped(1, "1");
    EXPECT_EQ(status(1, "ERRCODE"), "4999");
    EXPECT_EQ(status(1, "ERRMSG"), "Mailbox closed");
    EXPECT_EQ(status(1, "SENT"), "F");
    EXPECT_EQ(status(2, "SENT"), "T");
    EXPECT_EQ(controlRecords(), controlRecord12());
    const std::string firstFile = pldFile("12");

    // The next run builds the file again under the same number and lists it again.
    run();
    expectStamped(1, "2");
    EXPECT_EQ(status(1, "ERRCODE"), "4999");
    EXPECT_EQ(status(1, "SENT"), "F");
    EXPECT_EQ(status(2, "RETRYS"), "1");
    EXPECT_EQ(controlRecords(), controlRecord12());
    EXPECT_EQ(pldFile("12"), firstFile);

    failing = false;
    run();
    expectStamped(1, "3");
    EXPECT_EQ(status(1, "ERRCODE"), "0");
    EXPECT_EQ(status(1, "ERRMSG"), "Successful");
    EXPECT_EQ(status(1, "SENT"), "T");
    EXPECT_EQ(controlRecords(), "");
    EXPECT_EQ(sent.size(), 4u);
}

TEST_F(UploadRun, WithoutAConnectionTheExchangesMessageIsKept)
{
    CloseLinkSession();
    pldstat({statusRow("12")});
    EXPECT_CALL(http3, SendFile).Times(0);
    run();
    EXPECT_EQ(status(1, "ERRCODE"), "-9");
    EXPECT_EQ(status(1, "ERRMSG"), "Not Connected to Data Centre");
    EXPECT_EQ(status(1, "SENT"), "F");
    EXPECT_EQ(controlRecords(), controlRecord12());
}

TEST_F(UploadRun, TheControlHeaderNamesTheModeAndTheVersion)
{
    const struct {
        const char *settings;
        const char *mode;
        const char *version;
    } cases[] = {{"", "ZEP CX32", "ZEP 9.1.0"}, {"Mode=1\nZEPRetail=1\n", "ZEP EX32", "RETAIL 8.0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.settings);
        openSettings(c.settings);
        writeFile(file("control.zep"), "an older control file that is replaced");
        pldstat({});
        run();
        EXPECT_EQ(controlRecords(c.mode, c.version), "");
    }
}

} // namespace
} // namespace zep
