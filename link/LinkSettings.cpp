/*
 * Reads and writes the link's settings as string and integer keys in one section of the INI file
 * at the registry path, and derives the address, spool folder and log file actually used. save
 * writes the same keys that load reads. load, however, replaces a stored time-out of zero or less
 * with its default.
 */
#include "link/LinkSettings.h"

#include "platform/FileNames.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

#include <QDir>
#include <QStandardPaths>

namespace zep {
namespace {

// Keys of the per-mode addresses, where index 0 is mode 1; load and save both walk this table, so
// their key names stay in step.
constexpr const char *kModeKeys[3] = {"URL1", "URL2", "URL3"};

} // namespace

LinkSettings LinkSettings::load()
{
    const IniFile reg(registryPath());
    LinkSettings s;
    s.url = reg.readString(kSection, "URL", "");
    for (int i = 0; i < 3; ++i)
        s.urlMode[i] = reg.readString(kSection, kModeKeys[i], "");
    s.caFile = reg.readString(kSection, "CAFile", "");
    s.proxy = reg.readString(kSection, "Proxy", "");
    s.proxyUser = reg.readString(kSection, "ProxyUser", "");
    s.proxyPassword = reg.readString(kSection, "ProxyPassword", "");
    s.connectTimeout = static_cast<int>(reg.readInteger(kSection, "ConnectTimeout", 20));
    s.transferTimeout = static_cast<int>(reg.readInteger(kSection, "TransferTimeout", 60));
    // A time-out read as zero or less falls back to its default, so later code can count on a
    // positive number of seconds.
    if (s.connectTimeout <= 0)
        s.connectTimeout = 20;
    if (s.transferTimeout <= 0)
        s.transferTimeout = 60;
    s.spoolDir = reg.readString(kSection, "SpoolDir", "");
    s.logFile = reg.readString(kSection, "LogFile", "");
    return s;
}

bool LinkSettings::save() const
{
    IniFile reg(registryPath());
    bool ok = reg.writeString(kSection, "URL", url);
    for (int i = 0; i < 3; ++i)
        ok = reg.writeString(kSection, kModeKeys[i], urlMode[i]) && ok;
    ok = reg.writeString(kSection, "CAFile", caFile) && ok;
    ok = reg.writeString(kSection, "Proxy", proxy) && ok;
    ok = reg.writeString(kSection, "ProxyUser", proxyUser) && ok;
    ok = reg.writeString(kSection, "ProxyPassword", proxyPassword) && ok;
    ok = reg.writeInteger(kSection, "ConnectTimeout", connectTimeout) && ok;
    ok = reg.writeInteger(kSection, "TransferTimeout", transferTimeout) && ok;
    ok = reg.writeString(kSection, "SpoolDir", spoolDir) && ok;
    ok = reg.writeString(kSection, "LogFile", logFile) && ok;
    return ok;
}

std::string LinkSettings::baseUrl(int mode) const
{
    // A mode outside 1 to 3, or one whose own address is empty, gives the base address: mode 2
    // with urlMode[1] empty gives url, and so does mode 0.
    if (mode >= 1 && mode <= 3 && !urlMode[mode - 1].empty())
        return urlMode[mode - 1];
    return url;
}

std::string LinkSettings::effectiveSpoolDir() const
{
    if (!spoolDir.empty())
        return spoolDir;
    // No folder is created here; the callers that write into it create it first.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)).filePath("zeplink").toStdString();
}

std::string LinkSettings::effectiveLogFile() const
{
    // The default log file follows the effective spool folder, so with both fields empty it lands
    // in the cache folder's "zeplink" directory.
    return logFile.empty() ? joinPath(effectiveSpoolDir(), "zeplink.log") : logFile;
}

} // namespace zep
