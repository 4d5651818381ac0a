// The upload run through the real link against the reference data centre, which checks the
// framing of every file it receives: a manifest of several shipments is accepted, a refused
// file stays unsent and listed in control.zep, and the next run sends it; a manifest with
// every kind of segment is accepted and its packages can be tracked.
#include "link/Exchange.h"
#include "link/ZEPlinkHTTP.h"
#include "tests/support/DataCentre.h"
#include "tests/upload/UploadFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <set>

namespace zep {
namespace {

using test::DataCentre;
using test::Fields;
using test::readFile;
using test::with;
using test::writeFile;

// Cuts text to width and pads it with spaces up to width, so padded("A11111", 10) is "A11111"
// followed by four spaces, and a longer text loses its tail.
std::string padded(const std::string &text, size_t width)
{
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}

// Each test starts its own data centre over the store directory, then calls connect before it
// writes any tables, so both the link and the mailbox exist when run() is called.
class UploadEndToEnd : public test::UploadInstallation {
protected:
    // The link session is closed and the components cleared before the base teardown runs, so
    // neither carries over into the next test.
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
        // Both timeouts are five, so a data centre that does not answer fails the test quickly;
        // the spool directory lies inside the installation.
        writeFile(file("registry.ini"), "[ZEPlinkHTTP]\nURL=" + dc.url() + "\nTransferTimeout=5\nConnectTimeout=5\n"
                                            + "SpoolDir=" + file("spool") + "\n");
        CreateLinkComponents(nullptr);
        std::string message;
        // ASSERT here only leaves connect, which is why each test checks HasFatalFailure
        // afterwards.
        ASSERT_TRUE(ConnectDataCentre(message)) << message;
        // The request is "0000S", the shipper padded to 10, the body length as eight zero-padded
        // digits, then the body; this body is 18 bytes, so the length field is "00000018".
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
        // The mailbox names the folder files/<mailbox>/ where the data centre stores what it
        // receives, and fills a field of the control record.
        mailbox = LinkMailboxId();
        ASSERT_FALSE(mailbox.empty());
    }

    long receivedFiles(DataCentre &dc) const
    {
        // A state without a "files" member yields 0 here rather than failing.
        return QJsonDocument::fromJson(dc.state()).object().value("files").toInteger();
    }

    // Holds the data centre's storage, so a received file can be read back and compared byte for
    // byte with the one written locally.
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
    // Row 5 carries manifest number 250314018, so it belongs to the second manifest and is not
    // sent on the first run.
    const Fields exportRow = with(shipment("1ZA111110100000022", 2),
                                  {{"ST_COUNTRY", "US"}, {"ST_CITY", "NEW YORK"}, {"ST_PROV", "NY"},
                                   {"BILL_OPT", "TPB"}, {"BT_NAME", "FREIGHT PAYERS LLC"}, {"BT_COUNTRY", "US"}});
    const Fields combinedRow = with(shipment(combined, 3), {{"CSE", "T"}, {"ST_COUNTRY", "US"}});
    // Rows 3 and 4 share one tracking number, so the first manifest holds three shipments: the
    // domestic one, the export one and the combined one.
    day({shipment("1ZA111110100000011", 1), exportRow, combinedRow, with(combinedRow, {{"SHIPMENTID", "4"}}),
         with(shipment("1ZA111110100000044", 5), {{"MANI_NUM", "250314018"}})},
        {package("1ZA111110100000011", 1), package("1ZA111110100000022", 2), package(combined, 3),
         package(combined, 4), package("1ZA111110100000044", 5)});

    pldstat({statusRow("21")});
    run();
    EXPECT_EQ(status(1, "ERRCODE"), "0");
    EXPECT_EQ(status(1, "ERRMSG"), "Successful");
    EXPECT_EQ(status(1, "SENT"), "T");
    // Only the 180-byte header remains, because nothing is waiting to be sent.
    EXPECT_EQ(controlFile().size(), 180u); // the header line only
    const test::WalkedFile walk = test::walkPld(pldFile("21"));
    EXPECT_EQ(walk.shipmentCount, 3);
    EXPECT_EQ(receivedFiles(dc), 1);
    // The stored name is the manifest number widened to 15 digits.
    EXPECT_EQ(readFile(store.file("files/" + mailbox + "/000000000000021.pld")), pldFile("21"));

    // The second manifest's send is refused once.
    ASSERT_EQ(dc.admin("fail?op=send-file&code=4999&text=Mailbox%20closed"), 200);
    // Manifest 21 is already marked sent, so this run only attempts manifest 22.
    pldstat({with(statusRow("21"), {{"SENT", "T"}}), statusRow("22", false, "250314018")});
    run();
    EXPECT_EQ(status(2, "ERRCODE"), "4999");
    EXPECT_EQ(status(2, "ERRMSG"), "Mailbox closed");
    EXPECT_EQ(status(2, "SENT"), "F");
    const std::string control = controlFile();
    ASSERT_EQ(control.size(), 180u + 200u);
    // The 200-byte record is made of "40" (2), the file name padded to 12, the mailbox padded to
    // 24, the date (8), the 15-digit number, "1", two 8-digit zero fields, 120 spaces and CRLF:
    // 2+12+24+8+15+1+16+120+2 = 200.
    EXPECT_EQ(control.substr(180), "40" "PLD22.MSG   " + padded(mailbox, 24) + "20250314" "000000000000022" "1"
                                       "00000000" "00000000" + std::string(120, ' ') + "\r\n");
    // The refused file never reached the store, so the count is still one.
    EXPECT_EQ(receivedFiles(dc), 1);

    // No fault is armed now, so the file listed in control.zep goes out and its record is removed,
    // which leaves the 180-byte header.
    run();
    EXPECT_EQ(status(2, "ERRCODE"), "0");
    EXPECT_EQ(status(2, "ERRMSG"), "Successful");
    EXPECT_EQ(status(2, "SENT"), "T");
    // RETRYS counts both attempts, the refused one and the accepted one.
    EXPECT_EQ(status(2, "RETRYS"), "2");
    EXPECT_EQ(controlFile().size(), 180u);
    EXPECT_EQ(receivedFiles(dc), 2);
    EXPECT_EQ(readFile(store.file("files/" + mailbox + "/000000000000022.pld")), pldFile("22"));
}

TEST_F(UploadEndToEnd, EveryKindOfSegmentIsAcceptedAndItsPackagesAreTracked)
{
    DataCentre dc(store.path());
    ASSERT_TRUE(dc.running());
    connect(dc);
    if (HasFatalFailure())
        return;

    // An electronic return label from the U.K. with options, references, notifications,
    // invoice texts, customs and a commodity line, ISC types, two packages with LSN, an option
    // without a code, COD, dangerous goods and dry ice; a consolidated clearance over two rows;
    // a plain domestic shipment.
    const std::string label = "1ZA111119000001001";
    const std::string labelSecond = "1ZA111119000001012";
    const std::string clearance = "1ZA111110100001023";
    const std::string domestic = "1ZA111110100001034";
    const Fields returnLabel = with(shipment(label, 1), {{"RS", "6"},
                                                         {"PKG_COUNT", "2"},
                                                         {"SH_CONTACT", "SAM TAYLOR"},
                                                         {"SH_NAME", "TAYLOR AND SONS"},
                                                         {"SH_CITY", "LEEDS"},
                                                         {"SH_POSTAL", "LS1 4AP"},
                                                         {"SH_COUNTRY", "UK"},
                                                         {"SAT_DELV", "T"},
                                                         {"RES_IND", "T"},
                                                         {"REFERENCE0", "ORDER 1"},
                                                         {"REFERENCE1", "PO 1"},
                                                         {"EMAILASN", "label@example.com"},
                                                         {"EMAILASN3", "r1@example.com;r2@example.com"},
                                                         {"EMAILTEXT", "Your parcel is on its way"},
                                                         {"WNSENABLE", "T"},
                                                         {"WNSSHIP1", "T"},
                                                         {"WNSEMAIL1", "ship@example.com"},
                                                         {"INV_COMM", "GOODS RETURNED"},
                                                         {"DECL_STMT", "NO COMMERCIAL VALUE"},
                                                         {"COMM_ENTS", "WARRANTY REPAIR"},
                                                         {"CUSTOMS_D", "BOOTS"},
                                                         {"AES", "X20250314000002"},
                                                         {"ISC_TYPES", "SD"}});
    // Shipment ID 0 is only a placeholder; both rows built from this one replace it with 2 and 3,
    // and they form one shipment.
    const Fields consolidated = with(shipment(clearance, 0), {{"CC", "T"},
                                                              {"PKG_TYPE", "9"},
                                                              {"PORT_CODE", "427"},
                                                              {"ST_COUNTRY", "US"},
                                                              {"SO_NAME", "BORDER IMPORTS INC"}});
    // After the date, shipments and packages come three tables whose fields show commodity lines,
    // dangerous goods per package and clearance lines keyed by lead tracking number.
    test::Day day{kDay,
                  {returnLabel, with(consolidated, {{"SHIPMENTID", "2"}}), with(consolidated, {{"SHIPMENTID", "3"}}),
                   shipment(domestic, 4)},
                  {with(package(label, 1), {{"DEL_CONF", "9"}, {"COD_AMT", "25"}, {"SHIP_REF1", "SR1"},
                                            {"REFERENCE1", "RMA 7"}}),
                   with(package(labelSecond, 1), {{"DRY_ICE", "T"}, {"DRYICE_WGT", "2"}, {"DRYICE_UNT", "1"}}),
                   package(clearance, 2), package("1ZA111110100001045", 3), package(domestic, 4)},
                  {{{"SHIPMENTID", "1"}, {"LINE", "1"}, {"HARM_CODE", "6403.99"}, {"PART_NUM", "BOOT"},
                    {"CTRY_ORG", "UK"}, {"TOTAL_VAL", "80"}, {"UNIT_VALUE", "80"}, {"NUM_UNITS", "1"}}},
                  {{{"SHIPMENTID", "1"}, {"PKG_NO", "1"}, {"REG_SET", "IATA"}, {"HAZMAT_ID", "UN3481"}}},
                  {{{"LEADTRACKNO", clearance}, {"LINE", "1"}, {"PART_NUM", "LAPTOP"}, {"TOTAL_VAL", "900"}}}};
    test::createDay(home(), day);
    // The ISC type table must contain the code SD used by the return label.
    test::createTableFromFields(file("ISCTYPES.DBF"), "CODE C(2)", {{{"CODE", "SD"}}});

    pldstat({statusRow("31")});
    run();
    EXPECT_EQ(status(1, "ERRCODE"), "0");
    EXPECT_EQ(status(1, "ERRMSG"), "Successful");
    const std::string bytes = pldFile("31");
    EXPECT_EQ(readFile(store.file("files/" + mailbox + "/000000000000031.pld")), bytes);

    // Every kind of segment is in the file, the options of variable length among them.
    const test::WalkedFile walk = test::walkPld(bytes);
    ASSERT_TRUE(walk.ok) << walk.fault;
    // The shipments are the return label, the clearance over rows 2 and 3, and the domestic
    // shipment.
    EXPECT_EQ(walk.shipmentCount, 3);
    std::set<std::string> kinds;
    for (const test::WalkedShipment &s : walk.shipments) {
        for (const std::string &name : s.segments) {
            // *NA and *QA names are kept whole because their code follows the prefix; every other
            // name is cut to three characters, so "*EALSN" also counts as "*EA".
            const bool coded = name.starts_with("*NA") || name.starts_with("*QA");
            kinds.insert(coded ? name : name.substr(0, 3));
            // Only exact names get the "(variable)" mark, which the expected set needs for both
            // *EA and *EALSN.
            if (name == "*EA" || name == "*EALSN")
                kinds.insert(name + " (variable)");
        }
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"*BA", "*CA", "*EA", "*EA (variable)", "*EALSN (variable)", "*FA", "*GA",
                                            "*NA001", "*NA003", "*NA004", "*NA005", "*IA", "*JA", "*KA", "*LA",
                                            "*MA", "*QA001", "*QA002", "*QAISC", "*QAWPW", "*PA", "*SA"}));

    // The data centre knows every package.
    const auto trackRequest = [](const std::string &track) {
        // The request is 4+10+1+40+32 = 87 bytes, with the tracking number padded to 40.
        return "0001" "0000000001" "T" + padded(track, 40) + std::string(32, ' ');
    };
    for (const std::string &track : {label, labelSecond, clearance, std::string("1ZA111110100001045"), domestic}) {
        SCOPED_TRACE(track);
        std::string text, answerFile;
        // inFile starts at 1, so reading 0 afterwards shows that Exchange set it and the answer
        // came back as text.
        std::int16_t inFile = 1;
        ASSERT_NO_THROW(LinkComponent()->Exchange(18, trackRequest(track), text, answerFile, inFile));
        EXPECT_EQ(inFile, 0);
        // At least 50 bytes are needed because the tracking number is read at offset 32 for 18
        // characters, ending at byte 50.
        ASSERT_GE(text.size(), 50u);
        // Bytes 4 to 7 must be "0000" for the data centre to have known this package.
        EXPECT_EQ(text.substr(4, 4), "0000");
        EXPECT_EQ(text.substr(32, 18), track);
    }
}

} // namespace
} // namespace zep
