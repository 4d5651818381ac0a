// A cancellation through the real link against the reference data centre: accepted once,
// answered 18 the second time.
#include "link/Exchange.h"
#include "requests/PickupChange.h"
#include "tests/pickup/PickupFixture.h"
#include "tests/support/DataCentre.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>

namespace zep {
namespace {

using test::writeFile;

class PickupEndToEnd : public test::PickupFixture {
protected:
    // Closes the link session and clears the link components before the fixture's own teardown
    // releases the settings and the process session.
    void TearDown() override
    {
        CloseLinkSession();
        UseLinkComponents(nullptr, nullptr, nullptr, nullptr);
        PickupFixture::TearDown();
    }

    // Cancels the first record of the pickup table as of today at 120000 and returns the request's
    // result code, leaving the reason in message.
    int cancel(std::string &message)
    {
        DataTable *t = mOpen(*session, dir.file("pickup"), "");
        d4top(t);
        const int result = RequestPickupChange("", true, t, date4today(), "120000", message);
        d4close(t);
        return result;
    }

    test::TempDir store;
};

TEST_F(PickupEndToEnd, TheDataCentreCancelsAnOrderOnce)
{
    test::DataCentre dc(store.path());
    ASSERT_TRUE(dc.running());
    // Points the link at the local data centre with short timeouts and a spool directory inside
    // the temporary installation.
    writeFile(dir.file("registry.ini"), "[ZEPlinkHTTP]\nURL=" + dc.url() + "\nTransferTimeout=5\nConnectTimeout=5\n"
                                            + "SpoolDir=" + dir.file("spool") + "\n");
    std::filesystem::create_directories(dataDir() + "/202501");
    // Empty daily files in a month directory, named after the record's file date.
    writeFile(dataDir() + "/202501/S250110.dbf", "");
    writeFile(dataDir() + "/202501/P250110.dbf", "");
    test::createTable(dataDir() + "/SHIPPER.DBF", "SHIPPER_ID C(10); SH_ACCTNO C(12); MAIN L; PLDUSER1 C(20); "
                                                  "PLDPASS1 C(20)", {{"S1", "A123456789", "T"}});
    pickups({{"M0001", "20250110", "20250112", "ORD1234", "F"}});
    CreateLinkComponents(nullptr);
    std::string message;
    ASSERT_TRUE(ConnectDataCentre(message)) << message;

    EXPECT_EQ(cancel(message), 0) << message;
    EXPECT_EQ(pickupField(1, "CANCELLED"), "T");
    // The second request for the same order is refused, and the record stays cancelled.
    EXPECT_EQ(cancel(message), kPickupAlreadyCancelled) << message;
    EXPECT_EQ(pickupField(1, "CANCELLED"), "T");
    EXPECT_FALSE(std::filesystem::exists(dir.file("pickrsp.txt")));
    // The data centre itself counted a single cancellation across both requests.
    EXPECT_EQ(QJsonDocument::fromJson(dc.state()).object().value("cancelledPickups").toInt(), 1);
}

} // namespace
} // namespace zep
