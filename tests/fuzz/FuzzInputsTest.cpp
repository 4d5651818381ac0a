// Every kept input of every fuzz target (the findings in fuzz/regressions/<target>/ and the
// seeds in fuzz/seeds/<target>/) through the entry function the target calls: a finding
// that comes back fails here, without clang or libFuzzer.
#include "fuzz/entries/Entries.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace zep {
namespace fuzz {

// Test names and messages show a target by its name.
void PrintTo(const Target &target, std::ostream *out)
{
    *out << target.name;
}

} // namespace fuzz
namespace {

namespace fs = std::filesystem;

class FuzzInputs : public ::testing::TestWithParam<fuzz::Target> {};

TEST_P(FuzzInputs, EveryKeptInputPasses)
{
    const fuzz::Target &target = GetParam();
    int replayed = 0;
    for (const char *kind : {"regressions", "seeds"}) {
        const fs::path dir = fs::path(ZEP_FUZZ_DIR) / kind / ("fuzz_" + std::string(target.name));
        std::error_code ec;
        for (const fs::directory_entry &file : fs::directory_iterator(dir, ec)) {
            SCOPED_TRACE(file.path().string());
            const std::string bytes = test::readFile(file.path().string());
            EXPECT_TRUE(target.entry(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()));
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0) << "no seeds for " << target.name;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs, ::testing::ValuesIn(fuzz::targets().begin(), fuzz::targets().end()),
                         [](const ::testing::TestParamInfo<fuzz::Target> &info) { return std::string(info.param.name); });

} // namespace
} // namespace zep
