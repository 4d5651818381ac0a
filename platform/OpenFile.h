// Opening a file with the handler the desktop has for it. An internet-shortcut file
// ("[InternetShortcut]" with a "URL=" line) opens the address it holds.
#pragma once

#include <string>

namespace zep {

// The address of an internet-shortcut file; empty when it holds none.
std::string shortcutUrl(const std::string &path);

// Asks the desktop to open the file (or the shortcut's address); false when it cannot.
bool openWithHandler(const std::string &path);

} // namespace zep
