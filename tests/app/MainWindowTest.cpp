// The main window and the About dialog in this process, off screen, over a temporary
// installation: the status lines of the link's events, the controls a job disables, the
// menu as designed, the French texts, the About dialog's values.
#include "app/AboutDialog.h"
#include "app/MainWindow.h"
#include "i18n/FormTranslator.h"
#include "link/Exchange.h"
#include "link/SetupDialog.h"
#include "link/ZEPlinkHTTP.h"
#include "tracking/TrackWindow.h"
#include "data/FileUtil.h"
#include "data/TableAccess.h"
#include "tests/app/Installation.h"
#include "tests/support/DataCentre.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <vector>

// Failures show texts as text.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace zep {
namespace {

using test::Installation;
using test::shipperRow;

class MainWindow : public ::testing::Test {
protected:
    // Makes the installation (with the built language table) and points the program at it.
    void install(const std::string &language)
    {
        // The only SHIPPER row is S1, account A111, with MAIN "T". The INI holds just the
        // language, so install("FR") yields a French installation.
        inst = std::make_unique<Installation>("http://127.0.0.1:1", test::Rows{shipperRow("S1", "A111", "T")},
                                              "[System Settings]\r\nLanguage=" + language + "\r\n");
        // copy_file with default options throws if the target exists. Each call builds a new
        // Installation in a fresh directory, so LANGUAGE.DBF is not there yet.
        std::filesystem::copy_file(ZEP_LANGUAGE_TABLE, inst->file("LANGUAGE.DBF"));
        // The overwrite flag 1 lets a second install() in the same test repoint the variables
        // after SetUp's US installation.
        setenv("ZEPXMIT_HOME", inst->home().c_str(), 1);
        setenv("ZEP_REGISTRY", inst->registryFile().c_str(), 1);
    }

    // The default language is US. A test that needs another language calls install() again, which
    // replaces `inst` and both variables before any window is built.
    void SetUp() override { install("US"); }

    void TearDown() override
    {
        unsetenv("ZEPXMIT_HOME");
        unsetenv("ZEP_REGISTRY");
    }

    // statusText() is one newline-separated string. Split on an empty status, it gives a
    // one-element list holding an empty string.
    static QStringList lines(const TfrmMain &w) { return w.statusText().split('\n'); }

    std::unique_ptr<Installation> inst;
};

// Finds a descendant by type and object name. A miss is recorded as a non-fatal failure naming the
// object, and nullptr is returned.
template <class T>
T *child(const QObject &parent, const char *name)
{
    T *found = parent.findChild<T *>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Codes 4 and 6 append the byte counts to the given text; codes 5 and 0 leave the text alone. Each
// case builds a new window so that no line carries over from the previous case.
TEST_F(MainWindow, ProgressEventsAddOneLineWithTheByteCountsForCodes4And6)
{
    const struct {
        std::int16_t code;
        const char *line;
    } cases[] = {{4, "Sending 512 of 2048 bytes"}, {6, "Sending 512 of 2048 bytes"}, {5, "Sending "}, {0, "Sending "}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        TfrmMain w;
        std::string text = "Sending ";
        w.ShowLinkProgress(text, c.code, 512, 2048);
        EXPECT_EQ(lines(w), QStringList{c.line});
    }
}

// Traced: code 0 "Idle" adds no line. The first code-1 event adds "Connecting", and the second is
// dropped because the code is still 1. Code 2 adds "Connected", and the last code-1 event is kept
// because the code changed from 2.
TEST_F(MainWindow, StatusEventsAddALineOnlyWhenTheCodeChanges)
{
    TfrmMain w;
    bool abort = false;
    const std::vector<std::pair<std::int16_t, std::string>> events = {
        {0, "Idle"}, {1, "Connecting"}, {1, "Still connecting"}, {2, "Connected"}, {1, "Connecting again"}};
    for (auto [code, text] : events)
        w.ShowConnectionStatus(code, text, abort);
    EXPECT_EQ(lines(w), (QStringList{"Connecting", "Connected", "Connecting again"}));
    // The abort out-parameter is left as it was passed.
    EXPECT_FALSE(abort);
}

TEST_F(MainWindow, EnableControlsSwitchesTheDoneButtonAndTheFourMenus)
{
    TfrmMain w;
    QPushButton *done = child<QPushButton>(w, "btnDone");
    std::vector<QAction *> menus;
    // Each menu is looked up as a QMenu, but its menuAction() is what the menu bar enables and
    // disables.
    for (const char *name : {"mnuFile", "mnuSetup", "mnuAction", "mnuHelp"})
        menus.push_back(child<QMenu>(w, name)->menuAction());
    // False runs first, so the later true check cannot pass merely on the controls' initial state.
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        w.EnableControls(enabled);
        EXPECT_EQ(done->isEnabled(), enabled);
        for (QAction *menu : menus)
            EXPECT_EQ(menu->isEnabled(), enabled) << menu->text().toStdString();
    }
}

// The window is never shown here, so the texts are the designed English ones. "&" marks each
// access key.
TEST_F(MainWindow, TheMenuHasItsDesignedCaptionsAndAccessKeys)
{
    TfrmMain w;
    const struct {
        const char *title;
        QStringList items;
    } menus[] = {
        {"&File", {"E&xit"}},
        {"&Action",
         {"C&ancel Pickup", "&Commission", "&Pickup", "&Track", "&Upload", "&Add Shipper", "Check for &Mail",
          "Toggle &Log", "&Send Config Message"}},
        {"&Setup", {"&Communications"}},
        {"&Help", {"&About"}},
    };
    const QList<QAction *> bar = w.menuBar()->actions();
    // Stops the test on a count mismatch, so the indexing of `bar` below stays in range.
    ASSERT_EQ(bar.size(), static_cast<qsizetype>(std::size(menus)));
    for (size_t i = 0; i < std::size(menus); ++i) {
        SCOPED_TRACE(menus[i].title);
        EXPECT_EQ(bar[static_cast<qsizetype>(i)]->text(), menus[i].title);
        QStringList items;
        for (const QAction *item : bar[static_cast<qsizetype>(i)]->menu()->actions())
            items << item->text();
        EXPECT_EQ(items, menus[i].items);
    }
    // Toggle Log is the one checkable item and starts unchecked.
    const QAction *log = child<QAction>(w, "mnuToggleLog");
    EXPECT_TRUE(log->isCheckable());
    EXPECT_FALSE(log->isChecked());
    EXPECT_EQ(child<QPushButton>(w, "btnDone")->text(), "&Done");
}

TEST_F(MainWindow, ShowingGivesTheVersionCaptionAndTheLanguagesTexts)
{
    // Replaces SetUp's US installation and environment before the window is constructed, so the
    // window reads the French INI.
    install("FR");
    TfrmMain w;
    EXPECT_EQ(w.windowTitle(), "ZEPxmit 32");
    // Before show(), the title and the Done button still carry their designed texts.
    EXPECT_EQ(child<QPushButton>(w, "btnDone")->text(), "&Done"); // translated when shown
    w.show();
    // Literal concatenation with the build's ZEP_FILE_VERSION string: show() both sets the
    // versioned caption and applies the language table.
    EXPECT_EQ(w.windowTitle(), "Talwin 32 v" ZEP_FILE_VERSION);
    EXPECT_EQ(child<QPushButton>(w, "btnDone")->text(), "&Terminé");
    EXPECT_EQ(child<QMenu>(w, "mnuFile")->title(), "&Fichier");
    EXPECT_EQ(child<QMenu>(w, "mnuHelp")->title(), "&Aide");
    EXPECT_EQ(child<QAction>(w, "mnuCommission")->text(), "&Mise en service");
    EXPECT_EQ(child<QAction>(w, "mnuAbout")->text(), "À &propos");

    // Declared after `w`, so it is destroyed first and its parent never deletes it a second time.
    TfrmAbout about(&w);
    about.show();
    EXPECT_EQ(about.windowTitle(), "À propos de ZEPXmit");
    EXPECT_EQ(child<QLabel>(about, "lblAppName")->text(), "Nom de l'application :");
}

// With the default US installation, the About dialog shows the running test executable's file name
// and the build's version.
TEST_F(MainWindow, TheAboutDialogShowsTheExecutablesNameAndVersion)
{
    TfrmMain w;
    TfrmAbout about(&w);
    about.show();
    EXPECT_EQ(about.windowTitle(), "About ZEPXmit");
    EXPECT_EQ(about.applicationName(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_EQ(about.applicationName(), "test_app");
    EXPECT_EQ(about.softwareVersion(), ZEP_FILE_VERSION);
    EXPECT_EQ(child<QLabel>(about, "lblVersion")->text(), "Software Version:");
}

// Two routes into the tracking window: "/T" passed to the window and run by a direct timer tick,
// or the mnuTrack action. The window is modal, so the zero-delay single shot runs inside its event
// loop. There it records which dialog is up, sends a link event, reads the Info box and clicks
// Done, which returns control to the test.
TEST_F(MainWindow, TheTrackSwitchAndMenuItemShowTheTrackingWindowWithTheLinksEvents)
{
    for (const char *way : {"/T", "mnuTrack"}) {
        SCOPED_TRACE(way);
        // The window's argument string is "/T" for the switch route and empty for the menu route.
        TfrmMain w(way[0] == '/' ? way : "");
        TfrmTrack track(&w);
        // Gives the main window the tracking window that it will show modally.
        w.setTracking(&track);
        QString shown, trackInfo;
        QTimer::singleShot(0, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            shown = modal ? modal->objectName() : QString();
            // While it is up, the link's events go to the tracking window.
            bool abort = false;
            std::string text = "Connecting";
            // While the tracking window is up, this code-1 event must land in its Info box and not
            // in the main status.
            LinkComponent()->OnRIZNotify(1, text, abort);
            trackInfo = child<QPlainTextEdit>(track, "Info")->toPlainText();
            child<QPushButton>(track, "btnDone")->click();
        });
        // Calls the timer handler directly rather than waiting for the timer, so the "/T" switch
        // runs at once.
        if (way[0] == '/')
            w.Timer1Timer();
        else
            child<QAction>(w, way)->trigger();
        EXPECT_EQ(shown, "frmTrack");
        EXPECT_EQ(trackInfo, "Connecting");
        // An empty main status shows that the event during tracking never reached the main window.
        EXPECT_EQ(w.statusText(), "");
        // Afterwards they come back to the main window.
        bool abort = false;
        std::string text = "Connected";
        // Once the tracking window is closed, the next event shows in the main window's status.
        LinkComponent()->OnRIZNotify(2, text, abort);
        EXPECT_EQ(w.statusText(), "Connected");
    }
}

// For each language, the dialog is translated from the installation home, where the language table
// was copied. Every label must carry an access key and a buddy, so the key moves focus to its
// field. The dialog has no parent and is destroyed at the end of each iteration.
TEST_F(MainWindow, TheSetupDialogsCaptionsMarkTheirFieldsAccessKeysInBothLanguages)
{
    for (const char *language : {"US", "FR"}) {
        SCOPED_TRACE(language);
        TfrmSetup setup(nullptr);
        setup.translate(language, inst->home());
        const QList<QLabel *> captions = setup.findChildren<QLabel *>();
        // Without this check an empty label list would let the loop pass vacuously.
        ASSERT_FALSE(captions.isEmpty());
        for (const QLabel *caption : captions) {
            EXPECT_TRUE(caption->text().contains('&')) << caption->objectName().toStdString();
            EXPECT_NE(caption->buddy(), nullptr) << caption->objectName().toStdString();
        }
        const bool french = std::string(language) == "FR";
        EXPECT_EQ(child<QPushButton>(setup, "btnCancel")->text(), french ? "Annuler" : "Cancel");
        EXPECT_EQ(child<QLineEdit>(setup, "txtProxy")->placeholderText(),
                  french ? QString::fromUtf8("hôte:port, vide pour aucun") : "host:port, empty for none");
    }
}

} // namespace
} // namespace zep

namespace zep {
namespace {

// Floors the system clock to whole days, giving the current date in UTC.
std::chrono::year_month_day todayDate()
{
    return std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
}

// Over once the unsigned 32-bit difference now − start reaches the limit. Traced: 0x100 −
// 0xFFFFFF00 wraps to 512, which is under 1000 but at least 500. 120100 − 100 = 120000 exactly
// meets the limit, while 119999 does not.
TEST(PickupWait, ElapsedTimeSurvivesAWrapOfTheTickCounter)
{
    EXPECT_FALSE(waitOver(0xFFFFFF00u, 0x00000100u, 1000)); // 512 ms across the wrap
    EXPECT_TRUE(waitOver(0xFFFFFF00u, 0x00000100u, 500));
    EXPECT_TRUE(waitOver(100, 120100, 120000));
    EXPECT_FALSE(waitOver(100, 120099, 120000));
}

// Members are declared in the order store, dc, inst. The data centre is therefore destroyed before
// its store directory, and SetUp must build it first because the installation needs its URL.
class Runners : public ::testing::Test {
protected:
    void SetUp() override
    {
        dc = std::make_unique<test::DataCentre>(store.path());
        inst = std::make_unique<test::Installation>(dc->url(), test::Rows{test::shipperRow("S1", "A111", "T")});
        setenv("ZEPXMIT_HOME", inst->home().c_str(), 1);
        setenv("ZEP_REGISTRY", inst->registryFile().c_str(), 1);
    }

    void TearDown() override
    {
        unsetenv("ZEPXMIT_HOME");
        unsetenv("ZEP_REGISTRY");
    }

    test::TempDir store;
    std::unique_ptr<test::DataCentre> dc;
    std::unique_ptr<test::Installation> inst;
};

// A two-minute pickup wait is set. A timer clicks Done after 400 ms, while DoPickup is still
// waiting in its event loop. The test then checks that the wait ended early, that the delay notice
// was shown and that ZEP_pickup.url was written.
TEST_F(Runners, DoneEndsThePickupWait)
{
    TfrmMain w;
    w.setPickupWait(120000);
    QTimer::singleShot(400, [&w] {
        if (auto *done = w.findChild<QPushButton *>("btnDone"))
            done->click();
    });
    QElapsedTimer clock;
    clock.start();
    w.DoPickup();
    EXPECT_TRUE(w.done());
    EXPECT_LT(clock.elapsed(), 60000); // ended by the button, not by the two minutes
    EXPECT_TRUE(w.statusText().contains("2 minute Delay, use DONE button to exit immediately"));
    EXPECT_TRUE(std::filesystem::exists(inst->file("ZEP_pickup.url")));
}

// Row 1 (M0001) is already cancelled. Row 2 (M0002) is open, with a local time and package counts.
// Accepting the dialog marks row 2 cancelled.
TEST_F(Runners, CancelPickupSendsTheChosenPickupAndMarksIt)
{
    const std::string today = date4today();
    test::createTable(inst->file("pickup.dbf"),
                      "MANINUM C(12); FILEDATE D; READYDATE D; ORDERNO C(35); CANCELLED L; LOCALTIME C(6); "
                      "TOTPKG N(4); TOTENV N(4)",
                      {{"M0001", today, today, "ORD1", "T"}, {"M0002", today, today, "ORD2", "F", "093000", "3", "1"}});
    // The day's shipment and package tables must exist for the request.
    const std::string trans = GetTransDir(inst->home(), todayDate());
    // The transaction directory for today may not exist in a fresh installation, so it is created
    // before the S and P tables.
    std::filesystem::create_directories(trans);
    // Both tables are named with today's yymmdd and hold only a TRACK_NO field, which is enough
    // for the request.
    test::createTable(trans + "/S" + yymmdd(todayDate()) + ".dbf", "TRACK_NO C(20)");
    test::createTable(trans + "/P" + yymmdd(todayDate()) + ".dbf", "TRACK_NO C(20)");

    TfrmMain w;
    // After 300 ms, accepts whichever dialog is modal by then. If none is up yet, the timer does
    // nothing.
    QTimer::singleShot(300, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    // DoCancelPickup returns true and sets the success title when the accepted pickup is sent.
    EXPECT_TRUE(w.DoCancelPickup());
    EXPECT_EQ(w.titleText(), "Pickup cancellation successful...");
    EXPECT_EQ(test::fieldOf(inst->file("pickup.dbf"), 2, "CANCELLED"), "T");

    // Cancelling with the dialog's Cancel changes nothing and clears the title.
    QTimer::singleShot(300, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    // Run again, the cancelled dialog makes it return false.
    EXPECT_FALSE(w.DoCancelPickup());
    EXPECT_EQ(w.titleText(), "");
}

} // namespace
} // namespace zep
