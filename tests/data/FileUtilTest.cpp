// File helpers: directories, copies, the transaction directory and the delay pump.
#include "data/FileUtil.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zep {
namespace {

using namespace std::chrono;

// SafeDir removes one trailing separator, either '/' or '\', and leaves a path without one
// unchanged; the bare root "/" stays as it is, so it never becomes empty.
TEST(FileUtil, SafeDirDropsTrailingSeparators)
{
    EXPECT_EQ(SafeDir("/opt/zep/"), "/opt/zep");
    EXPECT_EQ(SafeDir("/opt/zep\\"), "/opt/zep");
    EXPECT_EQ(SafeDir("/opt/zep"), "/opt/zep");
    EXPECT_EQ(SafeDir("/"), "/");
}

TEST(FileUtil, MakeDirAndFileCopy)
{
    test::TempDir dir;
    // MakeDir creates "RECV" and "sub" in one call, and on the next line it returns true for a
    // directory that already exists.
    EXPECT_TRUE(MakeDir(dir.file("RECV/sub")));
    EXPECT_TRUE(MakeDir(dir.file("RECV")));
    test::writeFile(dir.file("msg.000"), "new program");
    // The destination starts out longer than the source, so the check below also shows that the
    // copy replaces the old contents rather than writing over the start of them.
    test::writeFile(dir.file("RECV/UPDATE.TMP"), "old and longer contents");
    // Both names are resolved without regard to case: "MSG.000" finds msg.000, and "update.tmp"
    // overwrites the existing UPDATE.TMP.
    EXPECT_TRUE(FileCopy(dir.file("MSG.000"), dir.file("RECV/update.tmp"))); // names of any case
    EXPECT_EQ(test::readFile(dir.file("RECV/UPDATE.TMP")), "new program");
    // A missing source makes the copy fail and leaves no empty destination file behind.
    EXPECT_FALSE(FileCopy(dir.file("missing"), dir.file("RECV/x")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("RECV/x")));
    // A destination in a directory that does not exist fails instead of creating the directory.
    EXPECT_FALSE(FileCopy(dir.file("msg.000"), dir.file("nodir/x")));
}

TEST(FileUtil, TransactionDirectoryAndDayNames)
{
    const year_month_day day{year(2025), January, std::chrono::day(5)};
    EXPECT_EQ(GetTransDir("/data/", day), "/data/202501");
    EXPECT_EQ(GetTransDir("/data", year_month_day{year(1999), December, std::chrono::day(31)}), "/data/199912");
    EXPECT_EQ(yymmdd(day), "250105");
    EXPECT_EQ(yymmdd(year_month_day{year(2000), March, std::chrono::day(9)}), "000309");
}

TEST(FileUtil, DelayKeepsCallingThePump)
{
    int calls = 0;
    setDelayPump([&] { ++calls; });
    // While delay waits, it keeps calling the installed pump; one unit of waiting must give at
    // least five calls.
    delay(1);
    setDelayPump(nullptr);
    EXPECT_GE(calls, 5);
    // With the pump cleared, a zero delay must still return.
    delay(0);
}

} // namespace
} // namespace zep
