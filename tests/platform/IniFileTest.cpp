/*
 * Tests IniFile reading, writing and reloading against files in temporary directories. Reads go
 * through readString, readInteger, readBool and hasKey, with section and key names matched without
 * regard to case. Writes go through writeString, writeInteger, writeBool and writeEntries. They
 * must change only the lines they touch, keep the file's line ends and mode, and leave no other
 * file in the directory. An IniFile notices when its file changes on disk, and each write starts
 * from the file's current contents.
 */
#include "platform/IniFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

namespace zep {
namespace {

namespace fs = std::filesystem;

// Whether permission bits bind this process (they do not for root).
bool permissionsBind(const std::string &readOnlyDir)
{
    const std::string probe = readOnlyDir + "/probe";
    // Creating a file in the read-only directory succeeds only when permission bits are ignored.
    // Any failure to open counts as binding, and a successful probe file is removed again.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0)
        return true;
    ::close(fd);
    ::unlink(probe.c_str());
    return false;
}

TEST(IniFileRead, ValuesIntegersAndDefaults)
{
    test::TempDir dir;
    // 3000 characters exceed IniFile::kMaxValue, so the value read back is cut to that length.
    const std::string longValue(3000, 'x');
    test::writeFile(dir.file("host.ini"),
                    "; host settings\r\n"
                    "[Shipper]\r\n"
                    "Name = Acme Freight  \r\n"
                    "Count=42\r\n"
                    "count=99\r\n" // the first occurrence counts
                    "  Spaced\t=\tv  w \r\n"
                    "Neg=-17\r\nPlus=+5\r\nHex=0x1F\r\nHexUp=0XfF\r\nAllBits=0xFFFFFFFF\r\n"
                    "Max=2147483647\r\nMin=-2147483648\r\nTooBig=2147483648\r\nTooSmall=-2147483649\r\n"
                    "HexTooBig=0x100000000\r\nMixed=12abc\r\nInner=1 2\r\nBareHex=0x\r\nNegHex=-0x10\r\n"
                    "SignOnly=-\r\nTwoSigns=--5\r\nBlank=   \r\nEmpty=\r\n"
                    "Equals= a=b =c\r\n"
                    "Long=" + longValue + "\r\n"
                    ";Commented=yes\r\n"
                    "NoEquals\r\n"
                    "\r\n"
                    "[ Other ]\r\n"
                    "Name=second");
    const IniFile ini(dir.file("HOST.INI")); // the file is found without regard to case

    struct Case {
        const char *section;
        const char *key;
        std::string text; // readString with default "dflt"
        long number;      // readInteger with default -7
    };
    // Values are trimmed of spaces and tabs at both ends, while inner whitespace and later '='
    // signs stay. An integer must be the whole value: decimal within the signed 32-bit range, or
    // 0x with up to 32 bits read as a two's-complement pattern, so 0xFFFFFFFF is -1. A sign before
    // hex, trailing text, and empty or blank values all give the default. Commented lines and
    // lines without '=' define nothing.
    const Case cases[] = {
        {"Shipper", "Name", "Acme Freight", -7},
        {"SHIPPER", "nAME", "Acme Freight", -7},
        {"shipper", "COUNT", "42", 42},
        {"Shipper", "spaced", "v  w", -7},
        {"Shipper", "Neg", "-17", -17},
        {"Shipper", "Plus", "+5", 5},
        {"Shipper", "Hex", "0x1F", 31},
        {"Shipper", "HexUp", "0XfF", 255},
        {"Shipper", "AllBits", "0xFFFFFFFF", -1}, // hexadecimal is a 32-bit pattern
        {"Shipper", "Max", "2147483647", 2147483647},
        {"Shipper", "Min", "-2147483648", -2147483648L},
        {"Shipper", "TooBig", "2147483648", -7},
        {"Shipper", "TooSmall", "-2147483649", -7},
        {"Shipper", "HexTooBig", "0x100000000", -7},
        {"Shipper", "Mixed", "12abc", -7},
        {"Shipper", "Inner", "1 2", -7},
        {"Shipper", "BareHex", "0x", -7},
        {"Shipper", "NegHex", "-0x10", -7},
        {"Shipper", "SignOnly", "-", -7},
        {"Shipper", "TwoSigns", "--5", -7},
        {"Shipper", "Blank", "", -7},
        {"Shipper", "Empty", "", -7},
        {"Shipper", "Equals", "a=b =c", -7},
        {"Shipper", "Long", longValue.substr(0, IniFile::kMaxValue), -7},
        {"Shipper", "Commented", "dflt", -7},
        {"Shipper", ";Commented", "dflt", -7},
        {"Shipper", "NoEquals", "dflt", -7},
        {"Shipper", "Missing", "dflt", -7},
        {"Other", "Name", "second", -7},
        {"Other", "Count", "dflt", -7},
        {"Nowhere", "Name", "dflt", -7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.readString(c.section, c.key, "dflt"), c.text);
        EXPECT_EQ(ini.readInteger(c.section, c.key, -7), c.number);
        // hasKey is true for every key present, even one with a blank value, which is why Blank
        // and Empty read as "" rather than "dflt".
        EXPECT_EQ(ini.hasKey(c.section, c.key), c.text != "dflt");
    }

    // A nonzero integer value such as 42 or -17 reads as true.
    EXPECT_TRUE(ini.readBool("Shipper", "Count", false));
    EXPECT_TRUE(ini.readBool("Shipper", "Neg", false));
    EXPECT_FALSE(ini.readBool("Shipper", "Empty", false));
    EXPECT_TRUE(ini.readBool("Shipper", "Mixed", true));
    EXPECT_TRUE(ini.readBool("Shipper", "Missing", true));
}

TEST(IniFileRead, MissingFileGivesTheDefaults)
{
    test::TempDir dir;
    const IniFile ini(dir.file("none.ini"));
    EXPECT_EQ(ini.readString("A", "k", "dflt"), "dflt");
    EXPECT_EQ(ini.readInteger("A", "k", 12), 12);
    EXPECT_TRUE(ini.readBool("A", "k", true));
    EXPECT_TRUE(ini.sections().empty());
}

// A host file as the host application leaves it: comments, blank lines, keys spelled in
// several ways, CR LF line ends.
const std::string kHost = "; ZEP host configuration\r\n"
                          "[General]\r\n"
                          "Language=US\r\n"
                          "SystemDir = C:\\ZEP\\DATA\r\n"
                          "\r\n"
                          "[Printer]\r\n"
                          "; label printer\r\n"
                          "Port=LPT1\r\n"
                          "Speed = 9600\r\n"
                          "Eject=1\r\n"
                          "; end of the printer settings\r\n"
                          "\r\n"
                          "[Empty]\r\n"
                          "[Carrier]\r\n"
                          "Account=12345\r\n";

// The same settings with LF line ends and no line end after the last line.
const std::string kUnixHost = "[General]\nLanguage=US\n\n[Carrier]\nAccount=12345";

TEST(IniFileWrite, ChangesOrAddsOnlyTheOneKey)
{
    struct Case {
        const std::string *host;
        const char *section;
        const char *key;
        const char *value;
        std::string from; // the host file with `from` replaced by `to` is the result
        std::string to;
    };
    // A changed key keeps its own spacing around '=', so "Speed = 9600" becomes "Speed = 19200". A
    // new key goes right after the section's last key line, before trailing comments and blank
    // lines, or straight after the header of an empty section. A new section is appended at the
    // end of the file. Line ends follow the file's own, and a missing final line end is supplied
    // before appending.
    const Case cases[] = {
        {&kHost, "general", "LANGUAGE", "FR", "Language=US", "Language=FR"},
        {&kHost, "Printer", "speed", "19200", "Speed = 9600", "Speed = 19200"},
        {&kHost, "Printer", "Copies", "2", "Eject=1\r\n", "Eject=1\r\nCopies=2\r\n"},
        {&kHost, "General", "Units", "", "DATA\r\n", "DATA\r\nUnits=\r\n"},
        {&kHost, "Empty", "First", "1", "[Empty]\r\n", "[Empty]\r\nFirst=1\r\n"},
        {&kHost, "Carrier", "Name", "x", "12345\r\n", "12345\r\nName=x\r\n"},
        {&kHost, "Tracking", "Url", "http://h/t?a=b", "12345\r\n", "12345\r\n[Tracking]\r\nUrl=http://h/t?a=b\r\n"},
        {&kUnixHost, "general", "Language", "FR", "Language=US", "Language=FR"},
        {&kUnixHost, "General", "Units", "km", "US\n", "US\nUnits=km\n"},
        {&kUnixHost, "Carrier", "Name", "x", "12345", "12345\nName=x\n"},
        {&kUnixHost, "Tracking", "Url", "u", "12345", "12345\n[Tracking]\nUrl=u\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        test::TempDir dir;
        const std::string path = dir.file("host.ini");
        test::writeFile(path, *c.host);
        // The expected file is the original with one substring replaced, so any other changed byte
        // fails the comparison.
        std::string expected = *c.host;
        const size_t at = expected.find(c.from);
        ASSERT_NE(at, std::string::npos);
        expected.replace(at, c.from.size(), c.to);

        IniFile ini(path);
        ASSERT_TRUE(ini.writeString(c.section, c.key, c.value));
        EXPECT_EQ(test::readFile(path), expected);
        // Both the writing instance and a fresh one must read the new value back.
        EXPECT_EQ(ini.readString(c.section, c.key, "dflt"), c.value);
        EXPECT_EQ(IniFile(path).readString(c.section, c.key, "dflt"), c.value);
        EXPECT_EQ(test::listDir(dir.path()), std::set<std::string>{"host.ini"}) << "no temporary file is left";
    }
}

TEST(IniFileWrite, AValueWithLineBreaksStaysOnItsLine)
{
    test::TempDir dir;
    const std::string path = dir.file("host.ini");
    test::writeFile(path, kUnixHost);
    IniFile ini(path);
    ASSERT_TRUE(ini.writeString("General", "Note", "two\r\nlines\nhere"));
    // Each CR and each LF becomes a space, so CR LF turns into two spaces and the value stays on
    // one line.
    EXPECT_EQ(test::readFile(path), "[General]\nLanguage=US\nNote=two  lines here\n\n[Carrier]\nAccount=12345");
    EXPECT_EQ(ini.readString("Carrier", "Account", ""), "12345");
}

TEST(IniFileWrite, IntegersBooleansAndANewFile)
{
    test::TempDir dir;
    IniFile ini(dir.file("new.ini"));
    ASSERT_TRUE(ini.writeInteger("Counts", "Labels", -5));
    ASSERT_TRUE(ini.writeBool("Counts", "Eject", true));
    ASSERT_TRUE(ini.writeBool("Counts", "Beep", false));
    // A file created from nothing uses CR LF line ends, and booleans are written as 1 and 0.
    EXPECT_EQ(test::readFile(dir.file("new.ini")), "[Counts]\r\nLabels=-5\r\nEject=1\r\nBeep=0\r\n");
    EXPECT_EQ(ini.readInteger("counts", "labels", 0), -5);
    EXPECT_TRUE(ini.readBool("Counts", "Eject", false));
    EXPECT_FALSE(ini.readBool("Counts", "Beep", true));

    // A write fails when the file's directory does not exist.
    EXPECT_FALSE(IniFile(dir.file("no/such/dir/x.ini")).writeString("A", "k", "v"));
}

TEST(IniFileWrite, RefusesNamesTheFileCannotHold)
{
    test::TempDir dir;
    const std::string path = dir.file("host.ini");
    test::writeFile(path, kHost);
    IniFile ini(path);
    // These are refused: '=' in a key, ']' in a section, empty or blank names, line breaks in
    // either name, and keys starting with ';' or '[', which would read back as a comment or a
    // section header.
    const std::pair<const char *, const char *> refused[] = {
        {"General", "a=b"}, {"Gen]eral", "k"}, {"General", ""}, {"", "k"},  {"General", "  "},
        {"General", "a\nb"}, {"Gen\r\neral", "k"}, {"General", ";k"}, {"General", "[k"},
    };
    for (const auto &[section, key] : refused) {
        SCOPED_TRACE(std::string(section) + "/" + key);
        EXPECT_FALSE(ini.writeString(section, key, "v"));
    }
    // Refused writes leave the file exactly as it was.
    EXPECT_EQ(test::readFile(path), kHost);
}

TEST(IniFileWrite, SeveralKeysAreWrittenTogetherOrNotAtAll)
{
    test::TempDir dir;
    const std::string path = dir.file("host.ini");
    test::writeFile(path, kUnixHost);
    IniFile ini(path);
    // In order: a later write of the same key wins; a new section gets both of its keys.
    ASSERT_TRUE(ini.writeEntries({{"General", "Language", "FR"},
                                  {"New", "A", "1"},
                                  {"general", "LANGUAGE", "EN"},
                                  {"New", "B", "2"}}));
    // Language changes once, to the last value given. The new section holds A and B and goes at
    // the end, after a line end is added to the last line.
    EXPECT_EQ(test::readFile(path), "[General]\nLanguage=EN\n\n[Carrier]\nAccount=12345\n[New]\nA=1\nB=2\n");
    // One name the file cannot hold: nothing is written.
    EXPECT_FALSE(ini.writeEntries({{"General", "Language", "DE"}, {"General", "a=b", "v"}}));
    EXPECT_EQ(ini.readString("General", "Language", ""), "EN");
    EXPECT_EQ(test::listDir(dir.path()), std::set<std::string>{"host.ini"});
}

TEST(IniFileWrite, KeepsTheFileModeAndFailsCleanlyInAReadOnlyDirectory)
{
    test::TempDir dir;
    const std::string path = dir.file("host.ini");
    test::writeFile(path, kHost);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    IniFile ini(path);
    ASSERT_TRUE(ini.writeString("General", "Language", "FR"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The rewritten file keeps the 0640 bits it had before.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const std::string before = test::readFile(path);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    // Root can create files in a 0555 directory, so the check is skipped there. The mode is
    // restored first so the temporary directory can still be removed.
    if (!permissionsBind(dir.path())) {
        ::chmod(dir.path().c_str(), 0755);
        GTEST_SKIP() << "permission bits do not bind this user";
    }
    // Both a change and an addition fail once the directory is read-only, even though the file's
    // own mode still allows writing.
    EXPECT_FALSE(ini.writeString("General", "Language", "US"));
    EXPECT_FALSE(ini.writeString("Carrier", "Name", "x"));
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    EXPECT_EQ(test::readFile(path), before);
    // The instance still reports the last value it wrote successfully.
    EXPECT_EQ(ini.readString("General", "Language", ""), "FR");
    EXPECT_EQ(test::listDir(dir.path()), std::set<std::string>{"host.ini"});
}

TEST(IniFileWrite, AnUnreadableFileIsNotOverwritten)
{
    test::TempDir dir;
    const std::string path = dir.file("host.ini");
    test::writeFile(path, kHost);
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    // Mode 0200 leaves the file writable but unreadable; a user who can still read it cannot
    // exercise this case, so the test is skipped.
    if (::access(path.c_str(), R_OK) == 0)
        GTEST_SKIP() << "permission bits do not bind this user";
    // The write must fail rather than rewrite a file whose contents could not be read.
    EXPECT_FALSE(IniFile(path).writeString("General", "Language", "FR"));
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(test::readFile(path), kHost);
}

TEST(IniFileReload, SeesChangesMadeByOthers)
{
    test::TempDir dir;
    const std::string path = dir.file("host.ini");
    test::writeFile(path, "[A]\nk=1\n");
    IniFile ini(path);
    ASSERT_EQ(ini.readString("A", "k", ""), "1");

    // Same size: only the modification time tells.
    test::writeFile(path, "[A]\nk=2\n");
    // Moving the modification time 2 s forward makes it differ from the first write even if both
    // writes fall within one timestamp tick.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(2));
    EXPECT_EQ(ini.readString("A", "k", ""), "2");

    // A write builds on the file as it is now, not on what was read before.
    test::writeFile(path, "[A]\nk=2\nm=3\n");
    ASSERT_TRUE(ini.writeString("A", "k", "4"));
    // m=3 was added by another writer and still survives this instance's write.
    EXPECT_EQ(test::readFile(path), "[A]\nk=4\nm=3\n");

    ASSERT_EQ(::unlink(path.c_str()), 0);
    // After deletion, the read falls back to the default instead of a cached value.
    EXPECT_EQ(ini.readString("A", "k", "gone"), "gone");
}

TEST(IniFileSections, InFileOrderWithTheirNonCommentLines)
{
    test::TempDir dir;
    const std::string path = dir.file("merge.ini");
    test::writeFile(path, "; top\n"
                          "[One]\n"
                          "a=1\n"
                          "; note\n"
                          "\n"
                          "  b = 2 \n"
                          "odd line\n"
                          "[ Two ]\n"
                          "\t; indented comment\n"
                          "[Three]\r\n"
                          "c=3");
    const IniFile ini(path);
    // Section names come back trimmed and in file order, including Two, which holds only a
    // comment.
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"One", "Two", "Three"}));
    // Lines come back untrimmed and include lines without '=', while comments (even indented ones)
    // and blank lines are left out.
    EXPECT_EQ(ini.sectionLines("one"), (std::vector<std::string>{"a=1", "  b = 2 ", "odd line"}));
    EXPECT_TRUE(ini.sectionLines("Two").empty());
    EXPECT_EQ(ini.sectionLines("THREE"), (std::vector<std::string>{"c=3"}));
    EXPECT_TRUE(ini.sectionLines("Four").empty());
}

} // namespace
} // namespace zep
