// INI files with the semantics of Windows profile files, as the host application writes
// them: sections and keys without regard to case, values of at most 2047 characters, and
// writes that change only the one key and keep every other line byte for byte. A write
// replaces the file atomically (temporary file, then rename).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zep {

class IniFile {
public:
    static constexpr size_t kMaxValue = 2047;

    explicit IniFile(std::string path);

    const std::string &path() const { return m_path; }

    // A missing file, section or key gives the default. The value is the text after the
    // first "=" with surrounding blanks removed, cut to kMaxValue characters.
    std::string readString(std::string_view section, std::string_view key, std::string_view fallback) const;
    // Decimal with an optional sign, or hexadecimal after "0x"/"0X"; anything else gives
    // the default.
    long readInteger(std::string_view section, std::string_view key, long fallback) const;
    // An integer read; not 0 is true.
    bool readBool(std::string_view section, std::string_view key, bool fallback) const;
    bool hasKey(std::string_view section, std::string_view key) const;

    // Sets the key (the section and key are added when missing). False when the file
    // cannot be written; it is then left as it was.
    bool writeString(std::string_view section, std::string_view key, std::string_view value);
    bool writeInteger(std::string_view section, std::string_view key, long value);
    bool writeBool(std::string_view section, std::string_view key, bool value);

    // Several keys set as writeString does, in order, with one replacement of the file: all
    // of them are written or none. False (nothing written) when a name cannot be stored or
    // the file cannot be written.
    struct Entry {
        std::string section;
        std::string key;
        std::string value;
    };
    bool writeEntries(const std::vector<Entry> &entries);
    // Whether a section or key name can be stored so that it reads back as written: not
    // blank, no line break, no "]" in a section, no "=" in a key, and a key that does not
    // start like a comment or a section line.
    static bool storableName(std::string_view name, bool isKey);

    // The sections in file order, and the lines of one section (comments and blank lines
    // excluded) as they stand, for merging one INI file into another.
    std::vector<std::string> sections() const;
    std::vector<std::string> sectionLines(std::string_view section) const;

private:
    struct Line {
        std::string text; // without its line end
        std::string lineEnd;
    };
    // The file as it is on disk now (reloaded when it changed since the last look); false
    // when it exists but cannot be read (it then reads as empty).
    bool refresh() const;
    const Line *find(std::string_view section, std::string_view key) const;
    bool save(const std::vector<Line> &lines) const;
    static void setEntry(std::vector<Line> &lines, const std::string &lineEnd, const Entry &entry);

    std::string m_path;
    mutable std::vector<Line> m_lines;
    mutable std::int64_t m_stamp = -1; // modification time and size of what m_lines holds
    mutable std::int64_t m_size = -1;
};

} // namespace zep
