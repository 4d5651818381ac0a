// The index tags of the host's tables: for a table file name and a tag name, the key
// expression that orders the tag.
#pragma once

#include <string>
#include <string_view>

namespace zep {

// The key expression of `tag` on the table whose file is `tableFile` (a path or a name, with
// or without ".dbf"; names compare without regard to case). Empty when the catalogue has no
// such tag.
std::string tagExpression(std::string_view tableFile, std::string_view tag);

} // namespace zep
