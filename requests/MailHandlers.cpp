/*
 * Applies the data centre's delayed answers found by the mail check. A type "52" answer is matched
 * to a SHIPPER record by its sequence number and stores either book numbers or an error text
 * there. A type "57" message is either merged into the main INI file as settings or copied aside
 * as an update program. MergeSettingsMessage checks every setting before writing any of them, so a
 * refused message leaves the INI file as it was. InstallRequestHandlers passes these functions,
 * together with the commissioning, to SetRequestHandlers.
 */
#include "requests/MailHandlers.h"

#include "data/FileUtil.h"
#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "data/TextUtil.h"
#include "link/Exchange.h"
#include "msgfile/TMsg.h"
#include "platform/FileNames.h"
#include "platform/IniFile.h"
#include "requests/Commission.h"

#include <cstdio>
#include <vector>

namespace zep {
namespace {

// Received values are cut to 255 characters, and at most 80 characters of an error text are kept.
constexpr size_t kMaxSettingValue = 255;
constexpr size_t kMaxErrorText = 80;

// Stores characters 10 to 89 of the first "ERRORTEXT" line in ERR_MESS, as the answer has them.
bool storeErrorText(DataTable *shipper, const std::string &file)
{
    // The prefix is compared in upper case, and the end is tested only after a line has been
    // checked, so the last line counts too. A message with no ERRORTEXT line leaves ERR_MESS
    // unchanged and still gives true.
    TMsg message(file, false, false);
    for (;;) {
        const std::string line = message.ReadLine();
        if (UpperCase(CopyLeft(line, 9)) == "ERRORTEXT")
            return replace(shipper, "ERR_MESS", line.size() > 9 ? line.substr(9, kMaxErrorText) : "") == r4success
                   && d4flush(shipper) == r4success;
        if (message.AtEnd())
            return true;
    }
}

// A name a settings message may set: one the INI file can hold, without control characters
// or path separators.
bool plainName(std::string_view name, bool isKey)
{
    return PlainText(name, true) && IniFile::storableName(name, isKey);
}

bool stageUpdate(const std::string &file, const std::string &systemDir)
{
    // The message is copied to RECV\UPDATE.TMP, and the directory is made first. Only a failed
    // directory or a failed copy gives false.
    const std::string recv = joinPath(systemDir, "RECV");
    if (!MakeDir(recv) || !FileCopy(file, joinPath(recv, "UPDATE.TMP")))
        return false;
    // An update program already waiting is kept: the new one stays as UPDATE.TMP.
    if (!pathExists(joinPath(recv, "UPDATE.EXE")))
        renameFile(joinPath(recv, "UPDATE.TMP"), joinPath(recv, "UPDATE.EXE"));
    return true;
}

} // namespace

// Lines without "=" or with a blank key are skipped and not counted. The key keeps its untrimmed
// text. The number in the refusal counts the accepted settings before it, so a bad name on the
// third kept line reads "setting 3". The size test comes after the name test: with 1000 settings
// kept, the 1001st refuses the message.
SettingsMerge MergeSettingsMessage(const std::string &file, const std::string &iniPath, std::string &reason)
{
    const IniFile received(file);
    std::vector<IniFile::Entry> entries;
    for (const std::string &section : received.sections()) {
        for (const std::string &line : received.sectionLines(section)) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos || Trim(line.substr(0, eq)).empty())
                continue;
            IniFile::Entry entry{section, line.substr(0, eq), line.substr(eq + 1, kMaxSettingValue)};
            if (!plainName(entry.section, false) || !plainName(entry.key, true)) {
                reason = "The settings message was refused: setting " + std::to_string(entries.size() + 1)
                         + " has a section or key name with a line break, a path separator or another "
                           "character that a name cannot hold";
                return SettingsMerge::Refused;
            }
            if (entries.size() == kMaxSettings) {
                reason = "The settings message was refused: it holds more than " + std::to_string(kMaxSettings)
                         + " settings";
                return SettingsMerge::Refused;
            }
            entries.push_back(std::move(entry));
        }
    }
    // A message with no usable setting leaves the INI file untouched and counts as merged.
    if (entries.empty())
        return SettingsMerge::Merged;
    IniFile target(iniPath);
    return target.writeEntries(entries) ? SettingsMerge::Merged : SettingsMerge::NotWritten;
}

bool ApplyResponseMessage(DataTable *shipper, const std::string &file)
{
    long sequence = 0;
    std::string status;
    {
        // The reader is closed at the end of this block, before ReadBookNumbers or storeErrorText
        // opens the same file again.
        TMsg message(file, false, false);
        sequence = static_cast<long>(message.ReadNumber(27, 15));
        status = UpperCase(message.ReadField(4, 5));
    }
    if (sequence <= 0)
        return true; // our request numbers start at 1: this answers none of them
    int rc = d4top(shipper);
    // The scan starts from the top, and the first record whose SEQNO matches takes the answer.
    while (rc == r4success && lfetch(shipper, "SEQNO") != sequence)
        rc = d4skip(shipper, 1);
    if (rc != r4success)
        return true; // answers no shipper of ours: ignored, the file stays
    // Any status other than "ERROR", blank included, is read as book numbers.
    if (status != "ERROR") {
        ReadBookNumbers(shipper, file);
        return d4flush(shipper) == r4success;
    }
    return storeErrorText(shipper, file);
}

bool ApplyUpdateMessage(const std::string &file)
{
    TSystemSettings *s = TSystemSettings::instance();
    // Without the settings nothing is applied, and false keeps the message for a later check.
    if (!s)
        return false;
    std::string head;
    {
        TMsg message(file, false, false);
        // The first 11 characters are compared in upper case, which is exactly the length of
        // "[ODTRIGGER]".
        head = UpperCase(message.ReadField(0, 11));
    }
    if (head == "[ODTRIGGER]") {
        std::string reason;
        const SettingsMerge merge = MergeSettingsMessage(file, s->mainIni().path(), reason);
        if (merge == SettingsMerge::Refused)
            std::fprintf(stderr, "zepxmit: %s\n", reason.c_str());
        return merge != SettingsMerge::NotWritten;
    }
    return stageUpdate(file, s->systemDir());
}

bool AllBooksAssigned(DataTable *shipper)
{
    if (!shipper) // a table that cannot be read proves nothing
        return false;
    // Records that are not commissioned are passed over, and an empty table gives true.
    for (int rc = d4top(shipper); rc == r4success; rc = d4skip(shipper, 1)) {
        if (tfetch(shipper, "COMMD") && lfetch(shipper, "BOOK1") < 1)
            return false;
    }
    return true;
}

void InstallRequestHandlers()
{
    SetRequestHandlers({[] { return CommissionAll(); }, ApplyResponseMessage, ApplyUpdateMessage, AllBooksAssigned});
}

} // namespace zep
