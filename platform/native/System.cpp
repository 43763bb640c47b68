#include "platform/native/System.hpp"

#include "platform/core/AsciiCase.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace wk {
namespace {

// Starts the desktop's opener with the address as its only argument; no shell sees it.
bool startXdgOpen(const std::string& url)
{
    std::string program = "xdg-open";
    std::string argument = url;
    std::array<char*, 3> argv{program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) {
        std::printf("openUrl: could not start xdg-open\n");
        return false;
    }
    // Reaped in the background so no zombie is left; the event thread does not wait for it.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

} // namespace

System::System()
    : m_opener(startXdgOpen)
{}

System::System(Opener opener)
    : m_opener(std::move(opener))
{}

bool System::isAllowedUrl(const std::string& url)
{
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    std::string scheme = asciiLower(url.substr(0, colon));
    bool webAddress =
        (scheme == "http" || scheme == "https") && url.compare(colon + 1, 2, "//") == 0 && url.size() > colon + 3;
    bool mailAddress = scheme == "mailto";
    // Control characters have no place in an address and could confuse the opener.
    bool clean = std::none_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    return (webAddress || mailAddress) && clean;
}

bool System::openUrl(const std::string& url)
{
    if (!isAllowedUrl(url)) {
        std::printf("openUrl refused: %s\n", url.c_str());
        return false;
    }
    return m_opener && m_opener(url);
}

void System::copyToClipboard(const std::string& text)
{
    m_copied = text;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_SetClipboardText(text.c_str()) != 0)
        std::printf("clipboard: %s\n", SDL_GetError());
}

std::string System::clipboardText() const
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText())
        return m_copied;
    char* text = SDL_GetClipboardText();
    std::string copy = text ? text : "";
    SDL_free(text);
    return copy;
}

} // namespace wk
