// INI files as the host writes them, and the settings message merged into one.
#include "fuzz/entries/Entries.h"
#include "fuzz/entries/Scratch.h"

#include "platform/IniFile.h"
#include "requests/MailHandlers.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zep::fuzz {
namespace {

constexpr size_t kMaxChecked = 200; // keys read back per input, so that an input costs little

// Case-insensitive for ASCII letters only; strings of different lengths never match, because
// std::equal gets both ends: "Main" equals "MAIN", but "Mai" does not.
bool sameText(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
        return up(x) == up(y);
    });
}

// Trims spaces and tabs only, so any other white space stays part of a name.
std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

struct Setting {
    std::string section;
    std::string key;
    std::string value;
};

// The keys of the file's sections (the first kMaxChecked) with the values they read as.
std::vector<Setting> settingsOf(const zep::IniFile &ini)
{
    std::vector<Setting> out;
    for (const std::string &section : ini.sections()) {
        for (const std::string &line : ini.sectionLines(section)) {
            // A line with no '=' yields an empty key and is skipped; after kMaxChecked keys the
            // loop goes on but adds nothing.
            const size_t eq = line.find('=');
            const std::string key(trimBlanks(std::string_view(line).substr(0, eq == std::string::npos ? 0 : eq)));
            if (key.empty() || out.size() == kMaxChecked)
                continue;
            out.push_back({section, key, ini.readString(section, key, "")});
        }
    }
    return out;
}

// Every key listed in a section reads back, within the value limit, the same through every
// reader.
bool readsConsistently(const zep::IniFile &ini, const std::vector<Setting> &settings)
{
    for (const Setting &s : settings) {
        // hasKey and the length limit are checked; readInteger and readBool only have to run on
        // the same key, and their results are dropped.
        if (!holds(ini.hasKey(s.section, s.key), "a listed key is not found: [" + s.section + "] " + s.key)
            || !holds(s.value.size() <= zep::IniFile::kMaxValue, "a value longer than the limit"))
            return false;
        (void)ini.readInteger(s.section, s.key, -1);
        (void)ini.readBool(s.section, s.key, false);
    }
    return true;
}

// After setting `written` in a copy: it reads back, and every other key reads as before.
bool writeKeepsTheRest(const std::string &path, const std::vector<Setting> &before, const Setting &written)
{
    // Opens the copy that the caller made from the untouched input, so `before` still describes
    // it.
    zep::IniFile copy(path);
    if (!copy.writeString(written.section, written.key, written.value))
        return true; // a name the file cannot hold: refused, nothing written
    if (!holds(copy.readString(written.section, written.key, "?") == written.value,
               "a written key does not read back: [" + written.section + "] " + written.key))
        return false;
    for (const Setting &s : before) {
        // The written key itself is skipped: sections are trimmed and compared case-insensitively,
        // and the key is trimmed on the written side only, since settingsOf already trimmed the
        // keys it read.
        if (sameText(trimBlanks(s.section), trimBlanks(written.section)) && sameText(s.key, trimBlanks(written.key)))
            continue;
        if (!holds(copy.readString(s.section, s.key, "?") == s.value,
                   "a write changed another key: [" + s.section + "] " + s.key))
            return false;
    }
    return true;
}

} // namespace

bool IniFile(const std::uint8_t *data, std::size_t size)
{
    const std::string dir = scratchDir("ini_file");
    const std::string path = dir + "/host.ini";
    if (dir.empty() || !writeBytes(path, data, size))
        return true;
    // The settings are listed through one reader and checked through a second, fresh one.
    const std::vector<Setting> settings = settingsOf(zep::IniFile(path));
    if (!readsConsistently(zep::IniFile(path), settings))
        return false;

    // Writes into copies: an existing key, a new key in an existing section, a new section.
    std::vector<Setting> writes = {{"Zep Fuzz", "Added", "new section"}};
    // With no keys, only the new section is written; otherwise the first key is changed and a key
    // is added to the section of the last.
    if (!settings.empty()) {
        writes.push_back({settings.front().section, settings.front().key, "changed"});
        writes.push_back({settings.back().section, "ZepFuzzAdded", "new key"});
    }
    const std::string copy = dir + "/copy.ini";
    for (const Setting &w : writes) {
        std::error_code ec;
        // Every write starts from a new copy of the input, so the writes do not add up; a copy
        // that fails ends the input without a fault.
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec)
            return true;
        if (!writeKeepsTheRest(copy, settings, w))
            return false;
    }
    return true;
}

bool SettingsMessage(const std::uint8_t *data, std::size_t size)
{
    // A fixed host INI, the same for every input, so that a refusal can be compared byte for byte.
    static const std::string kHost = "; host settings\r\n"
                                     "[System Settings]\r\nLanguage=US\r\nMode=EX\r\n"
                                     "[System Directories]\r\nData=C:\\ZEP\\DATA\r\n";
    static const std::vector<std::string> kHostSections = {"System Settings", "System Directories"};
    const std::string dir = scratchDir("settings_message");
    const std::string ini = dir + "/NORVANEX.INI";
    const std::string message = dir + "/message.000";
    if (dir.empty() || !writeBytes(ini, reinterpret_cast<const std::uint8_t *>(kHost.data()), kHost.size())
        || !writeBytes(message, data, size))
        return true;

    std::string reason;
    const SettingsMerge merge = MergeSettingsMessage(message, ini, reason);
    // Sorted because directory order is unspecified; in ASCII, the upper-case "NORVANEX.INI" sorts
    // before "message.000". Any other file left in the directory fails the check.
    std::vector<std::string> names = namesIn(dir);
    std::sort(names.begin(), names.end());
    if (!holds(names == std::vector<std::string>{"NORVANEX.INI", "message.000"}, "files beside the INI file"))
        return false;
    const std::string after = readBytes(ini);
    // Any result but Merged must be Refused, with a reason, and must leave the INI file as it was
    // written.
    if (merge != SettingsMerge::Merged)
        return holds(merge == SettingsMerge::Refused && !reason.empty(), "a merge failed without a reason")
               && holds(after == kHost, "a refused message changed the INI file");

    // Merged: the host's lines are still there, each section once, the comment first.
    const zep::IniFile result(ini);
    std::vector<std::string> sections = result.sections();
    // Each host section must appear exactly once, regardless of case, so a merge that appends a
    // second [System Settings] fails.
    for (const std::string &host : kHostSections) {
        const auto count = std::count_if(sections.begin(), sections.end(),
                                         [&](const std::string &s) { return sameText(s, host); });
        if (!holds(count == 1, "section [" + host + "] is not there once"))
            return false;
    }
    // The file must still open with the comment line and the first section header, and all three
    // host keys must remain.
    return holds(after.starts_with("; host settings\r\n[System Settings]\r\n"), "the head of the INI file changed")
           && holds(result.hasKey("System Settings", "Language") && result.hasKey("System Settings", "Mode")
                        && result.hasKey("System Directories", "Data"),
                    "a host key is gone");
}

} // namespace zep::fuzz
