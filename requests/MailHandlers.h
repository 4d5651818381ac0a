// What the mail check does with the data centre's delayed answers: book numbers or an error
// text for a shipper (type "52"), a settings merge or an update program (type "57"), and the
// test whether every commissioned shipper has its book numbers.
#pragma once

#include <string>

namespace zep {

class DataTable;

// Applies a type "52" answer to the SHIPPER record whose SEQNO it answers. True when the
// message needs nothing more (applied, or it answers no shipper); false when a table write
// failed, so that the message stays in the mailbox.
bool ApplyResponseMessage(DataTable *shipper, const std::string &file);

// Applies a type "57" message: "[ODTRIGGER]" merges its settings into NORVANEX.INI, anything
// else is staged as RECV/UPDATE.EXE under the system directory (never run). False when the
// settings or the staged copy could not be written; a settings message that is refused
// (below) is reported on standard error and gives true, since receiving it again cannot help.
bool ApplyUpdateMessage(const std::string &file);

// Merges the settings of a settings message (sections of "key=value" lines; a line without
// "=" or without a key is passed over; values are cut to 255 characters) into the INI file
// at `iniPath`, with one replacement of that file. The message is refused whole, nothing
// written and `reason` set, when a section or key name holds a control character, a path
// separator ("/" or "\") or anything else a name of the file cannot hold, or when it holds
// more than kMaxSettings settings.
enum class SettingsMerge { Merged, Refused, NotWritten };
constexpr size_t kMaxSettings = 1000;
SettingsMerge MergeSettingsMessage(const std::string &file, const std::string &iniPath, std::string &reason);

// False when a record has COMMD true and BOOK1 below 1.
bool AllBooksAssigned(DataTable *shipper);

// Installs these and the commissioning as the handlers of the mail check and the PLD send.
void InstallRequestHandlers();

} // namespace zep
