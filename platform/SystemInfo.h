// A one-line description of the operating system, sent to the data centre.
#pragma once

#include <string>

namespace zep {

// For example "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64, x86_64".
std::string osDescription();

} // namespace zep
