/*
 * Gives each fuzz entry its own directory under one temporary directory, made for the process on
 * first use and removed with everything in it when the process exits. It also holds small file
 * helpers, a silenced data session and the check that prints failures. When the temporary
 * directory cannot be made, every scratch directory comes back empty, and the entries take that as
 * a reason to skip their input.
 */
#include "fuzz/entries/Scratch.h"

#include "data/TableAccess.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zep::fuzz {
namespace {

namespace fs = std::filesystem;

// The directory of this process, removed when the process ends.
class ProcessDir {
public:
    ProcessDir()
    {
        std::error_code ec;
        // mkdtemp replaces the six X's and creates the directory; on any failure m_path stays
        // empty.
        std::string pattern = (fs::temp_directory_path(ec) / "zep-fuzz-XXXXXX").string();
        if (!ec && ::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ProcessDir()
    {
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    // Not copyable, so that only one object ever removes the directory.
    ProcessDir(const ProcessDir &) = delete;
    ProcessDir &operator=(const ProcessDir &) = delete;

    const std::string &path() const { return m_path; }

private:
    std::string m_path;
};

const std::string &processDir()
{
    // Made on the first call and destroyed at exit, and the destructor removes the whole tree.
    static const ProcessDir dir;
    return dir.path();
}

} // namespace

std::string scratchDir(std::string_view target)
{
    if (processDir().empty())
        return {};
    const fs::path dir = fs::path(processDir()) / target;
    std::error_code ec;
    fs::create_directories(dir, ec);
    return ec ? std::string() : dir.string();
}

bool writeBytes(const std::string &path, const std::uint8_t *data, std::size_t size)
{
    // trunc drops any longer earlier input; close comes before the test, so a failed flush also
    // gives false.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    out.close();
    return static_cast<bool>(out);
}

std::string readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> namesIn(const std::string &dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry &e : fs::directory_iterator(dir, ec))
        names.push_back(e.path().filename().string());
    return names;
}

std::unique_ptr<DataSession> quietSession()
{
    auto session = OpenData();
    session->setReporter([](int, const std::string &) {});
    return session;
}

bool holds(bool condition, const std::string &what)
{
    if (!condition)
        std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    return condition;
}

} // namespace zep::fuzz
