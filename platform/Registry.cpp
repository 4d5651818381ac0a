/*
 * Each call builds a fresh IniFile on the current registry path, so it sees the file as it is now.
 * The subkey is the section and the value name the key.
 */
#include "platform/Registry.h"

#include "platform/IniFile.h"

#include <cstdlib>

namespace zep {

std::string registryPath()
{
    const char *env = std::getenv("ZEP_REGISTRY");
    return (env && *env) ? std::string(env) : std::string("/etc/zep/registry.ini");
}

std::string ReadCarrierKey(std::string_view name, std::string_view subkey)
{
    return IniFile(registryPath()).readString(subkey, name, "");
}

bool WriteCarrierKey(std::string_view name, std::string_view subkey, std::string_view value)
{
    return IniFile(registryPath()).writeString(subkey, name, value);
}

} // namespace zep
