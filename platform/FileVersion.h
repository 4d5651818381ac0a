// The file version of an executable: the "FileVersion" string of a Windows (PE) version
// resource, or the version our own build places in its executables.
#pragma once

#include <string>
#include <string_view>

namespace zep {

// The FileVersion text of the file at `path`: for a PE file the string table entry
// "\StringFileInfo\040904E4\FileVersion" (any other string table's FileVersion when that
// one is missing); for an ELF file the text of its ".zepversion" section. Empty when the
// file is missing, unreadable, damaged or carries no version.
std::string readFileVersion(std::string_view path);

// The same, for the whole contents of a file already in memory.
std::string fileVersionFromBytes(std::string_view bytes);

} // namespace zep
