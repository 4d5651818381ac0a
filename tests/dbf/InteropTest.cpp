// Interoperability with other dBASE software: tables written by python's dbf module read
// through our data layer, tables written by our engine read by python's dbfread, and the
// zepdbf tool from schema and CSV to table and back. The python scripts are in interop/.
#include "data/TableAccess.h"
#include "dbf/Table.h"
#include "platform/Cp1252.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#ifndef ZEPDBF_PATH
#error "ZEPDBF_PATH must name the zepdbf executable"
#endif

namespace zep {
namespace {

using namespace std::chrono;
using test::readFile;
using test::TempDir;
using test::writeFile;

// The interpreter path is fixed, and the fixtures skip when it lacks the needed module.
const std::string kPython = "/usr/bin/python3";

// Wraps the text in single quotes. Each embedded quote closes the quoting, adds an escaped quote
// and reopens, so "it's" becomes 'it'\''s'.
std::string shellQuoted(const std::string &s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Outcome {
    // Holds the exit code, or -1 when `system` could not run the shell or the command ended
    // without a normal exit, such as on a signal.
    int status = -1; // exit code; -1 when the command did not exit normally
    std::string out;
    std::string err;
};

// Runs a shell command line, capturing its standard output and error.
Outcome runCommand(const std::string &line)
{
    // Output goes through files in a temporary folder, which are read back before `capture` leaves
    // scope.
    TempDir capture;
    Outcome r;
    const int status = std::system((line + " >" + shellQuoted(capture.file("out")) + " 2>"
                                    + shellQuoted(capture.file("err"))).c_str());
    // WIFEXITED rules out deaths by signal. The shell's own failures, such as 127 for a missing
    // program, still count as exit codes here.
    r.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(capture.file("out"));
    r.err = readFile(capture.file("err"));
    return r;
}

bool pythonHas(const std::string &module)
{
    // The module counts as present when importing it exits with status 0.
    return runCommand(kPython + " -c " + shellQuoted("import " + module)).status == 0;
}

// The interop/ scripts beside this file; ctest names the folder, a direct run finds it
// from the source path.
std::string script(const std::string &name)
{
    // ZEP_TEST_SOURCE_DIR takes priority. Otherwise the folder comes from `__FILE__`, which holds
    // the path the compiler was given.
    const char *dir = std::getenv("ZEP_TEST_SOURCE_DIR");
    const std::string base = dir ? dir : std::filesystem::path(__FILE__).parent_path().string();
    return base + "/interop/" + name;
}

Outcome runScript(const std::string &name, const std::string &args)
{
    return runCommand(kPython + " " + shellQuoted(script(name)) + " " + args);
}

std::string latin(const std::string &utf8)
{
    // Table text is Windows-1252, so UTF-8 expectations are converted before comparison. "Café"
    // becomes five bytes this way.
    return utf8ToCp1252(utf8);
}

// ---- python's dbf writes, our engine reads ----------------------------------------------

// The records write_tables.py writes into db3.dbf and fp.dbf.
struct WrittenRecord {
    const char *name; // UTF-8
    const char *amount;
    double amountValue;
    const char *neg;
    double negValue;
    const char *rate;
    double rateValue;
    bool ok;
    year_month_day when;
    const char *whenText;
    std::string notes; // UTF-8
    const char *lead;
    bool deleted;
};

std::string longMemo()
{
    // Yields 700 digits cycling 0–9 plus "é", which is 702 bytes in UTF-8 and 701 after
    // conversion.
    std::string text;
    for (int i = 0; i < 700; ++i)
        text += static_cast<char>('0' + i % 10);
    return text + "é";
}

std::vector<WrittenRecord> writtenRecords()
{
    // Record 2 is marked deleted. Record 3 carries the long memo, the widest numbers and an empty
    // `lead` counterpart.
    return {
        {"Café", "1234.50", 1234.5, "-7.5", -7.5, "3.2500", 3.25, true, 2024y / 2 / 29, "20240229",
         "memo one\r\nline two", "1Z999AA1012", false},
        {"trailing", "-0.50", -0.5, "-99.9", -99.9, "-0.0010", -0.001, false, 1999y / 12 / 31, "19991231",
         "", "X", true},
        {"Twelve chars", "9999999.99", 9999999.99, "-0.1", -0.1, "1000000.0000", 1000000.0, true,
         2000y / 1 / 1, "20000101", longMemo(), "LAST", false},
    };
}

class PythonDbfTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A missing module skips the test instead of failing it. The script then writes db3.dbf,
        // fp.dbf and wide.dbf into `m_dir`.
        if (!pythonHas("dbf"))
            GTEST_SKIP() << kPython << " has no dbf module (Debian package python3-dbf)";
        const Outcome r = runScript("write_tables.py", shellQuoted(m_dir.path()));
        ASSERT_EQ(r.status, 0) << r.err;
    }

    TempDir m_dir;
    // Declared after `m_dir`, so the folder exists before the session is opened.
    std::unique_ptr<DataSession> m_session = OpenData();
};

TEST_F(PythonDbfTables, EveryValueReadsBackAsWritten)
{
    const std::vector<WrittenRecord> expected = writtenRecords();
    for (const char *kind : {"db3", "fp"}) {
        SCOPED_TRACE(kind);
        DataTable *t = mOpen(*m_session, m_dir.file(kind), "");
        ASSERT_NE(t, nullptr) << m_session->lastErrorMessage();
        ASSERT_EQ(d4recCount(t), static_cast<long>(expected.size()));
        // `d4field` gives the field's position: LEADTRACKNO is the eighth field.
        EXPECT_EQ(d4field(t, "LEADTRACKNO"), 8);
        size_t i = 0;
        // Walks from the first record in physical order. The deleted record 2 is visited too,
        // which is why `deleted` is compared for every record and `i` must end at 3.
        for (int rc = d4top(t); rc == r4success; rc = d4skip(t, 1), ++i) {
            ASSERT_LT(i, expected.size());
            const WrittenRecord &e = expected[i];
            SCOPED_TRACE("record " + std::to_string(i + 1));
            EXPECT_EQ(fetch(t, "NAME"), latin(e.name));
            EXPECT_EQ(fetch(t, "AMOUNT"), e.amount);
            EXPECT_DOUBLE_EQ(dfetch(t, "AMOUNT"), e.amountValue);
            EXPECT_EQ(fetch(t, "NEG"), e.neg);
            EXPECT_DOUBLE_EQ(dfetch(t, "NEG"), e.negValue);
            EXPECT_EQ(fetch(t, "RATE"), e.rate);
            EXPECT_DOUBLE_EQ(dfetch(t, "RATE"), e.rateValue);
            EXPECT_EQ(tfetch(t, "OK"), e.ok);
            EXPECT_EQ(dtfetch(t, "WHEN"), e.when);
            EXPECT_EQ(fetch(t, "WHEN"), e.whenText);
            EXPECT_EQ(fetch(t, "NOTES"), latin(e.notes));
            EXPECT_EQ(fetch(t, "LEADTRACKNO"), e.lead);
            EXPECT_EQ(d4deleted(t), e.deleted);
        }
        EXPECT_EQ(i, expected.size());
        // Zero here shows that none of the fetches above set an error on the session.
        EXPECT_EQ(m_session->lastErrorCode(), 0) << m_session->lastErrorMessage();
        d4close(t);
    }
}

TEST_F(PythonDbfTables, TableOfMoreThan128FieldsReadsAtBothEnds)
{
    DataTable *t = mOpen(*m_session, m_dir.file("wide.dbf"), "");
    ASSERT_NE(t, nullptr) << m_session->lastErrorMessage();
    // F160 at position 160 confirms that every field past 128 was read from the header.
    EXPECT_EQ(d4field(t, "F160"), 160);
    ASSERT_EQ(d4recCount(t), 2);
    for (int r = 1; r <= 2; ++r) {
        ASSERT_EQ(d4go(t, r), r4success);
        // Fields 128 and 129 sit on either side of the 128 boundary, and 1, 2, 159 and 160 sit at
        // the ends. For record 2, field 160 the expected value is "r2 f160".
        for (int f : {1, 2, 128, 129, 159, 160}) {
            // "F160" plus its terminator fits in 8 bytes, and "r2 f160" plus its terminator fits
            // in 16.
            char name[8], value[16];
            std::snprintf(name, sizeof name, "F%03d", f);
            std::snprintf(value, sizeof value, "r%d f%03d", r, f);
            EXPECT_EQ(fetch(t, name), value);
        }
    }
    EXPECT_EQ(m_session->lastErrorCode(), 0) << m_session->lastErrorMessage();
}

// ---- our engine writes, python's dbfread reads ------------------------------------------

class DbfreadReads : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without dbfread the test is skipped rather than failed.
        if (!pythonHas("dbfread"))
            GTEST_SKIP() << kPython << " has no dbfread module (Debian package python3-dbfread)";
    }

    // The lines read_table.py prints for the table.
    std::vector<std::string> readBack()
    {
        // A failed script is recorded with EXPECT, so the lines are still returned and compared.
        const Outcome r = runScript("read_table.py", shellQuoted(m_path));
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> lines;
        // Splits on '\n'. A final newline adds no empty entry, because `start` then reaches the
        // end: "a\nb\n" gives "a" and "b".
        for (size_t start = 0; start < r.out.size();) {
            const size_t end = r.out.find('\n', start);
            lines.push_back(r.out.substr(start, end - start));
            start = end == std::string::npos ? r.out.size() : end + 1;
        }
        return lines;
    }

    TempDir m_dir;
    std::string m_path = m_dir.file("ours.dbf");
    std::unique_ptr<DataSession> m_session = OpenData();
};

TEST_F(DbfreadReads, EveryValueAndDeletionFlagBeforeAndAfterPack)
{
    std::string error;
    // C, N, L and D fields only, so no memo file is created.
    ASSERT_TRUE(dbf::Table::create(m_path,
                                   {{"NAME", 'C', 20, 0},
                                    {"AMOUNT", 'N', 10, 2},
                                    {"OK", 'L', 1, 0},
                                    {"WHEN", 'D', 8, 0},
                                    {"LEADTRACKNO", 'C', 11, 0}},
                                   error))
        << error;

    struct Row {
        const char *name; // UTF-8
        double amount;
        bool ok;
        const char *when;
        const char *lead;
        bool deleted;
    };
    // The first name holds a comma, an accent and quotes. The second row is deleted after it is
    // filled. The third has leading blanks and an empty date and tracking number.
    const Row rows[] = {
        {"Café, \"quoted\"", 1234.5, true, "20240229", "1Z999AA1012", false},
        {"to be deleted", -0.25, false, "19991231", "X", true},
        {"  indented", -7, false, "", "", false},
    };
    DataTable *t = mOpen(*m_session, m_path, "");
    ASSERT_NE(t, nullptr) << m_session->lastErrorMessage();
    for (const Row &row : rows) {
        ASSERT_EQ(d4appendBlank(t), r4success);
        EXPECT_EQ(replace(t, "NAME", latin(row.name)), r4success);
        EXPECT_EQ(dreplace(t, "AMOUNT", row.amount), r4success);
        EXPECT_EQ(treplace(t, "OK", row.ok), r4success);
        EXPECT_EQ(replace(t, "WHEN", row.when), r4success);
        EXPECT_EQ(replace(t, "LEADTRACKNO", row.lead), r4success);
        if (row.deleted) {
            EXPECT_EQ(d4delete(t), r4success);
        }
    }
    ASSERT_EQ(d4close(t), r4success);

    // The expected lines put the deleted record after the live ones. The empty date reads as null,
    // and -7 reads as -7.0.
    const std::string header = R"({"version": 3, "fields": [["NAME", "C", 20, 0], ["AMOUNT", "N", 10, 2], )"
                               R"(["OK", "L", 1, 0], ["WHEN", "D", 8, 0], ["LEADTRACKNO", "C", 11, 0]]})";
    const std::string first = R"({"deleted": false, "values": {"NAME": "Café, \"quoted\"", "AMOUNT": 1234.5, )"
                              R"("OK": true, "WHEN": "2024-02-29", "LEADTRACKNO": "1Z999AA1012"}})";
    const std::string third = R"({"deleted": false, "values": {"NAME": "  indented", "AMOUNT": -7.0, )"
                              R"("OK": false, "WHEN": null, "LEADTRACKNO": ""}})";
    const std::string deleted = R"({"deleted": true, "values": {"NAME": "to be deleted", "AMOUNT": -0.25, )"
                                R"("OK": false, "WHEN": "1999-12-31", "LEADTRACKNO": "X"}})";
    EXPECT_EQ(readBack(), (std::vector<std::string>{header, first, third, deleted}));

    t = mOpen(*m_session, m_path, "");
    ASSERT_NE(t, nullptr) << m_session->lastErrorMessage();
    // After the pack, the deleted record is gone from the file, and dbfread no longer lists it.
    ASSERT_EQ(d4pack(t), r4success);
    ASSERT_EQ(d4close(t), r4success);
    EXPECT_EQ(readBack(), (std::vector<std::string>{header, first, third}));
}

// ---- zepdbf ---------------------------------------------------------------------------

class Zepdbf : public ::testing::Test {
protected:
    // Runs the built zepdbf program through the shell, with `args` already quoted by the caller.
    Outcome zepdbf(const std::string &args) { return runCommand(shellQuoted(ZEPDBF_PATH) + " " + args); }

    // The names of the files in the test's directory.
    std::set<std::string> files() const
    {
        // Lists only file names. The tests compare them against an exact set to prove that no
        // stray or partial files remain.
        std::set<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(m_dir.path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    TempDir m_dir;
    std::string m_table = m_dir.file("COUNTRY.DBF");
    std::string m_schema = m_dir.file("country.schema");
    std::string m_csv = m_dir.file("rows.csv");
};

// Includes a comment line, a blank line, spaces around values and a CR LF line end, and the create
// must accept all of them. The record length is 1 (deletion flag) + 2+30+8+1+8 = 50 bytes. The
// header length is 32 + 5×32 + 1 = 193 bytes, matching what struct prints below.
constexpr const char *kSchema =
    "# The countries of the demo.\n"
    "CODE,C,2\n"
    "\n"
    " NAME , C , 30\n"
    "POP,N,8,1\r\n"
    "EU,L,1\n"
    "SINCE,D,8\n";

TEST_F(Zepdbf, CreatesFromSchemaAndCsvThenDumpsInRecordAndTagOrder)
{
    writeFile(m_schema, kSchema);
    // Columns in another order, one field (SINCE) left out for one row, quoting, accents,
    // a line break inside a value, CR LF row ends and a deleted row.
    writeFile(m_csv,
              "name,CODE,pop,_DELETED,EU,SINCE\r\n"
              "France,FR,67.8,,T,19580101\r\n"
              "\"Côte d'Ivoire, \"\"CI\"\"\",CI,27.5,,f,19600807\r\n"
              "Atlantis,AT,,*,,\r\n"
              "\"Two\nlines\",BE,-1,,Y,\r\n");
    // "-" makes create read the CSV rows from standard input.
    const Outcome created = zepdbf("create " + shellQuoted(m_table) + " " + shellQuoted(m_schema) + " - <" + shellQuoted(m_csv));
    ASSERT_EQ(created.status, 0) << created.err;
    EXPECT_EQ(created.err, "");

    // The path has no extension and differs in case from COUNTRY.DBF, yet the dump still finds the
    // table.
    const Outcome dumped = zepdbf("dump " + shellQuoted(m_dir.file("country")));
    EXPECT_EQ(dumped.status, 0) << dumped.err;
    // The deleted Atlantis row is left out. Logical values come out as T or F, with "Y" read as T
    // and "f" and empty as F. The -1 comes out as -1.0 in a field with one decimal.
    EXPECT_EQ(dumped.out, "CODE,NAME,POP,EU,SINCE\n"
                          "FR,France,67.8,T,19580101\n"
                          "CI,\"Côte d'Ivoire, \"\"CI\"\"\",27.5,F,19600807\n"
                          "BE,\"Two\nlines\",-1.0,T,\n");

    const Outcome withDeleted = zepdbf("dump --deleted " + shellQuoted(m_table));
    EXPECT_EQ(withDeleted.status, 0) << withDeleted.err;
    EXPECT_EQ(withDeleted.out, "_DELETED,CODE,NAME,POP,EU,SINCE\n"
                               ",FR,France,67.8,T,19580101\n"
                               ",CI,\"Côte d'Ivoire, \"\"CI\"\"\",27.5,F,19600807\n"
                               "*,AT,Atlantis,,F,\n"
                               ",BE,\"Two\nlines\",-1.0,T,\n");

    // The lower-case tag name finds the CODE order, which gives BE, CI, FR.
    const Outcome ordered = zepdbf("dump " + shellQuoted(m_table) + " --tag code");
    EXPECT_EQ(ordered.status, 0) << ordered.err;
    EXPECT_EQ(ordered.out, "CODE,NAME,POP,EU,SINCE\n"
                           "BE,\"Two\nlines\",-1.0,T,\n"
                           "CI,\"Côte d'Ivoire, \"\"CI\"\"\",27.5,F,19600807\n"
                           "FR,France,67.8,T,19580101\n");

    const Outcome unknownTag = zepdbf("dump " + shellQuoted(m_table) + " --tag TRACK");
    // Naming an unknown tag exits with 2, prints its message on standard error and writes nothing
    // to standard output.
    EXPECT_EQ(unknownTag.status, 2);
    EXPECT_NE(unknownTag.err.find("no tag TRACK"), std::string::npos) << unknownTag.err;
    EXPECT_EQ(unknownTag.out, "");

    const Outcome layout = zepdbf("struct " + shellQuoted(m_table));
    EXPECT_EQ(layout.status, 0) << layout.err;
    EXPECT_EQ(layout.out, "version: 0x03 (dBASE III/IV or FoxPro, no memo)\n"
                          "records: 4\n"
                          "header length: 193\n"
                          "record length: 50\n"
                          "fields: 5\n"
                          "name        type  width  decimals  offset\n"
                          "CODE        C         2         0       1\n"
                          "NAME        C        30         0       3\n"
                          "POP         N         8         1      33\n"
                          "EU          L         1         0      41\n"
                          "SINCE       D         8         0      42\n");
    // Create left only the table beside the inputs.
    EXPECT_EQ(files(), (std::set<std::string>{"COUNTRY.DBF", "country.schema", "rows.csv"}));
}

TEST_F(Zepdbf, BadRowExitsWithItsLineAndLeavesNoTable)
{
    struct Case {
        const char *what;
        const char *csv;
        const char *message; // after "<csv>:"
    };
    const Case cases[] = {
        {"number too wide", "CODE,POP\nFR,67.8\nDE,123456789\n", "3: the value 123456789 does not fit field POP"},
        {"unknown column", "CODE,CAPITAL\nFR,Paris\n", "1: unknown column \"CAPITAL\""},
        {"bad date", "CODE,SINCE\nFR,19580101\nDE,19581332\n", "3: \"19581332\" is not a date"},
        {"line count after a quoted line break", "CODE,NAME,SINCE\nFR,\"two\nlines\",19580101\nDE,x,2024\n",
         "4: \"2024\" is not a date"},
        {"text too long", "CODE\nFRA\n", "2: \"FRA\" is 3 bytes long but field CODE holds 2"},
        {"character outside Windows-1252", "NAME\n\xE2\x82\xACuro \xE2\x86\x92\n", "2: \"\xE2\x82\xACuro ?\""},
        {"row too short", "CODE,NAME\nFR\n", "2: the row has 1 values but the first row names 2 columns"},
        {"unclosed quote", "CODE,NAME\nFR,\"France\n", "2: a quoted value is not closed"},
    };
    writeFile(m_schema, kSchema);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(m_csv, c.csv);
        const std::string command = "create " + shellQuoted(m_table) + " " + shellQuoted(m_schema) + " " + shellQuoted(m_csv);
        const Outcome r = zepdbf(command);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("zepdbf: " + m_csv + ":" + c.message, 0), 0u) << r.err;
        EXPECT_EQ(files(), (std::set<std::string>{"country.schema", "rows.csv"}));

        // An existing table of that name is left as it was.
        writeFile(m_table, "not replaced");
        EXPECT_EQ(zepdbf(command).status, 2);
        EXPECT_EQ(readFile(m_table), "not replaced");
        std::filesystem::remove(m_table);
    }
}

TEST_F(Zepdbf, BadSchemaNamesItsLine)
{
    struct Case {
        const char *schema;
        const char *message; // after "<schema>:"
    };
    const Case cases[] = {
        {"CODE,C,2\nNAME,C\n", "2: expected NAME,TYPE,WIDTH[,DECIMALS]"},
        {"CODE,C,2\n# memo\nNOTES,M,10\n", "3: field NOTES: type M cannot be created"},
        {"CODE,C,2\nPOP,N,eight\n", "2: the width \"eight\" is not a whole number"},
        {"CODE,C,2\nNAME,C,30\ncode,C,3\n", "3: field code is named twice"},
        {"# nothing\n\n", " no fields"},
    };
    writeFile(m_csv, "CODE\nFR\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.schema);
        writeFile(m_schema, c.schema);
        const Outcome r = zepdbf("create " + shellQuoted(m_table) + " " + shellQuoted(m_schema) + " " + shellQuoted(m_csv));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("zepdbf: " + m_schema + ":" + c.message, 0), 0u) << r.err;
        EXPECT_EQ(files(), (std::set<std::string>{"country.schema", "rows.csv"}));
    }
}

TEST_F(Zepdbf, UsageAndFileErrorsHaveTheirExitCodes)
{
    struct Case {
        const char *args;
        int status;
    };
    const Case cases[] = {
        {"", 1},
        {"list x.dbf", 1},
        {"dump", 1},
        {"dump x.dbf --tag", 1},
        {"dump x.dbf --sorted", 1},
        {"struct a.dbf b.dbf", 1},
        {"create x.dbf schema", 1},
        {"struct missing.dbf", 2},
        {"dump missing.dbf", 2},
        {"create x.dbf missing.schema missing.csv", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = runCommand("cd " + shellQuoted(m_dir.path()) + " && " + shellQuoted(ZEPDBF_PATH) + " " + c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err.rfind("zepdbf: ", 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // --help is the one case that writes usage to standard output and exits with 0.
    const Outcome help = zepdbf("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: zepdbf struct FILE\n", 0), 0u) << help.out;
}

} // namespace
} // namespace zep
