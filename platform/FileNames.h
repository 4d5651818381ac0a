// File names as the host's Windows installation uses them: the last component of a path
// names an existing file without regard to case. Every open, exists-test, delete and rename
// of an existing file goes through resolvePath.
#pragma once

#include <string>
#include <string_view>

namespace zep {

// The path of the existing file or directory that `path` names, matching its last
// component exactly first and then without regard to ASCII case. When nothing matches,
// `path` itself (so that a new file is created with the name as given).
std::string resolvePath(std::string_view path);

// Whether `path` names an existing file or directory (last component without regard to case).
bool pathExists(std::string_view path);

// Deletes the file that `path` names; true when it is gone afterwards.
bool removeFile(std::string_view path);

// Renames the file `from` names to `to` (an existing target is replaced); true on success.
bool renameFile(std::string_view from, std::string_view to);

// Joins a directory and a file name with exactly one "/" between them.
std::string joinPath(std::string_view dir, std::string_view name);

// The directory part of a path (everything before the last "/"), "." when there is none.
std::string dirName(std::string_view path);

// The last component of a path.
std::string baseName(std::string_view path);

} // namespace zep
