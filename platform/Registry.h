// The carrier's registry values ("Software\ZEP\" + subkey), kept in an INI file: the file
// named by the environment variable ZEP_REGISTRY, else /etc/zep/registry.ini. A section is
// the subkey as written (for example "[RIZ\VEZADU]"), a key the value name.
#pragma once

#include <string>
#include <string_view>

namespace zep {

// The registry file in use.
std::string registryPath();

// The text of value `name` under `subkey`; empty when the file, key or value is missing.
std::string ReadCarrierKey(std::string_view name, std::string_view subkey);

// Sets a value (for the link component, which owns a few values); false when it cannot.
bool WriteCarrierKey(std::string_view name, std::string_view subkey, std::string_view value);

} // namespace zep
