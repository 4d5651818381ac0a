/*
 * Looks up paths whose last component differs from an existing entry only in ASCII case by
 * scanning that entry's directory, and sends existence tests, deletions and renames through that
 * lookup. Splitting a path treats only "/" as a separator. joinPath also trims backslashes where
 * the two parts meet.
 */
#include "platform/FileNames.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace zep {
namespace {

// Folds only ASCII a to z; bytes above 127, such as accented Windows-1252 letters, must match
// exactly.
bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

std::string resolvePath(std::string_view path)
{
    std::string given(path);
    std::error_code ec;
    // An exact match is returned before any directory scan, and an empty path comes back
    // unchanged.
    if (given.empty() || fs::exists(fs::path(given), ec))
        return given;
    const std::string dir = dirName(given);
    const std::string name = baseName(given);
    if (name.empty())
        return given;
    fs::directory_iterator it(fs::path(dir), ec);
    if (ec)
        return given;
    // A failed iteration step ends the scan, and the path is then returned as given.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const std::string candidate = it->path().filename().string();
        // When several entries match, the first one the directory iterator yields wins.
        if (sameIgnoringCase(candidate, name))
            return given.find('/') == std::string::npos ? candidate : joinPath(dir, candidate);
    }
    return given;
}

bool pathExists(std::string_view path)
{
    std::error_code ec;
    return fs::exists(fs::path(resolvePath(path)), ec);
}

bool removeFile(std::string_view path)
{
    std::error_code ec;
    const fs::path p(resolvePath(path));
    fs::remove(p, ec);
    if (ec)
        return false;
    // Success means the path no longer exists; removing a file that is already missing sets no
    // error, so it also counts as removed.
    const bool stillThere = fs::exists(p, ec);
    return !ec && !stillThere;
}

bool renameFile(std::string_view from, std::string_view to)
{
    std::error_code ec;
    fs::rename(fs::path(resolvePath(from)), fs::path(resolvePath(to)), ec);
    return !ec;
}

std::string joinPath(std::string_view dir, std::string_view name)
{
    std::string out(dir);
    // At least one character is kept so that a root "/" survives; e.g. joinPath("/", "/x") gives
    // "/x", and an empty dir gives the bare name.
    while (out.size() > 1 && (out.back() == '/' || out.back() == '\\'))
        out.pop_back();
    size_t skip = 0;
    while (skip < name.size() && (name[skip] == '/' || name[skip] == '\\'))
        ++skip;
    if (!out.empty() && out.back() != '/')
        out += '/';
    out.append(name.substr(skip));
    return out;
}

std::string dirName(std::string_view path)
{
    const size_t slash = path.find_last_of('/');
    // "a/b" gives "a", "/a" gives "/", and "a" gives ".".
    if (slash == std::string_view::npos)
        return ".";
    if (slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

std::string baseName(std::string_view path)
{
    const size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace zep
