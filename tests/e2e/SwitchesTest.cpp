// The switches that run unattended, through the real zepxmit as a host starts it, over a demo
// installation against the reference data centre: a shop's day from commissioning to the
// pickup in each language and host mode, and the switches without a job. Each run is judged
// by what a host and the carrier look at afterwards.
#include "data/DemoData.h"
#include "data/FileUtil.h"
#include "tests/e2e/Shop.h"
#include "tests/support/Tables.h"

#include <QJsonArray>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace zep {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::readFile;
using test::Shop;

constexpr const char *kPickupWait = "2 minute Delay, use DONE button to exit immediately";

bool said(const Outcome &r, const std::string &line)
{
    return r.err.find("zepxmit: " + line + "\n") != std::string::npos;
}

// Every manifest of pldstat is sent: stamped, its PLD file written and, byte for byte, in
// the data centre's store; control.zep lists no refused file.
void expectEveryManifestSent(Shop &shop)
{
    const std::vector<std::string> sequences = shop.column("pldstat.dbf", "SEQNO");
    ASSERT_FALSE(sequences.empty());
    EXPECT_EQ(shop.column("pldstat.dbf", "SENT"), std::vector<std::string>(sequences.size(), "T"));
    EXPECT_EQ(shop.column("pldstat.dbf", "ERRMSG"), std::vector<std::string>(sequences.size(), "Successful"));
    for (const std::string &sequence : sequences) {
        SCOPED_TRACE("manifest " + sequence);
        const std::string pld = readFile(shop.file("pld/pld" + sequence + ".txt"));
        EXPECT_FALSE(pld.empty());
        EXPECT_EQ(pld, shop.receivedPld(std::atol(sequence.c_str())));
    }
    EXPECT_EQ(shop.state()["files"].toInteger(), static_cast<qint64>(sequences.size()));
    const std::vector<std::string> control = test::linesOf(readFile(shop.file("control.zep")));
    ASSERT_EQ(control.size(), 1u); // the header alone
    EXPECT_EQ(control[0].rfind("0000" + DateText(demo::Today()), 0), 0u) << control[0];
}

// Runs a job that must end by itself.
Outcome runJob(const Shop &shop, const char *job)
{
    const Outcome r = shop.run({job});
    EXPECT_TRUE(r.finished) << job << "\n" << r.err;
    EXPECT_EQ(r.exitCode, 0) << job << "\n" << r.err;
    return r;
}

int mailboxesWithFiles(Shop &shop)
{
    int n = 0;
    for (const QJsonValue &i : shop.state()["installations"].toArray())
        n += i["files"].toInteger() > 0 ? 1 : 0;
    return n;
}

TEST(Switches, AShopsDayFromCommissioningToThePickup)
{
    for (const test::Flavour &flavour : test::kFlavours) {
        SCOPED_TRACE(flavour.name);
        Shop shop(flavour);
        ASSERT_TRUE(shop.ready());
        const int mailboxes = flavour.alternateHost ? 2 : 1; // the alternate host: one per NACB record

        Outcome r = runJob(shop, "/C");
        EXPECT_EQ(shop.takeStatus("success.txt"), "Success\r\n") << r.err;
        EXPECT_TRUE(said(r, shop.text("Commissioning Successful", "Mise en service réussie"))) << r.err;
        EXPECT_EQ(shop.state()["installations"].toArray().size(), mailboxes);

        r = runJob(shop, "/U");
        ASSERT_NO_FATAL_FAILURE(expectEveryManifestSent(shop)) << r.err;
        EXPECT_EQ(mailboxesWithFiles(shop), mailboxes);
        EXPECT_FALSE(fs::exists(shop.file("success.txt")));

        // An added shipper: its request reaches the data centre, its books come with the mail.
        const long added = shop.addShipper("E55555");
        r = runJob(shop, "/S");
        EXPECT_EQ(shop.takeStatus("success.txt"), "Success\r\n") << r.err;
        EXPECT_TRUE(said(r, shop.text("Add shippers successful...", "Ajout d'expéditeurs additionnels réussi...")))
            << r.err;
        const std::string books = shop.booksGiven("E55555");
        EXPECT_FALSE(books.empty());
        EXPECT_EQ(test::fieldOf(shop.file("SHIPPER.DBF"), added, "COMMD"), "T");

        r = runJob(shop, "/B");
        EXPECT_EQ(shop.takeStatus("success.txt"), "Got all books\r\n") << r.err;
        EXPECT_EQ(test::fieldOf(shop.file("SHIPPER.DBF"), added, "BOOK1") + "/"
                      + test::fieldOf(shop.file("SHIPPER.DBF"), added, "BOOK2"),
                  books);

        // /P uploads unless the registry value is "y" exactly; each time a new day is waiting.
        int day = 0;
        for (const char *value : {"", "Y"}) {
            SCOPED_TRACE(std::string("VEZADUEnabled=") + value);
            ASSERT_TRUE(shop.addDay(++day));
            ASSERT_TRUE(shop.setPickupValue(value));
            r = runJob(shop, "/P");
            ASSERT_NO_FATAL_FAILURE(expectEveryManifestSent(shop)) << r.err;
            EXPECT_FALSE(fs::exists(shop.file("ZEP_pickup.url")));
            EXPECT_FALSE(said(r, kPickupWait)) << r.err;
        }
        EXPECT_EQ(shop.opened(), "");

        // With "y": the web pickup's shortcut is opened, the upload runs, then the wait.
        ASSERT_TRUE(shop.addDay(++day));
        ASSERT_TRUE(shop.setPickupValue("y"));
        auto process = test::start(shop.place(), ZEPXMIT, {"/P"});
        std::string err;
        EXPECT_TRUE(test::waitForOutput(*process, kPickupWait, err)) << err;
        EXPECT_EQ(process->state(), QProcess::Running); // waiting for Done or the two minutes
        process->kill();
        process->waitForFinished(5000);
        EXPECT_TRUE(said({true, 0, err}, shop.text("Pickup Request", "Demande de ramassage"))) << err;
        ASSERT_NO_FATAL_FAILURE(expectEveryManifestSent(shop)) << err;
        const std::vector<std::string> shortcut = test::linesOf(readFile(shop.file("ZEP_pickup.url")));
        ASSERT_EQ(shortcut.size(), 2u);
        EXPECT_EQ(shortcut[0], "[InternetShortcut]");
        const std::string url = shortcut[1].substr(shortcut[1].find('=') + 1);
        EXPECT_NE(url.find("/apps/pickup/request?"), std::string::npos) << url;
        // The address went to the desktop's opener (the stand-in), or the platform said it
        // has none: either way it was this address, and no browser started.
        const QUrl address(QString::fromStdString(url));
        const bool toOpener = QUrl(QString::fromStdString(shop.opened()).trimmed()) == address;
        const bool refused = err.find("openUrl() for '" + address.toString().toStdString() + "'") != std::string::npos;
        EXPECT_TRUE(toOpener || refused) << "shortcut: " << url << "\nopened: " << shop.opened() << "\n" << err;
    }
}

// The names of the files that differ between two snapshots (added, removed or changed).
std::vector<std::string> changedFiles(const std::map<std::string, std::string> &before,
                                      const std::map<std::string, std::string> &after)
{
    std::vector<std::string> changed;
    for (const auto &[name, bytes] : after) {
        const auto was = before.find(name);
        if (was == before.end() || was->second != bytes)
            changed.push_back(name);
    }
    for (const auto &[name, bytes] : before) {
        if (!after.count(name))
            changed.push_back(name);
    }
    return changed;
}

TEST(Switches, WithoutAJobNothingChangesOnDiskOrAtTheDataCentre)
{
    Shop shop(test::kFlavours[0]);
    ASSERT_TRUE(shop.ready());
    ASSERT_EQ(runJob(shop, "/C").exitCode, 0);
    fs::remove(shop.file("success.txt"));
    const auto before = shop.snapshot();
    const QByteArray received = shop.dc().state();

    // An unknown letter (also with a host window's number) and "/" alone end at once.
    for (const char *arg : {"/Q", "/z4711", "/"}) {
        SCOPED_TRACE(arg);
        const Outcome r = runJob(shop, arg);
        EXPECT_EQ(r.err.find("zepxmit:"), std::string::npos) << r.err; // no job was begun
        EXPECT_EQ(changedFiles(before, shop.snapshot()), std::vector<std::string>{});
    }

    // Without an argument the window stays open, well past the tick that runs a switch.
    auto process = test::start(shop.place(), ZEPXMIT, {});
    ASSERT_TRUE(process->waitForStarted(10000));
    QThread::msleep(1500);
    EXPECT_EQ(process->state(), QProcess::Running);
    const Outcome r = test::finish(*process, 0);
    EXPECT_FALSE(r.finished) << r.err;
    EXPECT_EQ(changedFiles(before, shop.snapshot()), std::vector<std::string>{});

    EXPECT_EQ(shop.dc().state(), received);
}

} // namespace
} // namespace zep
