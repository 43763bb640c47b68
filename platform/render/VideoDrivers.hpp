#pragma once

#include <string>
#include <vector>

namespace wk {

// The video drivers SDL should try, in its own order, as a value for its driver hint; empty when its own
// choice should stand. libwayland finds its compositor through XDG_RUNTIME_DIR (or an absolute
// WAYLAND_DISPLAY) and, without one, prints an error line at every try; SDL tries Wayland whenever X11
// fails, so there the list leaves Wayland out.
std::string videoDriversToTry(const char* runtimeDir, const char* waylandDisplay,
                              const std::vector<std::string>& compiledDrivers);

// The same for this process: its environment and the drivers this SDL was built with.
std::string videoDriversToTry();

} // namespace wk
