/*
 * Gives each test its own directory under the system temporary directory and removes it, with its
 * contents, when the TempDir goes away. file() builds paths inside it. readFile, writeFile and
 * listDir read, replace and list whole fixture files.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zep::test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zeptest-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of the pattern in place, so it needs the writable buffer of
    // `pattern`, which then holds the created path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary directory");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::file(std::string_view name) const
{
    return m_path + "/" + std::string(name);
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file leaves the stream failed, so both iterators compare equal at once and the
    // result is empty.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string &path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The check comes after the write, so a failed open and a failed write both end in the
    // exception.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::set<std::string> listDir(const std::string &dir)
{
    std::set<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

} // namespace zep::test
