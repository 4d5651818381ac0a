// The demo data generator. Its day tables hold every field the upload reads, in the upload's
// layout, and every kind of shipment the upload treats apart; one seed makes the same tables;
// a day comes after the others. An installation it makes is commissioned and uploaded by the
// real zepxmit against zep-datacentre (which checks the framing of every file), then tracked
// and summarised by the real zep-demodata.
#include "data/DemoData.h"
#include "data/TableAccess.h"
#include "dbf/Table.h"
#include "tests/support/DataCentre.h"
#include "tests/support/DayTables.h"
#include "tests/support/Tables.h"
#include "tests/support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>

namespace zep {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;

// Every install here ends on this day, so the month directory "202503" and the day tables
// "…250314.DBF" used below follow from it as two-digit year, month and day.
constexpr std::chrono::year_month_day kLastDay{std::chrono::year{2025}, std::chrono::March, std::chrono::day{14}};

// Wraps demo::Install with the fixed last day and the build's language table. A failure is
// recorded with the installer's error text, and the result is returned so a caller can stop its
// test with ASSERT_TRUE.
bool install(const std::string &dir, std::uint64_t seed, int days, int shipments)
{
    demo::InstallOptions o;
    o.seed = seed;
    o.days = days;
    o.shipments = shipments;
    o.lastDay = kLastDay;
    o.languageTable = ZEP_LANGUAGE_TABLE;
    demo::InstallTotals totals;
    std::string error;
    // The totals are filled but not read here; only the result and the error message matter to
    // these tests.
    const bool ok = demo::Install(dir, o, totals, error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

// Calls `visit` on every record of a table that is not deleted.
void eachRecord(const std::string &path, const std::function<void(DataTable *)> &visit)
{
    // Each call opens its own data session, so calls can run one after another on different tables
    // without sharing state.
    auto session = OpenData();
    TableGuard t(mOpen(*session, path, ""));
    // A fatal assertion in a void helper returns from this helper only; the failure is still
    // recorded, and the caller goes on with nothing visited.
    ASSERT_NE(t.get(), nullptr) << path;
    // The walk starts at the top and stops at the first move that doesn't return r4success, which
    // is how the end of the table or an error ends it.
    for (int rc = d4top(t.get()); rc == r4success; rc = d4skip(t.get(), 1)) {
        if (!d4deleted(t.get()))
            visit(t.get());
    }
}

// Values come back in record order with deleted records left out, which is why tests can compare
// them against an exact vector.
std::vector<std::string> column(const std::string &path, const char *field)
{
    std::vector<std::string> values;
    eachRecord(path, [&](DataTable *t) { values.push_back(fetch(t, field)); });
    return values;
}

// ---- the tables ---------------------------------------------------------------------------------

TEST(DemoData, ADayHoldsEveryKindOfShipmentInTheLayoutTheUploadReads)
{
    TempDir base;
    const std::string home = base.file("demo");
    // With one day, only the last day's tables are made, all in the one month directory.
    ASSERT_TRUE(install(home, 9, 1, 40));
    const std::string day = home + "/202503/";

    // Every field the upload reads, with its type, width and decimals.
    const struct {
        // The table is relative to the day directory. For pldstat, "../" reaches the
        // installation's home instead.
        const char *table;
        const char *schema;
    } layouts[] = {{"S250314.DBF", test::kShipmentSchema},  {"P250314.DBF", test::kPackageSchema},
                   {"I250314.DBF", test::kInvoiceSchema},   {"D250314.DBF", test::kDangerousSchema},
                   {"M250314.DBF", test::kCommoditySchema}, {"../pldstat.dbf", test::kPldstatSchema}};
    for (const auto &l : layouts) {
        SCOPED_TRACE(l.table);
        // The reference table is built from the schema at the same path for each layout, so the
        // expected fields are read back from a real table rather than taken from the schema text.
        test::createTable(base.file("reference.dbf"), l.schema);
        std::string error;
        const auto reference = dbf::Table::open(base.file("reference.dbf"), dbf::Table::Mode::ReadOnly, error);
        const auto made = dbf::Table::open(day + l.table, dbf::Table::Mode::ReadOnly, error);
        ASSERT_TRUE(reference && made) << error;
        // Only the reference's fields are checked, so the made table may carry more.
        for (const dbf::Field &f : reference->fields()) {
            const dbf::Field *g = made->field(f.name);
            ASSERT_NE(g, nullptr) << f.name;
            // Type, width and decimals are joined into one string so a mismatch shows all three at
            // once; a character field of width 20 with no decimals reads "C20,0" on both sides.
            EXPECT_EQ(std::string(1, g->type) + std::to_string(g->length) + "," + std::to_string(g->decimals),
                      std::string(1, f.type) + std::to_string(f.length) + "," + std::to_string(f.decimals))
                << f.name;
        }
    }

    // The kinds the upload writes differently, each at least once in a day of 40.
    using Test = std::function<bool(DataTable *)>;
    std::string previousTrack;
    // The lambda is true when this row repeats the previous row's number, and it records every
    // row's number, so it only works if it is called on every row in order. That is why the
    // lambdas using it call it first, before the short-circuiting &&.
    const Test continuesShipment = [&previousTrack](DataTable *t) {
        const bool same = fetch(t, "TRACK_NO") == previousTrack;
        previousTrack = fetch(t, "TRACK_NO");
        return same;
    };
    const struct {
        const char *kind;
        const char *table;
        Test test;
    } kinds[] = {
        {"domestic", "S", [](DataTable *t) { return fetch(t, "ST_COUNTRY") == "CA" && lfetch(t, "RS") == 0; }},
        {"to the U.S.", "S", [](DataTable *t) { return fetch(t, "ST_COUNTRY") == "US" && !tfetch(t, "CSE"); }},
        {"abroad", "S",
         [](DataTable *t) { return fetch(t, "ST_COUNTRY") != "CA" && fetch(t, "ST_COUNTRY") != "US"; }},
        {"combined over several rows", "S", [&](DataTable *t) { return continuesShipment(t) && tfetch(t, "CSE"); }},
        {"consolidated clearance over several rows", "S",
         [&](DataTable *t) { return continuesShipment(t) && tfetch(t, "CC") && lfetch(t, "PKG_TYPE") == 9; }},
        {"domestic return", "S", [](DataTable *t) { return lfetch(t, "RS") == 4; }},
        {"electronic return label", "S",
         [](DataTable *t) { return lfetch(t, "RS") == 6 && fetch(t, "SH_COUNTRY") != "CA"; }},
        {"void", "S", [](DataTable *t) { return tfetch(t, "VOID"); }},
        {"several packages", "S", [](DataTable *t) { return lfetch(t, "PKG_COUNT") >= 2; }},
        {"references", "S", [](DataTable *t) { return !fetch(t, "REFERENCE0").empty(); }},
        {"notifications", "S", [](DataTable *t) { return tfetch(t, "WNSENABLE"); }},
        {"COD", "P", [](DataTable *t) { return dfetch(t, "COD_AMT") > 0; }},
        {"dry ice", "P", [](DataTable *t) { return tfetch(t, "DRY_ICE"); }},
        {"dangerous goods", "D", [](DataTable *t) { return !fetch(t, "HAZMAT_ID").empty(); }},
        {"commodity lines", "I", [](DataTable *t) { return dfetch(t, "TOTAL_VAL") > 0; }},
        {"combined commodity lines", "M", [](DataTable *t) { return !fetch(t, "LEADTRACKNO").empty(); }},
    };
    for (const auto &k : kinds) {
        // The previous number is cleared for each kind, so the first row of a table never counts
        // as a continuation of another table's last row.
        previousTrack.clear();
        long found = 0;
        // A kind passes when at least one non-deleted row of its table matches.
        eachRecord(day + k.table + "250314.DBF", [&](DataTable *t) { found += k.test(t) ? 1 : 0; });
        EXPECT_GT(found, 0) << k.kind;
    }

    // Package numbers are unique, the shipment's number is its first package's.
    const std::vector<std::string> packages = column(day + "P250314.DBF", "TRACK_NO");
    // If the set of numbers is the same size as the list, no number repeats.
    EXPECT_EQ(std::set<std::string>(packages.begin(), packages.end()).size(), packages.size());
    // Only membership is checked: each shipment number must be among the package numbers, wherever
    // it appears.
    for (const std::string &track : column(day + "S250314.DBF", "TRACK_NO"))
        EXPECT_NE(std::find(packages.begin(), packages.end(), track), packages.end()) << track;
}

TEST(DemoData, OneSeedMakesTheSameTablesAnotherSeedOthers)
{
    TempDir base;
    // a and b share a seed, and c differs from them only in its seed.
    ASSERT_TRUE(install(base.file("a"), 5, 2, 25));
    ASSERT_TRUE(install(base.file("b"), 5, 2, 25));
    ASSERT_TRUE(install(base.file("c"), 6, 2, 25));
    std::set<std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(base.file("a"))) {
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), base.file("a")).string());
    }
    // This guards against an empty or failed install making the comparison loop pass without
    // checking anything.
    ASSERT_GT(files.size(), 20u);
    for (const std::string &name : files) {
        if (name == "registry.ini") // names the installation's own spool directory
            continue;
        const std::string a = readFile(base.file("a/" + name));
        // EXPECT_TRUE on the comparison names the file on failure without printing the tables'
        // bytes.
        EXPECT_TRUE(a == readFile(base.file("b/" + name))) << name;
    }
    // A different seed must at least change the shipment table.
    EXPECT_NE(readFile(base.file("a/202503/S250314.DBF")), readFile(base.file("c/202503/S250314.DBF")));
}

TEST(DemoData, ADayComesAfterTheOthersWithItsManifestAndPickup)
{
    TempDir base;
    const std::string home = base.file("demo");
    ASSERT_TRUE(install(home, 3, 1, 20));
    // The first day's package numbers are kept to show that the added day never reuses one.
    const std::vector<std::string> firstDay = column(home + "/202503/P250314.DBF", "TRACK_NO");
    // The shipper's counter is read from record 1 before the new day is added.
    const long serialBefore = std::atol(test::fieldOf(home + "/SHIPPER.DBF", 1, "TRACK_NUM").c_str());

    const std::chrono::year_month_day monday{std::chrono::year{2025}, std::chrono::March, std::chrono::day{17}};
    demo::DayTotals totals;
    std::string error;
    // The new day is later than kLastDay, so it is appended after the installed day.
    ASSERT_TRUE(demo::AddDay(home, monday, 15, 3, totals, error)) << error;
    EXPECT_EQ(totals.shipments, 15);
    // Each day has one manifest record in pldstat, and the added day's record comes after the
    // installed one.
    EXPECT_EQ(column(home + "/pldstat.dbf", "MANINUM"), (std::vector<std::string>{"250314001", "250317001"}));
    EXPECT_EQ(column(home + "/pldstat.dbf", "SEQNO"), (std::vector<std::string>{"1", "2"}));
    // Nothing has been uploaded yet, so neither manifest is marked sent.
    EXPECT_EQ(column(home + "/pldstat.dbf", "SENT"), (std::vector<std::string>{"F", "F"}));
    EXPECT_EQ(column(home + "/pickup.dbf", "READYDATE"), (std::vector<std::string>{"20250314", "20250317"}));
    // Every shipment row of the added day carries that day's manifest number.
    for (const std::string &manifest : column(home + "/202503/S250317.DBF", "MANI_NUM"))
        EXPECT_EQ(manifest, "250317001");

    // The numbers go on from the shipper's counter, which moves past them.
    EXPECT_EQ(test::fieldOf(home + "/SHIPPER.DBF", 1, "TRACK_NUM"), std::to_string(totals.nextSerial));
    EXPECT_GT(totals.nextSerial, serialBefore);
    for (const std::string &track : column(home + "/202503/P250317.DBF", "TRACK_NO"))
        EXPECT_EQ(std::find(firstDay.begin(), firstDay.end(), track), firstDay.end()) << track;

    // Adding the same day a second time must fail and say that its tables already exist.
    EXPECT_FALSE(demo::AddDay(home, monday, 15, 3, totals, error));
    EXPECT_NE(error.find("exist already"), std::string::npos) << error;
    // A directory with no installation must also fail; its message is not checked.
    EXPECT_FALSE(demo::AddDay(base.file("none"), monday, 15, 3, totals, error));
}

// ---- the tools ----------------------------------------------------------------------------------

struct Outcome {
    // This stays -1 when the program timed out or did not exit normally, so a test's exit-code
    // check fails in both cases.
    int exitCode = -1;
    std::string out, err;
};

// Runs a program over an installation as a host would: off screen, with the installation's
// directory and registry file, and a runtime directory of the test's own.
Outcome runProgram(const std::string &program, const QStringList &args, const std::string &home,
               const std::string &runtime)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The installation's directory and registry file come from the environment. The runtime
    // directory keeps per-user runtime files inside the test, and the offscreen platform lets Qt
    // programs run without a display.
    env.insert("ZEPXMIT_HOME", QString::fromStdString(home));
    env.insert("ZEP_REGISTRY", QString::fromStdString(home + "/registry.ini"));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(program), args);
    Outcome r;
    // After 60 seconds the program is killed and given 5 more seconds to end, so its output can
    // still be read.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
    } else if (process.exitStatus() == QProcess::NormalExit) {
        r.exitCode = process.exitCode();
    }
    // Both streams are read after the program ends and kept apart, because tests check stderr for
    // being empty or for its prefix.
    r.out = process.readAllStandardOutput().toStdString();
    r.err = process.readAllStandardError().toStdString();
    return r;
}

TEST(DemoInstallation, IsUploadedTrackedAndSummarisedThroughTheRealPrograms)
{
    const struct {
        const char *name;
        QStringList options;
        // The alternate host adds a second mailbox, so two installations receive files instead of
        // one.
        int mailboxes; // that received files
    } cases[] = {
        {"standard host", {}, 1},
        {"alternate host in French", {"--alternate-host", "--language", "FR"}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir store, base, runtime;
        // A fresh data centre is started for each case, so the counts read from its state belong
        // to that case alone.
        test::DataCentre dc(store.path());
        ASSERT_TRUE(dc.running());
        const std::string home = base.file("demo");
        // Both lambdas run against the same home and runtime directory, so the tool and zepxmit
        // see one installation.
        const auto tool = [&](const QStringList &args) { return runProgram(ZEP_DEMODATA, args, home, runtime.path()); };
        const auto program = [&](const char *job) { return runProgram(ZEPXMIT, {job}, home, runtime.path()); };

        // The tool finds the language table and the print libraries where the build put them.
        QStringList args = {"install", QString::fromStdString(home), "--days", "3", "--shipments", "30",
                            "--url", QString::fromStdString(dc.url())};
        // The case's options are appended after the URL, so the two cases differ only in these
        // arguments.
        args += c.options;
        const Outcome made = tool(args);
        ASSERT_EQ(made.exitCode, 0) << made.err;
        // A successful install must write nothing to stderr.
        EXPECT_EQ(made.err, "");
        for (const char *file : {"LANGUAGE.DBF", "QORPE32.DLL", "QORLB32.DLL", "QORCD32.DLL", "QORCU32.DLL"})
            EXPECT_TRUE(fs::exists(home + "/" + file)) << file;

        // Commissioning must come before the upload, because uploading needs the mailboxes that /C
        // creates.
        for (const char *job : {"/C", "/U"}) {
            const Outcome r = program(job);
            EXPECT_EQ(r.exitCode, 0) << job << "\n" << r.err;
            EXPECT_EQ(r.err.find("table error"), std::string::npos) << job << "\n" << r.err;
        }
        // Three days give three manifests, and the upload must have succeeded and marked each one
        // sent.
        EXPECT_EQ(column(home + "/pldstat.dbf", "ERRMSG"),
                  (std::vector<std::string>{"Successful", "Successful", "Successful"}));
        EXPECT_EQ(column(home + "/pldstat.dbf", "SENT"), (std::vector<std::string>{"T", "T", "T"}));
        const QJsonObject state = QJsonDocument::fromJson(dc.state()).object();
        EXPECT_EQ(state["files"].toInteger(), 3);
        int receiving = 0;
        for (const QJsonValue &i : state["installations"].toArray())
            receiving += i["files"].toInteger() > 0 ? 1 : 0;
        EXPECT_EQ(receiving, c.mailboxes);

        // One package delivered; every number of the sent manifests is known to the data centre.
        const std::string firstPackage = readFile(store.file("packages.txt")).substr(0, 18);
        ASSERT_EQ(dc.admin("deliver?track=" + firstPackage), 200);
        const Outcome tracked = tool({"track", QString::fromStdString(home)});
        ASSERT_EQ(tracked.exitCode, 0) << tracked.err;
        std::smatch counts;
        // Equal first three counts mean every tracked number was new and answered, with none
        // unknown and exactly the one delivered.
        ASSERT_TRUE(std::regex_search(tracked.out, counts,
                                      std::regex(R"(tracked (\d+) numbers \((\d+) new\): (\d+) answered, 0 unknown)"
                                                 R"( to the data centre, 1 delivered)")))
            << tracked.out;
        EXPECT_EQ(counts[1].str(), counts[2].str());
        EXPECT_EQ(counts[1].str(), counts[3].str());
        // The tool must have tracked as many numbers as the data centre holds packages.
        EXPECT_EQ(std::stol(counts[1].str()), state["packages"].toInteger());

        const Outcome summary = tool({"summary", QString::fromStdString(home)});
        ASSERT_EQ(summary.exitCode, 0) << summary.err;
        for (const std::string &expected :
             {std::string("3 of 3 manifests sent"), std::string("pld1.txt"), std::string("pld3.txt"),
              std::string("refused files listed in control.zep: 0"), std::string("1 delivered"),
              "Data centre   " + dc.url()})
            EXPECT_NE(summary.out.find(expected), std::string::npos) << expected << " in\n" << summary.out;
        // Every mailbox the data centre knows must be named in the summary.
        for (const QJsonValue &i : state["installations"].toArray()) // the mailboxes commissioning made
            EXPECT_NE(summary.out.find(i["mailbox"].toString().toStdString()), std::string::npos) << summary.out;
    }
}

TEST(DemoTool, RefusesWhatItCannotDo)
{
    TempDir base, runtime;
    const std::string empty = base.file("empty");
    // "empty" is a directory with no installation, and "taken" is a plain file where a directory
    // is expected.
    fs::create_directories(empty);
    test::writeFile(base.file("taken"), "");
    const QString dir = QString::fromStdString(base.file("demo"));
    const struct {
        QStringList args;
        int exitCode;
    } cases[] = {
        {{}, 1},
        {{"install"}, 1},
        {{"frobnicate", dir}, 1},
        {{"install", dir, "--days", "0"}, 1},
        {{"install", dir, "--language", "DE"}, 1},
        {{"install", dir, "--shipments"}, 1},
        {{"install", dir, "--colour", "blue"}, 1},
        {{"day", dir, "--shipments", "3"}, 1},
        {{"day", dir, "--date", "20250230", "--shipments", "3"}, 1},
        {{"install", QString::fromStdString(base.path())}, 2}, // not empty
        {{"install", QString::fromStdString(base.file("taken"))}, 2}, // not a directory
        {{"day", QString::fromStdString(empty), "--date", "20250314", "--shipments", "3"}, 2},
        {{"summary", QString::fromStdString(empty)}, 2},
        {{"track", QString::fromStdString(empty)}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // The home passed here is the base directory, which holds only what this test made.
        const Outcome r = runProgram(ZEP_DEMODATA, c.args, base.path(), runtime.path());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        // rfind with position 0 finds the prefix only at the start, so every refusal must begin
        // its stderr with the tool's name.
        EXPECT_EQ(r.err.rfind("zep-demodata: ", 0), 0u) << r.err;
    }
    // None of the refused commands may have created the installation directory.
    EXPECT_FALSE(fs::exists(base.file("demo")));
}

} // namespace
} // namespace zep
