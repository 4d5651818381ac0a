// The print dispatcher and our print libraries: the printer index of the setting, the
// load-error list when a library is missing or broken, the libraries' entry points, the
// proof of delivery printed by the report engine to a PDF file (-3) and through CUPS to
// Debian's PDF printer, the tracking window's Print POD.
#include "print/PrintDispatch.h"
#include "tests/print/CupsServer.h"
#include "tests/tracking/Answers.h"
#include "tests/tracking/TrackingFixture.h"
#include "tests/tracking/WindowHelpers.h"
#include "tracking/TrackWindow.h"

#include <QLibrary>
#include <QPushButton>

#include <filesystem>
#include <set>

namespace zep {
namespace {

namespace fs = std::filesystem;

// The queue name the private scheduler gets. In the printer-index cases it is the second of two
// system printers, so it maps to index 1 there; as the scheduler's only queue it maps to 0.
constexpr const char *kPrinter = "ZEP_PDF";

// Pairs the name a library is installed under with the path of its built file. install() copies
// entry i for names[i], so the order of kLibraries fixes which library each position of a names
// vector stands for.
struct Library {
    const char *file;
    const char *built;
};
constexpr Library kLibraries[] = {
    {"QORPE32.DLL", ZEP_QORPE32},
    {"QORLB32.DLL", ZEP_QORLB32},
    {"QORCD32.DLL", ZEP_QORCD32},
    {"QORCU32.DLL", ZEP_QORCU32},
};

// CUPS_SERVER names a private scheduler's socket from the start, so that nothing here sees
// the machine's printers; the scheduler itself is started by the first test that prints
// through it.
class PrintEnvironment : public ::testing::Environment {
public:
    // Runs once before any test. CUPS_SERVER is set before anything queries printers, so
    // SystemPrinters and PrintPOD only ever reach the socket in this temporary directory, even
    // while no cupsd is listening there. The final 1 overrides a value inherited from the
    // environment.
    void SetUp() override
    {
        m_dir = std::make_unique<test::TempDir>();
        setenv("CUPS_SERVER", (m_dir->path() + "/cups.sock").c_str(), 1);
    }

    void TearDown() override
    {
        // The server goes first: destroying the CupsServer stops cupsd before the directory
        // holding its configuration, spool and socket is removed.
        m_server.reset();
        m_dir.reset();
    }

    // The scheduler with the PDF printer; nullptr (and the reason) when it cannot run here.
    test::CupsServer *cups(std::string &why)
    {
        // Only the first call tries to start. Later calls return the same server, or the same null
        // and the same reason, so a scheduler that cannot run costs one attempt. If start succeeds
        // but adding the printer fails, the local server is destroyed at the end of this block and
        // m_server stays null.
        if (!m_tried) {
            m_tried = true;
            auto server = std::make_unique<test::CupsServer>(m_dir->path());
            if (server->start(m_why) && server->addPdfPrinter(kPrinter, m_why))
                m_server = std::move(server);
        }
        // The reason is handed out on every call, also when the server is running.
        why = m_why;
        return m_server.get();
    }

private:
    std::unique_ptr<test::TempDir> m_dir;
    std::unique_ptr<test::CupsServer> m_server;
    std::string m_why;
    bool m_tried = false;
};

// gtest takes ownership of the environment; the cast pointer lets the tests below reach cups().
PrintEnvironment *const g_print =
    static_cast<PrintEnvironment *>(::testing::AddGlobalTestEnvironment(new PrintEnvironment));

// Rules traced by the cases: "Windows Default" gives -1 when there are printers and -2 without.
// "Direct To Eltron" gives -3 with or without printers. A printer name gives its position, matched
// with case ("ZEP_PDF" is 1, "zep_pdf" is -2). An unknown or empty setting gives -2.
TEST(PrinterIndex, FromTheSettingOverTheSystemsPrinters)
{
    const std::vector<std::string> two = {"Office", "ZEP_PDF"};
    const struct {
        const char *setting;
        std::vector<std::string> printers;
        int index;
    } cases[] = {
        {"Windows Default", two, -1}, {"Windows Default", {}, -2},  {"Direct To Eltron", two, -3},
        {"Direct To Eltron", {}, -3}, {"Office", two, 0},           {"ZEP_PDF", two, 1},
        {"zep_pdf", two, -2},         {"Elsewhere", two, -2},       {"", two, -2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PrinterIndex(c.setting, c.printers), c.index) << c.setting << " over " << c.printers.size();
}

class PrintDispatch : public test::TrackingFixture {
protected:
    void SetUp() override
    {
        TrackingFixture::SetUp();
        // Both answers must be stored, for kNumber and kOther, because the print tests look them
        // up by number; the assert stops the test if the fixture data could not be stored.
        test::writeFile(dir.file("answer.txt"), test::answerOf({test::deliveredRecord(kNumber),
                                                                test::deliveredRecord(kOther)}));
        TableGuard hdr(mOpen(*session, dir.file("TRACKHDR.DBF"), "TRACK_NO"));
        TableGuard det(mOpen(*session, dir.file("TRACKDET.DBF"), "TRACK_NO"));
        ASSERT_EQ(StoreTrackingAnswer(dir.file("answer.txt"), kNumber, hdr.get(), det.get()).stored, 2);
    }

    // Copies the libraries into the installation directory (or `into`) under these names (one
    // library per entry of kLibraries; nullptr leaves it out).
    void install(const std::vector<const char *> &names, const std::string &into = {})
    {
        // Position i decides which built library is copied, and nullptr leaves that position out.
        // Overwriting lets the case loops reinstall into the same directory.
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i])
                fs::copy_file(kLibraries[i].built, (into.empty() ? dir.path() : into) + "/" + names[i],
                              fs::copy_options::overwrite_existing);
        }
    }

    void installAll() { install({"QORPE32.DLL", "QORLB32.DLL", "QORCD32.DLL", "QORCU32.DLL"}); }

    void reportPrinter(const std::string &setting)
    {
        // Each test sets this before it constructs a TPrintDispatch, whose reportPrinter() then
        // reports the index for this setting.
        openSettings("US", "[Printer Setup]\nReportPrinter=" + setting + "\n");
    }

    // The file the -3 path is expected to produce in the installation directory, e.g.
    // POD1Z999AA10123456784.pdf for kNumber.
    std::string podFile(const std::string &number) { return dir.file("POD" + number + ".pdf"); }

    const std::string kNumber = "1Z999AA10123456784";
    const std::string kOther = "1Z999AA10123456793";
};

TEST_F(PrintDispatch, AMissingOrBrokenLibraryIsListedAndNothingIsPrinted)
{
    const struct {
        std::vector<const char *> names;
        const char *brokenAs; // a file that is no library, under this name
        std::vector<std::string> errors;
    } cases[] = {
        {{nullptr, "QORLB32.DLL", "QORCD32.DLL", "QORCU32.DLL"}, nullptr, {"Cannot Find QORPE32.DLL"}},
        {{"QORPE32.DLL", nullptr, "QORCD32.DLL", "QORCU32.DLL"}, nullptr, {"Cannot Find QORLB32.DLL"}},
        {{"QORPE32.DLL", "QORLB32.DLL", nullptr, "QORCU32.DLL"}, nullptr, {"Cannot Find QORCD32.DLL"}},
        {{"QORPE32.DLL", "QORLB32.DLL", "QORCD32.DLL", nullptr}, nullptr, {"Cannot Find QORCU32.DLL"}},
        {{"QORPE32.DLL", nullptr, "QORCD32.DLL", "QORCU32.DLL"}, "QORLB32.DLL",
         {"Unknown Error 8 Loading QORLB32.DLL"}},
        {{}, nullptr,
         {"Cannot Find QORPE32.DLL", "Cannot Find QORLB32.DLL", "Cannot Find QORCD32.DLL", "Cannot Find QORCU32.DLL"}},
        // Found without regard to case, as the host's files are.
        {{"qorpe32.dll", "Qorlb32.Dll", "QORCD32.dll", "qorcu32.DLL"}, nullptr, {}},
    };
    // -3 makes a successful print visible as podFile(kNumber), so the last check of each case
    // shows whether anything was printed.
    reportPrinter("Direct To Eltron");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.errors.empty() ? "all present" : c.errors.back());
        // Clears the previous case's libraries in every casing the cases use, so each case starts
        // from exactly its own files.
        for (const auto &entry : fs::directory_iterator(dir.path())) {
            if (entry.path().extension() == ".DLL" || entry.path().extension() == ".dll" ||
                entry.path().extension() == ".Dll")
                fs::remove(entry.path());
        }
        install(c.names);
        // Written after install, so the library left out by nullptr is replaced by a file of that
        // name that cannot be loaded; the expected error then differs from "Cannot Find".
        if (c.brokenAs)
            test::writeFile(dir.file(c.brokenAs), "MZ this is not a library");
        // Removing the previous case's PDF lets the exists check speak only for this case.
        fs::remove(podFile(kNumber));
        TPrintDispatch dispatch;
        EXPECT_EQ(dispatch.loadErrors(), c.errors);
        EXPECT_EQ(dispatch.podResolved(), c.errors.empty());
        // Any load error overrides the -3 setting and gives -2, so nothing is printed.
        EXPECT_EQ(dispatch.reportPrinter(), c.errors.empty() ? -3 : -2);
        dispatch.PrintPOD(dir.path(), kNumber, dir.file("202503/S250314"), 42);
        EXPECT_EQ(fs::exists(podFile(kNumber)), c.errors.empty());
    }
}

TEST_F(PrintDispatch, LibrariesTheInstallationLacksComeFromTheInstalledProgram)
{
    const std::vector<const char *> all = {"QORPE32.DLL", "QORLB32.DLL", "QORCD32.DLL", "QORCU32.DLL"};
    const struct {
        const char *name;
        std::vector<const char *> installation;
        const char *brokenAs; // a file that is no library in the installation, under this name
        std::vector<const char *> installed;
        std::vector<std::string> errors;
    } cases[] = {
        {"all installed", {}, nullptr, all, {}},
        {"some of each", {"QORPE32.DLL", nullptr, "qorcd32.dll"}, nullptr,
         {nullptr, "QORLB32.DLL", nullptr, "QORCU32.DLL"}, {}},
        {"missing from both", {"QORPE32.DLL"}, nullptr, {nullptr, "QORLB32.DLL", "QORCD32.DLL"},
         {"Cannot Find QORCU32.DLL"}},
        // The installation's own file comes first, even when it cannot be loaded.
        {"broken in the installation", {}, "QORLB32.DLL", all, {"Unknown Error 8 Loading QORLB32.DLL"}},
    };
    reportPrinter("Direct To Eltron");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir installation, installed;
        install(c.installation, installation.path());
        install(c.installed, installed.path());
        if (c.brokenAs)
            test::writeFile(installation.file(c.brokenAs), "MZ this is not a library");
        // Installation directory first, installed program second. The "broken in the installation"
        // case shows the installation's file wins even though a good copy is installed.
        TPrintDispatch dispatch(installation.path(), installed.path());
        EXPECT_EQ(dispatch.loadErrors(), c.errors);
        EXPECT_EQ(dispatch.podResolved(), c.errors.empty());
    }
    // Without a fallback only the installation directory counts.
    test::TempDir empty;
    // With one argument all four libraries are missing, although every other case found them in
    // the fallback.
    EXPECT_EQ(TPrintDispatch(empty.path()).loadErrors().size(), 4u);
}

TEST_F(PrintDispatch, EveryLibraryAnswersItsVersionAndPurpose)
{
    std::set<std::string> purposes;
    for (const Library &lib : kLibraries) {
        SCOPED_TRACE(lib.file);
        QLibrary library(lib.built);
        ASSERT_TRUE(library.load()) << library.errorString().toStdString();
        // The entry points are resolved by the exported names ordinal_1 and ordinal_2; a missing
        // one gives nullptr, which the next assert catches before any call.
        auto version = reinterpret_cast<VersionEntry>(library.resolve("ordinal_1"));
        auto purpose = reinterpret_cast<PurposeEntry>(library.resolve("ordinal_2"));
        ASSERT_TRUE(version && purpose);
        EXPECT_STREQ(version(), ZEP_FILE_VERSION);
        purposes.insert(purpose());
        // Only QORPE32.DLL exports ordinal_6.
        EXPECT_EQ(library.resolve("ordinal_6") != nullptr, std::string(lib.file) == "QORPE32.DLL");
        EXPECT_EQ(library.resolve("mOpen"), nullptr); // the static libraries inside are not exported
        library.unload();
    }
    // Four libraries with four distinct purpose strings; a duplicate would shrink the set.
    EXPECT_EQ(purposes.size(), 4u);
}

TEST_F(PrintDispatch, DirectToEltronWritesTheProofOfDeliveryAsAPdfFile)
{
    installAll();
    reportPrinter("Direct To Eltron");
    TPrintDispatch dispatch;
    ASSERT_EQ(dispatch.loadErrors(), std::vector<std::string>{});
    ASSERT_EQ(dispatch.reportPrinter(), -3);
    dispatch.PrintPOD(dir.path(), kNumber, dir.file("202503/S250314"), 42);
    ASSERT_TRUE(fs::exists(podFile(kNumber)));
    // pdftotext gives the page as text, and each field of the stored answer is searched for in it.
    const std::string text = test::pdfText(podFile(kNumber));
    for (const std::string &expected :
         {kNumber, std::string("PROOF OF DELIVERY"), std::string("Pat Doe"), std::string("RECEPTION"),
          std::string("14 Mar 2025"), std::string("14:05:09"), std::string("Mississauga"), std::string("42")})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;

    // A number without a stored answer gets no page.
    dispatch.PrintPOD(dir.path(), "1Z999AA10000000000", "", -1);
    // An unknown number must not leave even an empty PDF.
    EXPECT_FALSE(fs::exists(podFile("1Z999AA10000000000")));
}

TEST_F(PrintDispatch, WithoutAnInstalledPrinterNothingIsPrinted)
{
    std::string why;
    // With a scheduler the queue is removed so SystemPrinters is empty. Without one, CUPS_SERVER
    // points at a socket nobody serves, which gives an empty list as well.
    test::CupsServer *cups = g_print->cups(why);
    if (cups) {
        ASSERT_TRUE(cups->removePrinter(kPrinter));
    }
    installAll();
    EXPECT_TRUE(SystemPrinters().empty());
    for (const char *setting : {"Windows Default", kPrinter}) {
        SCOPED_TRACE(setting);
        reportPrinter(setting);
        TPrintDispatch dispatch;
        EXPECT_TRUE(dispatch.loadErrors().empty());
        EXPECT_EQ(dispatch.reportPrinter(), -2);
        // At index -2 this must send nothing; the waitForJobs check below confirms that no job was
        // queued.
        dispatch.PrintPOD(dir.path(), kNumber, "", 42);
    }
    if (cups) {
        // The environment's scheduler is shared by later tests, so the queue is put back before
        // they run.
        ASSERT_TRUE(cups->addPdfPrinter(kPrinter, why)) << why;
        EXPECT_TRUE(cups->waitForJobs(5)); // nothing was sent
    }
}

// The PDF files cups-pdf has made of `number` since `before` was listed; they are removed.
std::vector<std::string> takeNewPdfs(const std::set<std::string> &before, const std::string &directory,
                                     const std::string &number)
{
    // A directory cups-pdf has not made yet means no new files.
    std::vector<std::string> texts;
    if (!fs::exists(directory))
        return texts;
    for (const auto &entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        // Files that were there before the print are skipped, and so is anything other than a PDF.
        if (before.count(name) || entry.path().extension() != ".pdf")
            continue;
        const std::string text = test::pdfText(entry.path().string());
        if (text.find(number) == std::string::npos)
            continue; // another process's job
        texts.push_back(text);
        // Each taken PDF is deleted, so the next case's listing starts clean.
        fs::remove(entry.path());
    }
    return texts;
}

TEST_F(PrintDispatch, TheReportPrinterPrintsThroughCupsToThePdfPrinter)
{
    std::string why;
    test::CupsServer *cups = g_print->cups(why);
    if (!cups)
        GTEST_SKIP() << "no CUPS scheduler here: " << why;
    const std::vector<std::string> printers = SystemPrinters();
    // Only the private queue is visible, because CUPS_SERVER hides the machine's printers.
    ASSERT_EQ(printers, std::vector<std::string>{kPrinter});
    installAll();
    const std::string directory = test::CupsServer::pdfDirectory();
    const struct {
        const char *setting;
        int index;
        std::string number;
    } cases[] = {{"Windows Default", -1, kNumber}, {kPrinter, 0, kOther}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting);
        reportPrinter(c.setting);
        TPrintDispatch dispatch;
        ASSERT_EQ(dispatch.reportPrinter(), c.index);
        const std::set<std::string> before = fs::exists(directory) ? test::listDir(directory) : std::set<std::string>{};
        dispatch.PrintPOD(dir.path(), c.number, "", 42);
        // cups-pdf can be slow to turn a job into a file, so the wait is 120 seconds.
        ASSERT_TRUE(cups->waitForJobs(120)) << "the job did not complete";
        const std::vector<std::string> texts = takeNewPdfs(before, directory, c.number);
        ASSERT_EQ(texts.size(), 1u) << "no PDF of " << c.number << " in " << directory;
        EXPECT_NE(texts[0].find("PROOF OF DELIVERY"), std::string::npos) << texts[0];
        EXPECT_NE(texts[0].find("Pat Doe"), std::string::npos) << texts[0];
    }
}

TEST_F(PrintDispatch, ThePrintPodButtonPrintsEachSelectedNumber)
{
    installAll();
    reportPrinter("Direct To Eltron");
    const std::string unanswered = "1Z999AA10000000000";
    requests({kNumber, kOther, unanswered});
    TfrmTrack w(nullptr);
    w.show();
    QListWidget *list = test::child<QListWidget>(w, "TrackList");
    // Rows 0 and 2 are selected and row 2 is current; row 1 (kOther) stays unselected.
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    list->setCurrentRow(2, QItemSelectionModel::Select);
    QPushButton *print = test::child<QPushButton>(w, "btnPrintPOD");
    print->click();
    // The button must be enabled again after printing. Only kNumber gets a file: kOther was not
    // selected, and the unanswered number has no stored answer.
    EXPECT_TRUE(print->isEnabled());
    EXPECT_TRUE(fs::exists(podFile(kNumber)));
    EXPECT_FALSE(fs::exists(podFile(kOther)));
    EXPECT_FALSE(fs::exists(podFile(unanswered)));
}

} // namespace
} // namespace zep
