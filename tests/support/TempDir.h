// A fresh directory per test, removed afterwards, and small file helpers for fixtures.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace zep::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return m_path; }
    // path() + "/" + name
    std::string file(std::string_view name) const;

private:
    std::string m_path;
};

// Whole-file helpers; readFile gives an empty string for a missing file.
std::string readFile(const std::string &path);
void writeFile(const std::string &path, std::string_view bytes);
// The names of the entries of a directory.
std::set<std::string> listDir(const std::string &dir);

} // namespace zep::test
