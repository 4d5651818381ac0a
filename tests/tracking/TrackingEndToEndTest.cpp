// Tracking through the real link against the reference data centre: numbers of a PLD file
// it received are tracked from the window; after the admin delivers one, its details show
// the delivery; a number it does not know shows its refusal.
#include "link/ZEPlinkHTTP.h"
#include "tests/datacentre/PldFiles.h"
#include "tests/support/DataCentre.h"
#include "tests/tracking/TrackingFixture.h"
#include "tests/tracking/WindowHelpers.h"
#include "tracking/TrackWindow.h"

#include <QPushButton>
#include <QStackedWidget>

namespace zep {
namespace {

using test::child;
using test::gridRow;
using test::lines;

class TrackingEndToEnd : public test::TrackingFixture {
protected:
    // The link pointed at the data centre, connected and commissioned, and a PLD file of
    // `tracks` sent through it.
    void shipThrough(test::DataCentre &dc, const std::vector<std::string> &tracks)
    {
        test::writeFile(dir.file("registry.ini"), "[ZEPlinkHTTP]\nURL=" + dc.url()
                                                      + "\nTransferTimeout=10\nConnectTimeout=5\nSpoolDir="
                                                      + dir.file("spool") + "\n");
        CreateLinkComponents(nullptr);
        std::string message;
        ASSERT_TRUE(ConnectDataCentre(message)) << message;
        const std::string body = "{shipper=A111}\r\n";
        test::writeFile(dir.file("pc_comm.req"), "0000S" + test::pad("A111", 10) + test::digits(
                                                     static_cast<long long>(body.size()), 8) + body);
        std::string response;
        LinkComponent()->SetValue("MailboxID", "PC_COMMISSION_REQ");
        LinkComponent()->SetValue("Password", "40917");
        LinkComponent()->SetValue("CommissionStatus", "4");
        ASSERT_NO_THROW(LinkComponent()->Commission(dir.file("pc_comm.req"), response));
        test::writeFile(dir.file("pld1.txt"), test::pldFile(1, tracks, LinkMailboxId()));
        ASSERT_EQ(SendPLDFile(nullptr, "A111", dir.file("pld1.txt"), "1", "20250101", 0, 0, message), 0) << message;
    }

    void track(TfrmTrack &w) { child<QPushButton>(w, "btnDial")->click(); }

    // Shows the details of list entry `row` as a click does.
    void showEntry(TfrmTrack &w, int row)
    {
        QListWidget *list = child<QListWidget>(w, "TrackList");
        list->setCurrentRow(row);
        emit list->itemClicked(list->item(row));
    }
};

TEST_F(TrackingEndToEnd, TheWindowTracksReceivedPackagesAndShowsTheirDelivery)
{
    const std::string shipped = "1Z999AA10123456784", unknown = "1Z999AA10000000000";
    test::TempDir store;
    test::DataCentre dc(store.path());
    ASSERT_TRUE(dc.running());
    shipThrough(dc, {shipped});
    requests({shipped, unknown});

    TfrmTrack w(nullptr);
    w.setPause(0);
    w.show();
    track(w);
    QTableWidget *grid = child<QTableWidget>(w, "TrackGrid");
    QStringList info = lines(child<QPlainTextEdit>(w, "Info"));
    ASSERT_EQ(info.size(), 8) << info.join('|').toStdString();
    EXPECT_EQ(info[4], "Not delivered");
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(gridRow(grid, 0)[0], "In transit");
    EXPECT_EQ(gridRow(grid, 1)[0], "Picked up");

    showEntry(w, 1);
    EXPECT_EQ(lines(child<QPlainTextEdit>(w, "Info"))[4], "Tracking number not found: 1Z999AA100");
    EXPECT_EQ(header(unknown, "ERRCODE"), "2002");

    ASSERT_EQ(dc.admin("deliver?track=" + shipped), 200);
    track(w);
    info = lines(child<QPlainTextEdit>(w, "Info"));
    ASSERT_EQ(info.size(), 8);
    EXPECT_EQ(info[4], "Delivered");
    EXPECT_FALSE(info[5].isEmpty()); // the delivery date
    EXPECT_EQ(info[6].size(), 8);   // hh:mm:ss
    EXPECT_EQ(info[7], "Pat Doe");
    EXPECT_EQ(child<QStackedWidget>(w, "NoteBook")->currentIndex(), 0);
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(gridRow(grid, 0).mid(0, 4), (QStringList{"Delivered", "Ottawa", "ON", "CA"}));
    EXPECT_EQ(scans(shipped, {"DELIV_SCAN", "STATUS"}), (std::vector<std::string>{"T|DL", "F|IT", "F|PU"}));
    EXPECT_EQ(header(shipped, "LOCATION"), "RECEPTION");
}

} // namespace
} // namespace zep
