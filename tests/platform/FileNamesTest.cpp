/*
 * Checks the file-name helpers against a temporary directory that holds names differing only in
 * case. resolvePath, pathExists, removeFile and renameFile are tested on the disk, where they
 * match names regardless of case. joinPath, dirName and baseName are checked on strings alone.
 * SetUp gives every test the same tree: NX32.EXE, data.dbf, the pair Both.txt and BOTH.TXT, and a
 * subdirectory holding one file.
 */
#include "platform/FileNames.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace zep {
namespace {

namespace fs = std::filesystem;

class FileNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both.txt and BOTH.TXT can only coexist on a case-sensitive file system; the exact-match
        // cases below need both of them present.
        test::writeFile(m_dir.file("NX32.EXE"), "exe");
        test::writeFile(m_dir.file("data.dbf"), "dbf");
        test::writeFile(m_dir.file("Both.txt"), "mixed");
        test::writeFile(m_dir.file("BOTH.TXT"), "upper");
        fs::create_directory(m_dir.file("sub"));
        test::writeFile(m_dir.file("sub/inner.txt"), "inner");
    }

    std::string path(const std::string &name) const { return m_dir.file(name); }

    test::TempDir m_dir;
};

TEST_F(FileNames, ResolvePathMatchesTheLastComponentExactlyFirstThenIgnoringCase)
{
    struct Case {
        const char *given;
        const char *found;
    };
    const Case cases[] = {
        {"NX32.EXE", "NX32.EXE"},
        {"nx32.exe", "NX32.EXE"},
        {"Data.DBF", "data.dbf"},
        {"Both.txt", "Both.txt"},       // exact matches win over the other spelling
        {"BOTH.TXT", "BOTH.TXT"},
        {"SUB", "sub"},                 // directories too
        {"sub/INNER.TXT", "sub/inner.txt"},
        {"new.dbf", "new.dbf"},         // nothing matches: the name as given
        {"nx32.ex", "nx32.ex"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(resolvePath(path(c.given)), path(c.found));
    }
    // Empty input, a trailing slash and a missing parent directory all come back as given.
    EXPECT_EQ(resolvePath(""), "");
    EXPECT_EQ(resolvePath(m_dir.path() + "/"), m_dir.path() + "/");
    EXPECT_EQ(resolvePath(path("nothere/x.dbf")), path("nothere/x.dbf"));
}

TEST_F(FileNames, ResolvePathOfABareNameLooksInTheWorkingDirectory)
{
    const fs::path before = fs::current_path();
    // The working directory is restored straight after the two lookups, before any expectation
    // runs.
    fs::current_path(m_dir.path());
    const std::string found = resolvePath("nx32.exe");
    const std::string missing = resolvePath("other.exe");
    fs::current_path(before);
    EXPECT_EQ(found, "NX32.EXE");
    EXPECT_EQ(missing, "other.exe");
}

TEST_F(FileNames, PathExistsIgnoresCase)
{
    EXPECT_TRUE(pathExists(path("nx32.exe")));
    EXPECT_TRUE(pathExists(path("DATA.DBF")));
    EXPECT_TRUE(pathExists(path("Sub")));
    EXPECT_FALSE(pathExists(path("missing.dbf")));
    EXPECT_FALSE(pathExists(path("nothere/data.dbf")));
}

TEST_F(FileNames, RemoveFile)
{
    // The lower-case name removes NX32.EXE.
    EXPECT_TRUE(removeFile(path("nx32.exe")));
    EXPECT_FALSE(fs::exists(path("NX32.EXE")));
    EXPECT_TRUE(removeFile(path("missing.dbf")));   // gone afterwards all the same
    EXPECT_FALSE(removeFile(path("sub")));          // a non-empty directory stays
    EXPECT_TRUE(fs::exists(path("sub/inner.txt")));
}

TEST_F(FileNames, RenameFileReplacesAnExistingTargetOfAnyCase)
{
    test::writeFile(path("data.tmp"), "new contents");
    // Both names are given in the wrong case: the rename finds data.tmp and replaces data.dbf
    // under its existing spelling, so the listing shows no leftover .tmp and no second .dbf.
    EXPECT_TRUE(renameFile(path("DATA.TMP"), path("DATA.DBF")));
    EXPECT_EQ(test::readFile(path("data.dbf")), "new contents");
    EXPECT_EQ(test::listDir(m_dir.path()),
              (std::set<std::string>{"NX32.EXE", "data.dbf", "Both.txt", "BOTH.TXT", "sub"}));

    EXPECT_TRUE(renameFile(path("nx32.exe"), path("fresh.exe")));
    EXPECT_EQ(test::readFile(path("fresh.exe")), "exe");
    EXPECT_FALSE(fs::exists(path("NX32.EXE")));

    // A missing source fails and creates no target.
    EXPECT_FALSE(renameFile(path("missing.dbf"), path("other.dbf")));
    EXPECT_FALSE(fs::exists(path("other.dbf")));
}

TEST(FileNamePaths, JoinPathPutsExactlyOneSlashBetween)
{
    struct Case {
        const char *dir;
        const char *name;
        const char *joined;
    };
    // Slashes at the end of dir and at the start of name collapse to one, a root dir keeps its
    // single slash, and an empty dir adds none.
    const Case cases[] = {
        {"dir", "file", "dir/file"},
        {"dir/", "file", "dir/file"},
        {"dir", "/file", "dir/file"},
        {"dir//", "//file", "dir/file"},
        {"/", "file", "/file"},
        {"/", "/file", "/file"},
        {"/a/b", "c/d", "/a/b/c/d"},
        {"", "file", "file"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(joinPath(c.dir, c.name), c.joined) << c.dir << " + " << c.name;
}

TEST(FileNamePaths, DirNameAndBaseName)
{
    struct Case {
        const char *path;
        const char *dir;
        const char *base;
    };
    // dirName gives "." for a path without a slash and "/" for a file in the root; a trailing
    // slash leaves an empty base.
    const Case cases[] = {
        {"/data/host/NX32.EXE", "/data/host", "NX32.EXE"},
        {"host/a.dbf", "host", "a.dbf"},
        {"a.dbf", ".", "a.dbf"},
        {"/a.dbf", "/", "a.dbf"},
        {"host/", "host", ""},
        {"", ".", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(dirName(c.path), c.dir);
        EXPECT_EQ(baseName(c.path), c.base);
    }
}

} // namespace
} // namespace zep
