// Bringing the host application's window to the top when the utility ends.
#pragma once

#include <cstdint>

namespace zep {

// Raises the window with that native id where the windowing system allows it (X11);
// elsewhere nothing happens.
void raiseHostWindow(std::int64_t id);

} // namespace zep
