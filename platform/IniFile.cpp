// Lines of an INI file: "[section]" (blanks allowed around the name), "key=value", comments
// starting with ";", blank lines and anything else, which is kept and otherwise ignored. A
// key belongs to the section above it; the first occurrence of a section and key counts.
#include "platform/IniFile.h"

#include "platform/FileNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <fstream>
#include <iterator>

namespace zep {
namespace {

// Only spaces and tabs count as blanks.
std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Folds ASCII letters only, so bytes above 127 must match exactly.
bool sameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// The section name of a "[name]" line; false for any other line.
bool sectionOf(std::string_view line, std::string_view &name)
{
    line = trimBlanks(line);
    if (line.empty() || line.front() != '[')
        return false;
    // A missing "]" takes the rest of the line as the name, and text after "]" is ignored; e.g. "[
    // Main ] x" gives "Main".
    const size_t close = line.find(']');
    name = trimBlanks(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return true;
}

// The key and value of a "key=value" line; false for comments and lines without "=".
bool entryOf(std::string_view line, std::string_view &key, std::string_view &value)
{
    const std::string_view t = trimBlanks(line);
    if (t.empty() || t.front() == ';' || t.front() == '[')
        return false;
    // The first "=" splits the line, so a value may hold more; e.g. "a=b=c" gives key "a" and
    // value "b=c".
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = trimBlanks(line.substr(0, eq));
    value = trimBlanks(line.substr(eq + 1));
    // An empty key, as in "=x", makes the line no entry at all.
    return !key.empty();
}

// A name the file can hold: a key must not read back as a comment or a section line.
bool validName(std::string_view name, bool isKey)
{
    // Emptiness and a leading ";" or "[" are judged on the trimmed name, but line breaks anywhere
    // reject it. A section name may not hold "]" because sectionOf cuts at the first one, and a
    // key may not hold "=" because entryOf splits at the first one.
    const std::string_view t = trimBlanks(name);
    if (t.empty() || (isKey && (t.front() == ';' || t.front() == '[')))
        return false;
    for (char c : name) {
        if (c == '\r' || c == '\n' || (isKey && c == '=') || (!isKey && c == ']'))
            return false;
    }
    return true;
}

// A stored value holds no line breaks: they would end the line in the file.
std::string oneLine(std::string_view value)
{
    // Each CR or LF becomes one space, so the length is kept.
    std::string out(value);
    for (char &c : out) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return out;
}

} // namespace

IniFile::IniFile(std::string path) : m_path(std::move(path)) {}

bool IniFile::refresh() const
{
    // Every read goes through here; the file is reparsed only when its nanosecond modification
    // time or its size differs from the last load.
    const std::string file = resolvePath(m_path);
    struct stat st {};
    // A missing file reads as empty and still succeeds, so a write creates it. A size of -2 never
    // matches a real one, so the file is reread as soon as it appears.
    if (::stat(file.c_str(), &st) != 0) {
        m_lines.clear();
        m_stamp = m_size = -2;
        return true;
    }
    const std::int64_t stamp = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (stamp == m_stamp && st.st_size == m_size)
        return true;
    std::ifstream in(file, std::ios::binary);
    if (!in) { // reads as empty; a write must not replace what it could not see
        m_lines.clear();
        m_stamp = m_size = -2;
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    m_lines.clear();
    size_t start = 0;
    // Lines split at LF, and a CR just before it moves into lineEnd; a last line without LF keeps
    // an empty lineEnd, so save writes every line back with its own ending.
    while (start < bytes.size()) {
        const size_t lf = bytes.find('\n', start);
        Line line;
        if (lf == std::string::npos) {
            line.text = bytes.substr(start);
            start = bytes.size();
        } else {
            line.text = bytes.substr(start, lf - start);
            line.lineEnd = "\n";
            start = lf + 1;
        }
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.lineEnd.insert(0, "\r");
        }
        m_lines.push_back(std::move(line));
    }
    m_stamp = stamp;
    m_size = st.st_size;
    return true;
}

const IniFile::Line *IniFile::find(std::string_view section, std::string_view key) const
{
    refresh();
    // Keys above the first header belong to no section and are never found. A later header with
    // the same name enters the section again, and the first matching key in file order wins.
    bool inSection = false;
    for (const Line &line : m_lines) {
        std::string_view name;
        std::string_view k;
        std::string_view v;
        if (sectionOf(line.text, name))
            inSection = sameText(name, trimBlanks(section));
        else if (inSection && entryOf(line.text, k, v) && sameText(k, trimBlanks(key)))
            return &line;
    }
    return nullptr;
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view fallback) const
{
    const Line *line = find(section, key);
    if (!line)
        return std::string(fallback.substr(0, kMaxValue));
    std::string_view k;
    std::string_view v;
    entryOf(line->text, k, v);
    return std::string(v.substr(0, kMaxValue));
}

long IniFile::readInteger(std::string_view section, std::string_view key, long fallback) const
{
    // Accepts decimal with one optional sign, or "0x" hexadecimal without a sign. Trailing text,
    // an empty value or a bare "0x" gives the fallback.
    const std::string text = readString(section, key, "");
    std::string_view s = text;
    int base = 10;
    bool negative = false;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    } else if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    unsigned long value = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size())
        return fallback;
    if (base == 16) // hexadecimal is a bit pattern: 0xFFFFFFFF is -1
        return value > 0xFFFFFFFFul ? fallback : static_cast<long>(static_cast<std::int32_t>(value));
    // "-2147483648" passes because the limit grows by one for a negative value, while "2147483648"
    // gives the fallback.
    if (value > static_cast<unsigned long>(INT32_MAX) + (negative ? 1 : 0)) // a 32-bit integer
        return fallback;
    return negative ? static_cast<long>(0 - value) : static_cast<long>(value);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool fallback) const
{
    // Any nonzero integer is true; text such as "yes" is not a number, so the fallback decides.
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

bool IniFile::hasKey(std::string_view section, std::string_view key) const
{
    return find(section, key) != nullptr;
}

bool IniFile::storableName(std::string_view name, bool isKey)
{
    return validName(name, isKey);
}

bool IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    return writeEntries({{std::string(section), std::string(key), std::string(value)}});
}

bool IniFile::writeEntries(const std::vector<Entry> &entries)
{
    // Every entry is checked before anything changes, so one bad name rejects the whole batch.
    for (const Entry &e : entries) {
        if (!validName(e.section, false) || !validName(e.key, true))
            return false;
    }
    // A file that exists but could not be read stops the write instead of being replaced by only
    // the new entries.
    if (!refresh())
        return false;
    // The edit works on a copy, so m_lines changes only when save succeeds.
    std::vector<Line> lines = m_lines;
    // New lines take the ending of the first line that has one, and CRLF when no line has one.
    std::string lineEnd = "\r\n";
    for (const Line &l : lines) {
        if (!l.lineEnd.empty()) {
            lineEnd = l.lineEnd;
            break;
        }
    }
    // Entries apply in order to the already edited lines, so a later entry for the same key
    // overwrites an earlier one, and a single file write covers them all.
    for (const Entry &e : entries)
        setEntry(lines, lineEnd, e);
    return save(lines);
}

void IniFile::setEntry(std::vector<Line> &lines, const std::string &lineEnd, const Entry &entry)
{
    const std::string stored = oneLine(entry.value);
    const std::string_view wantSection = trimBlanks(entry.section);
    const std::string_view wantKey = trimBlanks(entry.key);

    bool inSection = false;
    bool sectionFound = false;
    size_t insertAt = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        std::string_view k;
        std::string_view v;
        // Only the first section of that name is edited. A key that exists only in a later section
        // of that name therefore gets a new line in the first section, which find then returns
        // first.
        if (sectionOf(lines[i].text, name)) {
            if (inSection)
                break; // the end of the first section of that name
            inSection = sameText(name, wantSection);
            if (inSection) {
                sectionFound = true;
                insertAt = i + 1;
            }
        } else if (inSection) {
            if (entryOf(lines[i].text, k, v) && sameText(k, wantKey)) {
                // Keep the key as the file spells it, and the blanks around the "=".
                size_t valueAt = lines[i].text.find('=') + 1;
                // E.g. "Width = 10" set to 20 becomes "Width = 20".
                while (valueAt < lines[i].text.size() && (lines[i].text[valueAt] == ' ' || lines[i].text[valueAt] == '\t'))
                    ++valueAt;
                lines[i].text = lines[i].text.substr(0, valueAt) + stored;
                return;
            }
            // The insertion point follows the section's last line that is neither blank nor a
            // comment, so a new key goes before the trailing blank lines and comments that precede
            // the next header.
            if (!trimBlanks(lines[i].text).empty() && trimBlanks(lines[i].text).front() != ';')
                insertAt = i + 1;
        }
    }
    std::vector<Line> added;
    if (!sectionFound)
        added.push_back({"[" + std::string(wantSection) + "]", lineEnd});
    added.push_back({std::string(wantKey) + "=" + stored, lineEnd});
    // A last line without an ending gets one, so the added line does not run into it.
    if (insertAt > 0 && lines[insertAt - 1].lineEnd.empty())
        lines[insertAt - 1].lineEnd = lineEnd;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), added.begin(), added.end());
}

bool IniFile::writeInteger(std::string_view section, std::string_view key, long value)
{
    return writeString(section, key, std::to_string(value));
}

bool IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    return writeString(section, key, value ? "1" : "0");
}

bool IniFile::save(const std::vector<Line> &lines) const
{
    std::string bytes;
    for (const Line &l : lines)
        bytes += l.text + l.lineEnd;

    // Writing to the resolved name keeps the case of a file already found under another spelling.
    const std::string target = resolvePath(m_path);
    std::string tmp = target + ".XXXXXX";
    // The temporary lies beside the target and is renamed over it only after every byte has been
    // written and synced; on any failure it is unlinked and the target stays as it was.
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return false;
    struct stat st {};
    // The temporary takes the target's permission bits, or 0644 for a new file, because the
    // renamed file keeps the temporary's mode.
    bool ok = ::fchmod(fd, ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644) == 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    // close runs even after an earlier failure, so the descriptor is released on every path.
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(tmp.c_str(), target.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    m_lines = lines;
    // The cache takes the written lines and the new time and size, so the next read needs no
    // reparse; if stat fails, the -1 size forces a reread.
    m_stamp = m_size = -1;
    if (::stat(target.c_str(), &st) == 0) {
        m_stamp = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        m_size = st.st_size;
    }
    return true;
}

std::vector<std::string> IniFile::sections() const
{
    refresh();
    std::vector<std::string> out;
    // Headers are listed in file order, duplicates included, spelled as the file spells them.
    for (const Line &line : m_lines) {
        std::string_view name;
        if (sectionOf(line.text, name))
            out.emplace_back(name);
    }
    return out;
}

std::vector<std::string> IniFile::sectionLines(std::string_view section) const
{
    refresh();
    std::vector<std::string> out;
    bool inSection = false;
    for (const Line &line : m_lines) {
        std::string_view name;
        // Lines from every section of that name are collected, including lines without "=", as raw
        // untrimmed text.
        if (sectionOf(line.text, name)) {
            inSection = sameText(name, trimBlanks(section));
            continue;
        }
        const std::string_view t = trimBlanks(line.text);
        if (inSection && !t.empty() && t.front() != ';')
            out.push_back(line.text);
    }
    return out;
}

} // namespace zep
