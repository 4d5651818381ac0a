// The crossing between the program's Windows-1252 text and Qt's strings, for windows.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace zep {

QString toQString(std::string_view cp1252);
// Characters Windows-1252 cannot hold become "?".
std::string fromQString(const QString &text);

} // namespace zep
