/*
 * Builds the comma-separated list of video drivers for SDL, or an empty string when either
 * variable holds an absolute path. The overload without arguments gathers the environment and
 * SDL's drivers and passes them to the other, which depends on its arguments alone.
 */
#include "platform/render/VideoDrivers.hpp"

#include <SDL2/SDL.h>

#include <cstdlib>

namespace wk {

namespace {

// An unset variable arrives as null and counts as not absolute.
bool isAbsolutePath(const char* path) { return path && path[0] == '/'; }

} // namespace

std::string videoDriversToTry(const char* runtimeDir, const char* waylandDisplay,
                              const std::vector<std::string>& compiledDrivers)
{
    if (isAbsolutePath(runtimeDir) || isAbsolutePath(waylandDisplay))
        return "";
    std::string list;
    for (const std::string& driver : compiledDrivers) {
        if (driver == "wayland")
            continue;
        list += (list.empty() ? "" : ",") + driver;
    }
    return list;
}

std::string videoDriversToTry()
{
    std::vector<std::string> compiled;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
        if (const char* name = SDL_GetVideoDriver(i))
            compiled.emplace_back(name);
    return videoDriversToTry(std::getenv("XDG_RUNTIME_DIR"), std::getenv("WAYLAND_DISPLAY"), compiled);
}

} // namespace wk
