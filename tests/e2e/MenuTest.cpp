// Every menu item of the main window and the interactive switches (/I, /T, /X), in this
// process on the offscreen platform, against the reference data centre over demo
// installations: the window is wired as the program wires it, the item's QAction or the
// switch's dispatch is triggered, the windows it opens are driven as a user would, and the
// outcome is read from the disk and the data centre.
#include "app/AboutDialog.h"
#include "app/CancelDialog.h"
#include "app/MainWindow.h"
#include "data/TableAccess.h"
#include "link/LinkSettings.h"
#include "platform/IniFile.h"
#include "tests/e2e/Shop.h"
#include "tests/support/Tables.h"
#include "tests/tracking/WindowHelpers.h"
#include "tracking/TrackWindow.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

namespace zep {
namespace {

namespace fs = std::filesystem;
using test::child;
using test::ModalWatch;
using test::readFile;
using test::Shop;

// Points this process at the shop (as the environment of the program would) and puts the
// stand-in opener first in PATH; the previous values come back afterwards.
class ShopEnvironment {
public:
    explicit ShopEnvironment(const Shop &shop)
    {
        set("ZEPXMIT_HOME", shop.home());
        set("ZEP_REGISTRY", shop.registryFile());
        set("PATH", shop.browserDir() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""));
    }
    ~ShopEnvironment()
    {
        for (const auto &[name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    ShopEnvironment(const ShopEnvironment &) = delete;
    ShopEnvironment &operator=(const ShopEnvironment &) = delete;

private:
    void set(const char *name, const std::string &value)
    {
        const char *old = std::getenv(name);
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// The main window with its dialogs, wired as the program wires them and shown (which
// translates it); `argument` is the command line's first argument.
struct Program {
    explicit Program(const std::string &argument = {}) : main(argument), about(&main), track(&main), cancel(&main)
    {
        main.setAbout(&about);
        track.setPause(0);
        main.setTracking(&track);
        main.setCancelDialog(&cancel);
        main.show();
    }
    QAction *item(const char *name) const { return child<QAction>(main, name); }

    TfrmMain main;
    TfrmAbout about;
    TfrmTrack track;
    TfrmCancel cancel;
};

bool controlsEnabled(const TfrmMain &w)
{
    bool enabled = child<QPushButton>(w, "btnDone")->isEnabled();
    for (const char *menu : {"mnuFile", "mnuSetup", "mnuAction", "mnuHelp"})
        enabled = enabled && child<QMenu>(w, menu)->menuAction()->isEnabled();
    return enabled;
}

qint64 stateCount(Shop &shop, const char *name)
{
    return shop.state()[name].toInteger();
}

bool everyManifestSent(const Shop &shop)
{
    const std::vector<std::string> sent = shop.column("pldstat.dbf", "SENT");
    return !sent.empty() && sent == std::vector<std::string>(sent.size(), "T");
}

std::uintmax_t sizeOf(const std::string &path)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

// ---- the menu ------------------------------------------------------------------------------

TEST(Menu, EveryItemRunsItsJobAndGivesTheControlsBack)
{
    for (const test::Flavour &flavour : test::kFlavours) {
        SCOPED_TRACE(flavour.name);
        Shop shop(flavour);
        ASSERT_TRUE(shop.ready());
        // A new version: the upload sends the config message once.
        ASSERT_TRUE(IniFile(shop.file("NORVANEX.INI")).writeBool("Version Info", "Version Change", true));
        ShopEnvironment environment(shop);
        Program p;
        const std::string logFile = LinkSettings::load().effectiveLogFile();
        const int mailboxes = flavour.alternateHost ? 2 : 1;
        long added = 0;
        QTimer pressDone; // ends the pickup's wait once it has begun
        pressDone.setInterval(20);
        QObject::connect(&pressDone, &QTimer::timeout, [&] {
            if (p.main.statusText().contains("2 minute Delay, use DONE button to exit immediately")) {
                pressDone.stop();
                child<QPushButton>(p.main, "btnDone")->click();
            }
        });
        QString aboutTitle, aboutName;
        std::uintmax_t logSize = 0;

        const struct {
            const char *item;
            std::function<void()> before;
            std::function<void(QWidget *)> onModal; // the window the item opens, if any
            std::function<void()> check;
        } items[] = {
            {"mnuCommission", nullptr, nullptr,
             [&] {
                 EXPECT_EQ(shop.takeStatus("success.txt"), "Success\r\n");
                 EXPECT_EQ(p.main.titleText().toStdString(),
                           shop.text("Commissioning Successful", "Mise en service réussie"));
                 EXPECT_EQ(shop.state()["installations"].toArray().size(), mailboxes);
             }},
            {"mnuUpload", nullptr, nullptr,
             [&] {
                 EXPECT_TRUE(everyManifestSent(shop));
                 EXPECT_EQ(stateCount(shop, "files"), Shop::kDays);
                 EXPECT_EQ(stateCount(shop, "configMessages"), 1);
                 EXPECT_FALSE(IniFile(shop.file("NORVANEX.INI")).readBool("Version Info", "Version Change", true));
                 EXPECT_FALSE(fs::exists(shop.file("success.txt")));
             }},
            {"mnuAddShipper", [&] { added = shop.addShipper("E55555"); }, nullptr,
             [&] {
                 EXPECT_EQ(shop.takeStatus("success.txt"), "Success\r\n");
                 EXPECT_EQ(p.main.titleText().toStdString(),
                           shop.text("Add shippers successful...", "Ajout d'expéditeurs additionnels réussi..."));
                 EXPECT_FALSE(shop.booksGiven("E55555").empty());
             }},
            {"mnuMailCheck", nullptr, nullptr,
             [&] {
                 EXPECT_EQ(p.main.titleText(), "Mail Check Complete");
                 EXPECT_EQ(test::fieldOf(shop.file("SHIPPER.DBF"), added, "BOOK1") + "/"
                               + test::fieldOf(shop.file("SHIPPER.DBF"), added, "BOOK2"),
                           shop.booksGiven("E55555"));
                 EXPECT_FALSE(fs::exists(shop.file("success.txt"))); // only the switch writes one
             }},
            {"mnuSendConfig", nullptr, nullptr,
             [&] {
                 EXPECT_EQ(p.main.titleText(), "Send config message successful...");
                 EXPECT_EQ(stateCount(shop, "configMessages"), 2);
             }},
            {"mnuPickup",
             [&] {
                 ASSERT_TRUE(shop.addDay(1));
                 pressDone.start();
             },
             nullptr,
             [&] {
                 EXPECT_TRUE(p.main.done());
                 EXPECT_NE(readFile(shop.file("ZEP_pickup.url")).find("/apps/pickup/request?"), std::string::npos);
                 EXPECT_TRUE(everyManifestSent(shop));
                 EXPECT_EQ(stateCount(shop, "files"), Shop::kDays + 1);
             }},
            {"mnuToggleLog", [&] { logSize = sizeOf(logFile); }, nullptr,
             [&] {
                 EXPECT_TRUE(p.item("mnuToggleLog")->isChecked());
                 p.item("mnuMailCheck")->trigger();
                 EXPECT_GT(sizeOf(logFile), logSize) << logFile; // logging is on
             }},
            {"mnuToggleLog", [&] { logSize = sizeOf(logFile); }, nullptr,
             [&] {
                 EXPECT_FALSE(p.item("mnuToggleLog")->isChecked());
                 p.item("mnuMailCheck")->trigger();
                 EXPECT_EQ(sizeOf(logFile), logSize); // and off again
             }},
            {"mnuAbout", nullptr,
             [&](QWidget *about) {
                 aboutTitle = about->windowTitle();
                 aboutName = p.about.applicationName();
                 static_cast<QDialog *>(about)->accept();
             },
             [&] {
                 EXPECT_EQ(aboutTitle.toStdString(), shop.text("About ZEPXmit", "À propos de ZEPXmit"));
                 EXPECT_EQ(aboutName, "test_e2e");
             }},
        };
        for (const auto &i : items) {
            SCOPED_TRACE(i.item);
            if (i.before)
                i.before();
            std::unique_ptr<ModalWatch> watch;
            if (i.onModal)
                watch = std::make_unique<ModalWatch>(i.onModal);
            p.item(i.item)->trigger();
            if (watch) {
                EXPECT_TRUE(watch->acted());
            }
            EXPECT_TRUE(controlsEnabled(p.main));
            i.check();
        }

        // Exit ends the application's event loop (the program's, run here as main() runs it).
        QTimer::singleShot(0, [&] { p.item("mnuExit")->trigger(); });
        QTimer fallback;
        fallback.setSingleShot(true);
        QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        fallback.start(10000);
        EXPECT_EQ(QApplication::exec(), 0);
    }
}

// ---- the interactive jobs, by switch and by menu item -------------------------------------

// Opens the job's window by the switch or the menu item on a new main window; the title
// line afterwards.
using Open = std::function<QString()>;

// The fields of the records of a tracking table for a number, each record's values joined by "|".
std::vector<std::string> trackingRecords(const Shop &shop, const char *table, const std::string &number,
                                         const std::vector<const char *> &fields)
{
    std::vector<std::string> records;
    auto session = OpenData();
    TableGuard t(mOpen(*session, shop.file(table), ""));
    EXPECT_NE(t.get(), nullptr) << table;
    for (int rc = t.get() ? d4top(t.get()) : -1; rc == r4success; rc = d4skip(t.get(), 1)) {
        if (d4deleted(t.get()) || fetch(t.get(), "TRACK_NO") != number)
            continue;
        std::string record;
        for (const char *f : fields)
            record += (record.empty() ? "" : "|") + fetch(t.get(), f);
        records.push_back(record);
    }
    return records;
}

// Chooses the first pending pickup in the cancel window and presses OK: that pickup alone
// is marked cancelled, and the data centre cancelled its order.
void cancelAPickup(Shop &shop, const Open &open, int)
{
    const qint64 cancelled = shop.state()["cancelledPickups"].toInteger();
    std::string manifest;
    ModalWatch watch([&](QWidget *window) {
        QTableWidget *grid = child<QTableWidget>(*window, "PickGrid");
        for (int row = 0; row < grid->rowCount() && manifest.empty(); ++row) {
            if (grid->item(row, 2) && !grid->item(row, 2)->text().isEmpty()) {
                grid->selectRow(row);
                manifest = grid->item(row, 2)->text().toStdString();
            }
        }
        child<QPushButton>(*window, "btnOk")->click();
    });
    const QString title = open();
    ASSERT_TRUE(watch.acted());
    ASSERT_FALSE(manifest.empty());
    EXPECT_EQ(title.toStdString(), shop.text("Pickup cancellation successful...", "Demande d'annulation réussie..."));
    const std::vector<std::string> manifests = shop.column("pickup.dbf", "MANINUM");
    const std::vector<std::string> flags = shop.column("pickup.dbf", "CANCELLED");
    const std::vector<std::string> orders = shop.column("pickup.dbf", "ORDERNO");
    std::string order;
    for (size_t i = 0; i < manifests.size(); ++i) {
        if (manifests[i] == manifest) {
            EXPECT_EQ(flags[i], "T");
            order = orders[i];
        }
    }
    EXPECT_EQ(shop.state()["cancelledPickups"].toInteger(), cancelled + 1);
    const std::vector<std::string> records = shop.storeRecords("pickups.txt");
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().substr(0, records.back().find('\t')), order);
}

// Adds a delivered package's number in the input dialog, tracks it and closes the window:
// its answer is in TRACKHDR and TRACKDET.
void trackADeliveredPackage(Shop &shop, const Open &open, int way)
{
    const std::string number = shop.package(static_cast<size_t>(way));
    ASSERT_FALSE(number.empty());
    ASSERT_EQ(shop.dc().admin("deliver?track=" + number), 200);
    QString shown;
    ModalWatch watch([&](QWidget *track) {
        shown = track->objectName();
        ModalWatch input(
            [&](QWidget *dialog) {
                child<QLineEdit>(*dialog, "txtTrackNo")->setText(QString::fromStdString(number));
                child<QPushButton>(*dialog, "btnOk")->click();
            },
            track);
        child<QPushButton>(*track, "btnAdd")->click();
        EXPECT_TRUE(input.acted());
        child<QPushButton>(*track, "btnDial")->click();
        child<QPushButton>(*track, "btnDone")->click();
    });
    open();
    ASSERT_TRUE(watch.acted());
    EXPECT_EQ(shown, "frmTrack");
    EXPECT_EQ(trackingRecords(shop, "TRACKREQ.DBF", number, {"TRACK_NO"}), std::vector<std::string>{number});
    EXPECT_EQ(trackingRecords(shop, "TRACKHDR.DBF", number, {"LOCATION"}),
              std::vector<std::string>{"RECEPTION"});
    EXPECT_EQ(trackingRecords(shop, "TRACKDET.DBF", number, {"DELIV_SCAN", "STATUS"}),
              (std::vector<std::string>{"T|DL", "F|IT", "F|PU"}));
}

// Changes the connect time-out in the setup dialog: OK saves it in the registry file,
// Cancel leaves it.
void setTheConnectTimeout(Shop &shop, const Open &open, int way)
{
    const int seconds = 17 + way;
    const std::string url = IniFile(shop.registryFile()).readString("ZEPlinkHTTP", "URL", "");
    for (const char *button : {"btnOk", "btnCancel"}) {
        SCOPED_TRACE(button);
        QString shown;
        ModalWatch watch([&](QWidget *setup) {
            shown = setup->objectName();
            child<QSpinBox>(*setup, "spnConnectTimeout")->setValue(std::string(button) == "btnOk" ? seconds : 99);
            child<QPushButton>(*setup, button)->click();
        });
        open();
        ASSERT_TRUE(watch.acted());
        EXPECT_EQ(shown, "frmSetup");
        const IniFile registry(shop.registryFile());
        EXPECT_EQ(registry.readInteger("ZEPlinkHTTP", "ConnectTimeout", 0), seconds);
        EXPECT_EQ(registry.readString("ZEPlinkHTTP", "URL", ""), url);
    }
}

TEST(InteractiveJobs, TheSwitchAndTheMenuItemDriveTheirWindowsToTheirOutcome)
{
    const struct {
        const char *job;
        const char *letter;
        const char *item;
        void (*act)(Shop &, const Open &, int);
    } jobs[] = {
        {"cancel pickup", "/X", "mnuCancelPickup", cancelAPickup},
        {"tracking", "/T", "mnuTrack", trackADeliveredPackage},
        {"communications setup", "/I", "mnuCommunications", setTheConnectTimeout},
    };
    for (const test::Flavour &flavour : test::kFlavours) {
        SCOPED_TRACE(flavour.name);
        Shop shop(flavour);
        ASSERT_TRUE(shop.ready());
        for (const char *job : {"/C", "/U"}) {
            const test::Outcome r = shop.run({job});
            ASSERT_TRUE(r.finished && everyManifestSent(shop) == (job[1] == 'U')) << job << r.err;
        }
        ASSERT_TRUE(shop.addDay(1)); // a second pending pickup
        ShopEnvironment environment(shop);
        for (const auto &j : jobs) {
            SCOPED_TRACE(j.job);
            const Open bySwitch = [&] {
                Program p(j.letter);
                p.main.Timer1Timer();
                return p.main.titleText();
            };
            const Open byMenu = [&] {
                Program p;
                p.item(j.item)->trigger();
                EXPECT_TRUE(controlsEnabled(p.main));
                return p.main.titleText();
            };
            j.act(shop, bySwitch, 0);
            j.act(shop, byMenu, 1);
        }
    }
}

} // namespace
} // namespace zep
