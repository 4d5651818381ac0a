// The tracking window and its input dialog on the offscreen platform: the check digit and
// sequential runs, the dialog's checks and its Enter shortcut, what showing the window
// loads and sets, adding and deleting numbers, the details of a number, the Track button
// with a stand-in link, the link's events while shown, the texts of both languages.
#include "link/ZEPlinkHTTP.h"
#include "tests/support/LinkMocks.h"
#include "tests/tracking/Answers.h"
#include "tests/tracking/TrackingFixture.h"
#include "tests/tracking/WindowHelpers.h"
#include "tracking/InputDialog.h"
#include "tracking/TrackWindow.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace zep {
namespace {

using ::testing::_;
using ::testing::Invoke;
using ::testing::NiceMock;
using test::child;
using test::gridRow;
using test::items;
using test::lines;
using test::ModalWatch;

// Indexes of the pages of the "NoteBook" stacked widget: the scan details or the splash image.
constexpr int kDefaultPage = 0;
constexpr int kSplashPage = 1;

// From the cases, letter values include A 2, S 0, Z 7, I 0 and R 9. The digit is (10 - sum % 10) %
// 10, so 96 gives 4 and 32 gives 8.
TEST(CheckDigit, ValuesDigitsAndLettersOddOnceEvenTwice)
{
    const struct {
        const char *text;
        char digit;
    } cases[] = {
        {"1Z999AA1012345678", '4'}, // 9+9+2+0+2+4+6+8 + 2*(9+2+1+1+3+5+7) = 96
        {"1z999aa1012345678", '4'}, // upper-cased first
        {"1Z999AA1019999999", '4'}, // 56 + 2*40 = 136
        {"XXSZIR", '8'},            // S 0, Z 7, I 0, R 9: 0 + 14 + 0 + 18 = 32
        {"X123456790", '9'},        // 21 + 2*15 = 51
        {"1Z", '0'},
        {"", '0'},
        {"1Z-#", '0'}, // other characters count 0
    };
    for (const auto &c : cases)
        EXPECT_EQ(CheckDigit(c.text), c.digit) << c.text;
}

// Each number after the first adds one to the serial before the check digit and computes a new
// digit. For example, 1234567 becomes 1234568. Then "1Z999AA1012345679" sums 41 + 2*28 = 97, which
// gives 3 and the number "1Z999AA10123456793". The 11-character run counts from the third
// character: "23456791" sums 21 + 2*16 = 53, giving 7.
TEST(SequentialNumbers, FollowTheSerialWithComputedCheckDigits)
{
    const struct {
        const char *first;
        int count;
        std::vector<std::string> numbers;
    } cases[] = {
        {"1Z999AA10123456784", 3, {"1Z999AA10123456784", "1Z999AA10123456793", "1Z999AA10123456800"}},
        // 9999999 is followed by 0000001.
        {"1Z999AA10199999980", 3, {"1Z999AA10199999980", "1Z999AA10199999994", "1Z999AA10100000013"}},
        // The typed number is added as typed, whatever its check digit.
        {"X1234567890", 3, {"X1234567890", "X1234567909", "X1234567917"}},
        {"1Z999AA10123456784", 1, {"1Z999AA10123456784"}},
        {"1Z999AA10123456784", 0, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SequentialNumbers(c.first, c.count), c.numbers) << c.first << " x" << c.count;
}

// Each test gets the TrackingFixture's directory and tables, and nice mocks for the link's
// session, account and HTTP parts. Calls a test does not expect return defaults.
class TrackWindow : public test::TrackingFixture {
protected:
    void SetUp() override
    {
        TrackingFixture::SetUp();
        // This must run after the fixture's SetUp so that the window and the tracking run reach
        // the mocks and not real link components.
        UseLinkComponents(&linkSession, &account, &http2, &http3);
    }

    // Adds through the input dialog: the number, the count when sequential, then OK.
    void add(TfrmTrack &w, const QString &number, const QString &count = {})
    {
        // The watch acts on the modal dialog opened by the Add click below. It fills in that
        // dialog before its event loop would block the test.
        ModalWatch watch([number, count](QWidget *dialog) {
            child<QLineEdit>(*dialog, "txtTrackNo")->setText(number);
            if (!count.isEmpty()) {
                child<QCheckBox>(*dialog, "chkSeq")->setChecked(true);
                child<QLineEdit>(*dialog, "txtHowMany")->setText(count);
            }
            child<QPushButton>(*dialog, "btnOk")->click();
        });
        click(w, "btnAdd");
        // This fails if Add opened no dialog, for example because an earlier modal box was still
        // up.
        EXPECT_TRUE(watch.acted());
    }

    // The stored answers: a delivered number with two scans, one in transit, one refused.
    void storedAnswers()
    {
        // TRACKHDR holds one summary per number. kRefused carries only an error code and text. Its
        // other fields are left out because a row may be shorter than the schema.
        test::createTable(dir.file("TRACKHDR.DBF"),
                          "TRACK_NO C(40); ERRCODE N(6,0); ERRMESS C(254); SRV_LVL C(23); DELFLAG L; DELDATE D; "
                          "DELTIME C(8); RECIPIENT C(35)",
                          {{kDelivered, "0", "", "Express", "T", "20250314", "14:05:09", "Pat Doe"},
                           {kInTransit, "0", "", "Ground", "F"},
                           {kRefused, "2002", "Tracking number not found: " + kRefused}});
        // kDelivered has two scan rows, listed apart, so the details must gather every row of the
        // number and not just adjacent ones.
        test::createTable(dir.file("TRACKDET.DBF"),
                          "TRACK_NO C(40); MESSAGE C(35); CITY C(30); PROV C(5); COUNTRY C(3); SCAN_DATE D; "
                          "SCAN_TIME C(8)",
                          {{kDelivered, "Delivered", "Ottawa", "ON", "CA", "20250314", "14:05:09"},
                           {kInTransit, "In transit", "Laval", "QC", "CA", "20250313", "08:15:00"},
                           {kDelivered, "In transit", "Mississauga", "ON", "CA", "20250313", "08:15:00"}});
    }

    QStringList info(const TfrmTrack &w) { return lines(child<QPlainTextEdit>(w, "Info")); }
    QStringList titles(const TfrmTrack &w) { return lines(child<QPlainTextEdit>(w, "Titles")); }
    int page(const TfrmTrack &w) { return child<QStackedWidget>(w, "NoteBook")->currentIndex(); }
    // The rows list must not be empty, since its first element becomes the current row. The Select
    // flag keeps the rows already selected when the current row moves.
    void select(TfrmTrack &w, std::initializer_list<int> rows)
    {
        QListWidget *list = child<QListWidget>(w, "TrackList");
        list->clearSelection();
        for (int r : rows)
            list->item(r)->setSelected(true);
        list->setCurrentRow(*rows.begin(), QItemSelectionModel::Select);
    }
    void click(TfrmTrack &w, const char *button) { child<QPushButton>(w, button)->click(); }

    // These are the first two numbers of the sequential run tested above, and a number whose
    // stored answer is a refusal.
    const std::string kDelivered = "1Z999AA10123456784";
    const std::string kInTransit = "1Z999AA10123456793";
    const std::string kRefused = "1Z999AA10000000000";

    NiceMock<test::MockSession> linkSession;
    NiceMock<test::MockAccount> account;
    NiceMock<test::MockHttp2> http2;
    NiceMock<test::MockHttp3> http3;
};

// ---- the input dialog ----

TEST_F(TrackWindow, TheDialogTakesNumbersOf11Or18CharactersAndAPositiveCount)
{
    // Each case uses a new dialog. Any refusal shows a message box, leaves the dialog open and
    // puts focus on the box that failed.
    const struct {
        const char *number;
        const char *count; // nullptr: not sequential
        const char *refusal; // nullptr: accepted
        const char *focus;
    } cases[] = {
        {"X123456789", nullptr, "Tracking number must be 11 or 18 characters only", "txtTrackNo"},
        {"X1234567890", nullptr, nullptr, nullptr},
        {"X12345678901", nullptr, "Tracking number must be 11 or 18 characters only", "txtTrackNo"},
        {"1Z999AA1012345678", nullptr, "Tracking number must be 11 or 18 characters only", "txtTrackNo"},
        {"1Z999AA10123456784", nullptr, nullptr, nullptr},
        {"1Z999AA101234567845", nullptr, "Tracking number must be 11 or 18 characters only", "txtTrackNo"},
        {"1Z999AA10123456784", "", "You must enter a number in the \"How Many\" box", "txtHowMany"},
        {"1Z999AA10123456784", "0", "You must enter a number in the \"How Many\" box", "txtHowMany"},
        {"1Z999AA10123456784", "-2", "You must enter a number in the \"How Many\" box", "txtHowMany"},
        {"1Z999AA10123456784", "x1", "You must enter a number in the \"How Many\" box", "txtHowMany"},
        {"1Z999AA10123456784", "12", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.number) + " / " + (c.count ? c.count : "-"));
        TfrmInput input(nullptr);
        input.show();
        child<QLineEdit>(input, "txtTrackNo")->setText(c.number);
        child<QCheckBox>(input, "chkSeq")->setChecked(c.count != nullptr);
        if (c.count)
            child<QLineEdit>(input, "txtHowMany")->setText(c.count);
        QString shown;
        // The message box is watched with the dialog as its parent and accepted, so the click
        // returns and its text can be compared.
        ModalWatch watch([&shown](QWidget *box) {
            shown = qobject_cast<QMessageBox *>(box)->text();
            qobject_cast<QMessageBox *>(box)->accept();
        }, &input);
        child<QPushButton>(input, "btnOk")->click();
        EXPECT_EQ(watch.acted(), c.refusal != nullptr);
        if (c.refusal) {
            EXPECT_EQ(shown, c.refusal);
            EXPECT_TRUE(input.isVisible());
            EXPECT_EQ(input.focusWidget(), child<QLineEdit>(input, c.focus));
        } else {
            // An accepted case closes the dialog with Accepted and shows no message box.
            EXPECT_EQ(input.result(), QDialog::Accepted);
            EXPECT_FALSE(input.isVisible());
        }
    }
}

TEST_F(TrackWindow, EnterInTheNumberBoxAcceptsAtOnceWithoutTheChecks)
{
    TfrmInput input(nullptr);
    input.show();
    QLineEdit *number = child<QLineEdit>(input, "txtTrackNo");
    number->setFocus();
    // These 12 characters would be refused by OK. Return takes them as they are, only upper-cased,
    // as trackNo() shows.
    QTest::keyClicks(number, "x12345678901"); // 12 characters, typed in lower case
    QTest::keyClick(number, Qt::Key_Return);
    EXPECT_EQ(input.result(), QDialog::Accepted);
    EXPECT_FALSE(input.isVisible());
    EXPECT_EQ(input.trackNo(), "X12345678901");
}

TEST_F(TrackWindow, TickingSequentialShowsTheCountOfAtMostTwoDigits)
{
    TfrmInput input(nullptr);
    input.show();
    QCheckBox *seq = child<QCheckBox>(input, "chkSeq");
    // Going back to false shows that unticking hides the count again.
    for (bool ticked : {false, true, false}) {
        seq->setChecked(ticked);
        EXPECT_EQ(child<QLabel>(input, "lblHowMany")->isVisible(), ticked);
        EXPECT_EQ(child<QLineEdit>(input, "txtHowMany")->isVisible(), ticked);
    }
    EXPECT_EQ(child<QLineEdit>(input, "txtHowMany")->maxLength(), 2);
}

// ---- the window ----

TEST_F(TrackWindow, ShowingLoadsTheRequestsAndSetsTheGridFromItsWidth)
{
    // The "*" column marks "GONE" as deleted, so loading skips it. "X1234567890" has no date, and
    // its days value becomes 0.
    test::createTable(dir.file("TRACKREQ.DBF"), test::kTrackReqSchema,
                      {{"1Z999AA10123456784", "17", "20250314"},
                       {"GONE", "18", "20250314", "*"},
                       {"X1234567890", "-1"}});
    TfrmTrack w(nullptr);
    w.show();
    EXPECT_EQ(w.windowTitle(), "ZEP Tracking Utility");
    EXPECT_EQ(items(child<QListWidget>(w, "TrackList")), (QStringList{"1Z999AA10123456784", "X1234567890"}));
    ASSERT_EQ(w.entries().size(), 2u);
    EXPECT_EQ(w.entries()[0].shipmentId, "17");
    // This is counted in days from 1 January 1970. 2025 begins at 20089, and 31 + 28 + 13 more
    // days gives 20161.
    EXPECT_EQ(w.entries()[0].days, 20161); // 14 March 2025
    EXPECT_EQ(w.entries()[1].shipmentId, "-1");
    EXPECT_EQ(w.entries()[1].days, 0);
    // No number is selected yet, so the splash image shows in place of scan details.
    EXPECT_EQ(page(w), kSplashPage);
    EXPECT_FALSE(child<QLabel>(w, "imgSplash")->pixmap().isNull());

    QTableWidget *grid = child<QTableWidget>(w, "TrackGrid");
    QStringList heads;
    for (int c = 0; c < grid->columnCount(); ++c)
        heads << grid->horizontalHeaderItem(c)->text();
    EXPECT_EQ(heads, (QStringList{"Activity", "City", "Prov/State", "Country", "Date", "Time"}));
    EXPECT_FALSE(grid->verticalHeader()->isVisible());
    // The grid starts with a single row, which is empty.
    EXPECT_EQ(grid->rowCount(), 1);

    // unit = width / 6; the columns 1.5, 2, 0.5, 0.5, 0.75 and 0.6 units, each truncated.
    const struct {
        int width;
        std::vector<int> columns;
    } cases[] = {
        {grid->width(), {}},
        {600, {150, 200, 50, 50, 75, 60}},
        {100, {24, 32, 8, 8, 12, 9}},
    };
    // The first case's expected widths depend on this default width of 664.
    ASSERT_EQ(grid->width(), 664);
    for (const auto &c : cases) {
        // Widths are set when the window is shown, so each case hides and shows it again after
        // resizing the grid.
        grid->resize(c.width, grid->height());
        w.hide();
        w.show();
        // The unit is truncated before the multiplication. For example, 664 / 6 gives 110, so the
        // columns are 165, 220, 55, 55, 82 (from 82.5) and 66. Likewise 100 / 6 gives 16, so the
        // last column is 9 (from 9.6).
        const std::vector<int> expected = c.columns.empty() ? std::vector<int>{165, 220, 55, 55, 82, 66} : c.columns;
        for (int col = 0; col < 6; ++col)
            EXPECT_EQ(grid->columnWidth(col), expected[static_cast<size_t>(col)]) << c.width << " column " << col;
    }
}

TEST_F(TrackWindow, AddAppendsTypedAndSequentialNumbersToTheListAndTheTable)
{
    requests({"X1234567890"});
    TfrmTrack w(nullptr);
    w.show();
    // The sequential run starts at 9999998, so its third number wraps to serial 0000001.
    add(w, "1Z999AA10199999980", "3");
    add(w, "X1234567899");
    {
        // A cancelled dialog must add nothing to the list or the table.
        ModalWatch cancel([](QWidget *dialog) { child<QPushButton>(*dialog, "btnCancel")->click(); });
        click(w, "btnAdd");
    }

    const std::vector<std::string> numbers = {"X1234567890", "1Z999AA10199999980", "1Z999AA10199999994",
                                              "1Z999AA10100000013", "X1234567899"};
    QStringList shown;
    for (const std::string &n : numbers)
        shown << QString::fromStdString(n);
    EXPECT_EQ(items(child<QListWidget>(w, "TrackList")), shown);
    EXPECT_EQ(requested(), numbers);
    ASSERT_EQ(w.entries().size(), numbers.size());
    // A number added in the window gets shipment id "-1" in memory and in record 5 of TRACKREQ.
    EXPECT_EQ(w.entries().back().shipmentId, "-1");
    EXPECT_EQ(test::fieldOf(dir.file("TRACKREQ.DBF"), 5, "SHIPMENTID"), "-1");
}

TEST_F(TrackWindow, DeleteRemovesTheFirstMatchingRecordForEachSelectedEntry)
{
    // `a` appears twice in the table, at records 1 and 3, so which record a deletion removes can
    // be seen.
    const std::string a = "1Z999AA10123456784", b = "X1234567890";
    const struct {
        std::initializer_list<int> selected;
        QStringList list;
        std::vector<std::string> table;
    } cases[] = {
        {{2}, {QString::fromStdString(a), QString::fromStdString(b)}, {b, a}},
        {{0}, {QString::fromStdString(b), QString::fromStdString(a)}, {b, a}},
        {{0, 2}, {QString::fromStdString(b)}, {b}},
        {{0, 1, 2}, {}, {}},
    };
    for (const auto &c : cases) {
        requests({a, b, a});
        TfrmTrack w(nullptr);
        w.show();
        select(w, c.selected);
        click(w, "btnDelete");
        EXPECT_EQ(items(child<QListWidget>(w, "TrackList")), c.list);
        EXPECT_EQ(w.entries().size(), static_cast<size_t>(c.list.size()));
        EXPECT_EQ(requested(), c.table);
        // After the deletions, TRACKREQ.DBF must still exist in the directory, once, whether or
        // not records remain.
        EXPECT_EQ(test::listDir(dir.path()).count("TRACKREQ.DBF"), 1u);
    }
}

TEST_F(TrackWindow, TheDetailsOfANumberShowItsSummaryAndScans)
{
    storedAnswers();
    // The fourth number has no stored answer in either table.
    requests({kDelivered, kInTransit, kRefused, "1Z999AA10000000019"});
    TfrmTrack w(nullptr);
    w.show();
    QListWidget *list = child<QListWidget>(w, "TrackList");
    QTableWidget *grid = child<QTableWidget>(w, "TrackGrid");
    const QStringList summary = {"Tracking Number:", "", "Service:", "", "Status:", "Delivered on:",
                                 "Delivery Time:", "Signed by:"};

    list->setCurrentRow(0);
    // The click, not setCurrentRow alone, is what fills the details. The current row is set first
    // so that the click does not toggle a selection away.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(titles(w), summary);
    // The delivery date CCYYMMDD is shown as "14 Mar 2025". The time keeps its stored mask.
    EXPECT_EQ(info(w), (QStringList{QString::fromStdString(kDelivered), "", "Express", "", "Delivered", "14 Mar 2025",
                                    "14:05:09", "Pat Doe"}));
    EXPECT_EQ(page(w), kDefaultPage);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(gridRow(grid, 0), (QStringList{"Delivered", "Ottawa", "ON", "CA", "14 Mar 2025", "14:05:09"}));
    EXPECT_EQ(gridRow(grid, 1), (QStringList{"In transit", "Mississauga", "ON", "CA", "13 Mar 2025", "08:15:00"}));

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(info(w),
              (QStringList{QString::fromStdString(kInTransit), "", "Ground", "", "Not delivered", "", "", ""}));
    // The in-transit number has one scan in TRACKDET, so the grid shrinks to one row.
    EXPECT_EQ(grid->rowCount(), 1);

    // A refusal shows the first 37 characters of its text.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    // The refusal text is cut to 37 characters: the 27 of "Tracking number not found: " plus 10 of
    // the number.
    EXPECT_EQ(info(w)[4], "Tracking number not found: 1Z999AA100");
    EXPECT_EQ(page(w), kSplashPage);
    // The grid falls back to a single empty row.
    EXPECT_EQ(gridRow(grid, 0), (QStringList{"", "", "", "", "", ""}));

    // No answer at all.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(3)).center());
    EXPECT_EQ(titles(w), QStringList{"Message:"});
    EXPECT_EQ(info(w), QStringList{"No tracking information is available for this number."});
    EXPECT_EQ(page(w), kSplashPage);
}

TEST_F(TrackWindow, TrackRunsTheTrackingAndShowsTheFirstNumber)
{
    requests({kDelivered});
    TfrmTrack w(nullptr);
    // A pause of 0 lets the run finish without waiting for its result to be read.
    w.setPause(0);
    w.show();
    bool controlsOff = false;
    // The exchange is expected exactly once, for the single requested number. Inside it, the test
    // records whether the buttons and the list were disabled and what Info and the page showed
    // while the run was under way.
    EXPECT_CALL(http2, Exchange(18, _, _, _, _))
        .WillOnce(Invoke([&](int, const std::string &, std::string &text, std::string &, std::int16_t &inFile) {
            controlsOff = !child<QFrame>(w, "pnlButtons")->isEnabled()
                          && !child<QListWidget>(w, "TrackList")->isEnabled();
            EXPECT_EQ(info(w), QStringList{"Working..."});
            EXPECT_EQ(page(w), kSplashPage);
            text = test::answerOf({test::deliveredRecord(kDelivered)});
            // The answer goes back in `text`. inFile is set to 0 alongside it.
            inFile = 0;
        }));
    click(w, "btnDial");
    EXPECT_TRUE(controlsOff);
    EXPECT_TRUE(child<QFrame>(w, "pnlButtons")->isEnabled());
    EXPECT_TRUE(child<QListWidget>(w, "TrackList")->isEnabled());
    // After the run, the first number is selected and its fresh delivery details are shown.
    EXPECT_EQ(child<QListWidget>(w, "TrackList")->currentRow(), 0);
    EXPECT_EQ(info(w)[4], "Delivered");
    EXPECT_EQ(page(w), kDefaultPage);
}

TEST_F(TrackWindow, TrackShowsItsResultDuringThePause)
{
    // With no numbers, the run reports completion. When the exchange throws, Info shows the text
    // that GetErrorInfo gives.
    const struct {
        std::vector<std::string> numbers;
        bool linkFails;
        QStringList shown; // Info during the pause
    } cases[] = {
        {{}, false, {"Working...", "Tracking complete."}},
        {{kDelivered}, true, {"Working...", "No answer in time"}},
    };
    for (const auto &c : cases) {
        requests(c.numbers);
        if (c.linkFails) {
            EXPECT_CALL(http2, Exchange(18, _, _, _, _)).WillOnce(::testing::Throw(LinkError("timeout")));
            EXPECT_CALL(http2, GetErrorInfo(_, _))
                .WillRepeatedly(::testing::DoAll(::testing::SetArgReferee<0>(1002),
                                                 ::testing::SetArgReferee<1>(std::string("No answer in time"))));
        }
        TfrmTrack w(nullptr);
        w.setPause(1);
        w.show();
        QStringList during;
        // The zero-delay timer can only fire if the run handles events while pausing. So `during`
        // takes Info as shown in the pause, after the result has been written.
        QTimer::singleShot(0, [&] { during = info(w); });
        click(w, "btnDial");
        EXPECT_EQ(during, c.shown);
    }
}

TEST_F(TrackWindow, WhileShownTheWindowTakesTheLinksEvents)
{
    // Real link components are created here so that the window can attach its handlers to
    // LinkComponent() when shown.
    CreateLinkComponents(nullptr);
    TfrmTrack w(nullptr);
    w.show();
    TZEPlinkHTTP *link = LinkComponent();
    ASSERT_TRUE(link && link->OnRIZNotify && link->OnZEPlinkNotify);
    bool abort = false;
    const std::vector<std::pair<std::int16_t, std::string>> statuses = {
        {0, "Idle"}, {1, "Connecting"}, {1, "Still connecting"}, {2, "Connected"}};
    // The expected Info has neither the code-0 text nor the second code-1 text. Only the first
    // text of each new nonzero code appears.
    for (auto [code, text] : statuses)
        link->OnRIZNotify(code, text, abort);
    std::string sending = "Sending ", sent = "Sent";
    // Code 4 adds "N of M bytes" to its text. Code 5 shows its text alone.
    link->OnZEPlinkNotify(sending, 4, 87, 87);
    link->OnZEPlinkNotify(sent, 5, 87, 87);
    EXPECT_EQ(info(w), (QStringList{"Connecting", "Connected", "Sending 87 of 87 bytes", "Sent"}));
    // No status should ask the link to abort.
    EXPECT_FALSE(abort);
}

TEST_F(TrackWindow, TheTextsComeFromTheLanguageTableInBothLanguages)
{
    const struct {
        const char *language;
        QString caption;
        QStringList buttons; // Add, Delete, Print POD, Track, Done
        QString firstHead;
        QStringList dialog; // caption, number label, sequential, count label, OK, Cancel
    } cases[] = {
        {"US", "ZEP Tracking Utility", {"&Add", "&Delete", "&Print POD", "&Track", "&Done"}, "Activity",
         {"Add to tracking list", "Tracking Number:", "Sequential?", "How many in total?", "&Ok", "&Cancel"}},
        {"FR", QString::fromUtf8("Utilitaire de suivi ZEP"),
         {"&Ajouter", "&Supprimer", "&Imprimer PDL", "S&uivre", QString::fromUtf8("&Terminé")},
         QString::fromUtf8("Activité"),
         {QString::fromUtf8("Ajouter à la liste de suivi"), QString::fromUtf8("Numéro de suivi :"),
          QString::fromUtf8("Séquentiels ?"), "Combien en tout ?", "&Ok", "&Annuler"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        // The language is chosen before the window exists, so its texts are taken when it is
        // built.
        openSettings(c.language);
        TfrmTrack w(nullptr);
        w.show();
        EXPECT_EQ(w.windowTitle(), c.caption);
        QStringList buttons;
        for (const char *name : {"btnAdd", "btnDelete", "btnPrintPOD", "btnDial", "btnDone"})
            buttons << child<QPushButton>(w, name)->text();
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(child<QTableWidget>(w, "TrackGrid")->horizontalHeaderItem(0)->text(), c.firstHead);

        QStringList dialog;
        ModalWatch watch([&dialog](QWidget *input) {
            dialog << input->windowTitle() << child<QLabel>(*input, "lblTrackNo")->text()
                   << child<QCheckBox>(*input, "chkSeq")->text() << child<QLabel>(*input, "lblHowMany")->text()
                   << child<QPushButton>(*input, "btnOk")->text() << child<QPushButton>(*input, "btnCancel")->text();
            // Rejecting the dialog after reading it means the Add click adds nothing.
            qobject_cast<QDialog *>(input)->reject();
        });
        click(w, "btnAdd");
        EXPECT_EQ(dialog, c.dialog);
    }
}

} // namespace
} // namespace zep
