/*
 * Checks the language helpers and the tool that builds the language table. pickLanguage chooses
 * between two texts, formKey lays out a fixed-width caption key, and messageText looks up a
 * message by language and number in a table found in a given directory. The tool is run as a child
 * process through the shell, and the test checks its exit status, its merged output and the table
 * it leaves, using messageText to read that table back.
 */
#include "i18n/Language.h"

#include "platform/FileNames.h"
#include "tests/support/Tables.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace zep {
namespace {

// The character widths match the key layout formKey is checked against below (2, 20, 43 and 8).
// MSGNUM holds five digits, so 99999 is the highest number a row can carry.
constexpr const char *kSchema = "LANGUAGE C(2); MSGNUM N(5); FORMNAME C(20); COMPNAME C(43); PROPNAME C(8); TEXT C(254)";

TEST(PickLanguage, FrenchOnlyForExactlyFR)
{
    struct Case {
        const char *language;
        const char *text;
    };
    // Only the exact two capitals pick the second text. Lower or mixed case, an empty code, a
    // longer code and a leading blank all fall back to the first text.
    const Case cases[] = {
        {"FR", "Livr\xE9"}, {"fr", "Delivered"}, {"Fr", "Delivered"}, {"US", "Delivered"},
        {"", "Delivered"},  {"FRA", "Delivered"}, {" FR", "Delivered"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(pickLanguage(c.language, "Delivered", "Livr\xC3\xA9"), c.text); // UTF-8 in, Windows-1252 out
    }
}

TEST(FormKey, FixedWidthsOfTheTrimmedNames)
{
    // Blanks and tabs around each name are trimmed, then each name is padded. TrackForm is 9 long,
    // so 11 blanks bring it to 20. lblStatus gets 34 to reach 43, and Caption gets 1 to reach 8.
    const std::string key = formKey(" FR ", " TrackForm ", "lblStatus\t", "Caption");
    EXPECT_EQ(key, "FR" + std::string("TrackForm") + std::string(11, ' ') + "lblStatus" + std::string(34, ' ')
                       + "Caption ");
    // Names longer than their widths are kept whole rather than cut, so the key is 2 + 25 + 50 + 8
    // = 85 characters.
    EXPECT_EQ(formKey("US", std::string(25, 'F'), std::string(50, 'C'), "Hint").size(), 2u + 25 + 50 + 8);
}

TEST(MessageText, SeeksLanguageAndNumber)
{
    test::TempDir dir;
    // The US row carries trailing blanks that the lookup drops. The number-0 row names a form, so
    // caption rows share the table with plain messages.
    test::createTable(dir.file("Language.dbf"), kSchema,
                      {{"US", "5316", "", "", "", "Delivered   "},
                       {"FR", "5316", "", "", "", "Livr\xE9"},
                       {"US", "0", "TrackForm", "lblStatus", "Caption", "Status"},
                       {"FR", "12", "", "", "", "douze"},
                       {"FR", "99999", "", "", "", "dernier"}});
    struct Case {
        const char *language;
        int number;
        const char *text;
    };
    // A row must match both columns exactly. US 12 gives nothing although FR 12 exists, no US 9999
    // row exists, and lowercase fr does not find the FR row.
    const Case cases[] = {
        {"US", 5316, "Delivered"}, {"FR", 5316, "Livr\xE9"}, {"FR", 12, "douze"},   {"FR", 99999, "dernier"},
        {"US", 12, ""},            {"FR", 1, ""},            {"US", 9999, ""},      {"fr", 5316, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.number));
        EXPECT_EQ(messageText(c.language, c.number, dir.path()), c.text);
    }
}

TEST(MessageText, AMissingTableGivesTheEmptyText)
{
    test::TempDir dir;
    EXPECT_EQ(messageText("US", 5316, dir.path()), "");
    EXPECT_EQ(messageText("US", 5316, dir.file("nowhere")), "");
}

TEST(ShippedLanguageTable, HoldsTheMessagesInBothLanguages)
{
    // ZEP_LANGUAGE_TABLE is the table's full path, while messageText takes the directory that
    // holds it.
    const std::string dir = dirName(ZEP_LANGUAGE_TABLE);
    const int numbers[] = {5316, 5317, 5404, 5405, 5406, 5407, 5408, 5409, 5421,
                           5422, 5423, 5424, 5425, 5426, 8207, 8208};
    for (int number : numbers) {
        for (const char *language : {"US", "FR"}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(number));
            EXPECT_NE(messageText(language, number, dir), "");
        }
    }
    EXPECT_EQ(messageText("FR", 5316, dir), "Livr\xE9"); // stored as Windows-1252
}

// zep_mklang on a source in a fresh directory: its exit status and what it printed.
struct ToolRun {
    int status = -1;
    std::string output;
};

ToolRun runMklang(const std::string &source, const std::string &table)
{
    // The status stays -1 when popen cannot start the shell or when the child does not exit
    // normally.
    ToolRun run;
    // Each path is single-quoted for the shell, and 2>&1 sends the tool's error text into the pipe
    // so it ends up in output.
    const std::string command = "'" + std::string(ZEP_MKLANG) + "' '" + source + "' '" + table + "' 2>&1";
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        run.output.append(buffer, n);
    // pclose returns a wait status, not the exit code, so WEXITSTATUS is read only when WIFEXITED
    // says the child ended normally.
    const int rc = ::pclose(pipe);
    run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return run;
}

TEST(Mklang, BuildsTheTableFromAGoodSource)
{
    test::TempDir dir;
    // The source has CRLF line ends, a # comment line and a blank line. A message line gives the
    // number, and each LANG: line gives that language's text in UTF-8.
    test::writeFile(dir.file("language.txt"), "# test\r\n\r\nmessage 7\r\nUS: Euro\r\nFR: \xE2\x82\xAC \xC3\xA9t\xC3\xA9\r\n");
    const ToolRun run = runMklang(dir.file("language.txt"), dir.file("LANGUAGE.DBF"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(messageText("US", 7, dir.path()), "Euro");
    EXPECT_EQ(messageText("FR", 7, dir.path()), "\x80 \xE9t\xE9");
}

TEST(Mklang, RefusesABadSourceNamingTheLine)
{
    struct Case {
        const char *what;
        const char *source;
        const char *line;
    };
    const Case cases[] = {
        {"text before any head line", "# comment\n\nUS: orphan\nmessage 1\nUS: x\n", ":3:"},
        {"character outside Windows-1252", "message 1\nUS: ok\nFR: \xE2\x82\xAC ok\nmessage 2\nUS: \xE4\xB8\xAD\n", ":5:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        test::writeFile(dir.file("language.txt"), c.source);
        const ToolRun run = runMklang(dir.file("language.txt"), dir.file("LANGUAGE.DBF"));
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.output.find("language.txt" + std::string(c.line)), std::string::npos) << run.output;
        EXPECT_FALSE(pathExists(dir.file("LANGUAGE.DBF")));
    }
}

} // namespace
} // namespace zep
