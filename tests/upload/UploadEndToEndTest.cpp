// The upload run through the real link against the reference data centre, which checks the
// framing of every file it receives: a manifest of several shipments is accepted, a refused
// file stays unsent and listed in control.zep, and the next run sends it.
#include "link/Exchange.h"
#include "link/ZEPlinkHTTP.h"
#include "tests/support/DataCentre.h"
#include "tests/upload/UploadFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace zep {
namespace {

using test::DataCentre;
using test::Fields;
using test::readFile;
using test::with;
using test::writeFile;

std::string padded(const std::string &text, size_t width)
{
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}

class UploadEndToEnd : public test::UploadInstallation {
protected:
    void TearDown() override
    {
        CloseLinkSession();
        UseLinkComponents(nullptr, nullptr, nullptr, nullptr);
        UploadInstallation::TearDown();
    }

    // Points the link at the data centre, connects and commissions: the installation gets
    // its mailbox.
    void connect(const DataCentre &dc)
    {
        writeFile(file("registry.ini"), "[ZEPlinkHTTP]\nURL=" + dc.url() + "\nTransferTimeout=5\nConnectTimeout=5\n"
                                            + "SpoolDir=" + file("spool") + "\n");
        CreateLinkComponents(nullptr);
        std::string message;
        ASSERT_TRUE(ConnectDataCentre(message)) << message;
        const std::string body = "{shipper=A11111}\r\n";
        char length[16];
        std::snprintf(length, sizeof length, "%08zu", body.size());
        writeFile(file("pc_comm.req"), "0000S" + padded("A11111", 10) + length + body);
        std::string response;
        ASSERT_NO_THROW({
            LinkComponent()->SetValue("MailboxID", "PC_COMMISSION_REQ");
            LinkComponent()->SetValue("Password", "40917");
            LinkComponent()->SetValue("CommissionStatus", "4");
            LinkComponent()->Commission(file("pc_comm.req"), response);
        });
        mailbox = LinkMailboxId();
        ASSERT_FALSE(mailbox.empty());
    }

    long receivedFiles(DataCentre &dc) const
    {
        return QJsonDocument::fromJson(dc.state()).object().value("files").toInteger();
    }

    test::TempDir store;
    std::string mailbox;
};

TEST_F(UploadEndToEnd, ManifestsAreAcceptedAndARefusedOneIsSentOnTheNextRun)
{
    DataCentre dc(store.path());
    ASSERT_TRUE(dc.running());
    connect(dc);
    if (HasFatalFailure())
        return;

    // A domestic shipment, an export with a bill-to, and a combined shipment over two rows;
    // a second manifest with one shipment.
    const std::string combined = "1ZA111110100000033";
    const Fields exportRow = with(shipment("1ZA111110100000022", 2),
                                  {{"ST_COUNTRY", "US"}, {"ST_CITY", "NEW YORK"}, {"ST_PROV", "NY"},
                                   {"BILL_OPT", "TPB"}, {"BT_NAME", "FREIGHT PAYERS LLC"}, {"BT_COUNTRY", "US"}});
    const Fields combinedRow = with(shipment(combined, 3), {{"CSE", "T"}, {"ST_COUNTRY", "US"}});
    day({shipment("1ZA111110100000011", 1), exportRow, combinedRow, with(combinedRow, {{"SHIPMENTID", "4"}}),
         with(shipment("1ZA111110100000044", 5), {{"MANI_NUM", "250314018"}})},
        {package("1ZA111110100000011", 1), package("1ZA111110100000022", 2), package(combined, 3),
         package(combined, 4), package("1ZA111110100000044", 5)});

    pldstat({statusRow("21")});
    run();
    EXPECT_EQ(status(1, "ERRCODE"), "0");
    EXPECT_EQ(status(1, "ERRMSG"), "Successful");
    EXPECT_EQ(status(1, "SENT"), "T");
    EXPECT_EQ(controlFile().size(), 180u); // the header line only
    const test::WalkedFile walk = test::walkPld(pldFile("21"));
    EXPECT_EQ(walk.shipmentCount, 3);
    EXPECT_EQ(receivedFiles(dc), 1);
    EXPECT_EQ(readFile(store.file("files/" + mailbox + "/000000000000021.pld")), pldFile("21"));

    // The second manifest's send is refused once.
    ASSERT_EQ(dc.admin("fail?op=send-file&code=4999&text=Mailbox%20closed"), 200);
    pldstat({with(statusRow("21"), {{"SENT", "T"}}), statusRow("22", false, "250314018")});
    run();
    EXPECT_EQ(status(2, "ERRCODE"), "4999");
    EXPECT_EQ(status(2, "ERRMSG"), "Mailbox closed");
    EXPECT_EQ(status(2, "SENT"), "F");
    const std::string control = controlFile();
    ASSERT_EQ(control.size(), 180u + 200u);
    EXPECT_EQ(control.substr(180), "40" "PLD22.MSG   " + padded(mailbox, 24) + "20250314" "000000000000022" "1"
                                       "00000000" "00000000" + std::string(120, ' ') + "\r\n");
    EXPECT_EQ(receivedFiles(dc), 1);

    run();
    EXPECT_EQ(status(2, "ERRCODE"), "0");
    EXPECT_EQ(status(2, "ERRMSG"), "Successful");
    EXPECT_EQ(status(2, "SENT"), "T");
    EXPECT_EQ(status(2, "RETRYS"), "2");
    EXPECT_EQ(controlFile().size(), 180u);
    EXPECT_EQ(receivedFiles(dc), 2);
    EXPECT_EQ(readFile(store.file("files/" + mailbox + "/000000000000022.pld")), pldFile("22"));
}

} // namespace
} // namespace zep
