#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wk {

// The desktop app's flags.
struct CommandLine {
    std::optional<std::string> service;
    std::optional<std::string> probe;
    std::optional<std::string> graph;
    std::optional<std::string> files;
    std::optional<std::filesystem::path> documents;
    std::optional<std::filesystem::path> resources;
    std::optional<std::filesystem::path> photos;
    std::optional<std::filesystem::path> script;
    std::optional<std::filesystem::path> tour;
    std::optional<std::filesystem::path> widgets;
    // A seed's link to open once start-up is done.
    std::optional<std::string> open;
    std::string model = "iPhone";
    int scale = 2;
    bool headless = false;
    bool device = false;
    bool noMail = false;
    // A launch as a user makes it, timed from outside: the wall clock printed once the first screen is on show,
    // and the app ended.
    bool timeLaunch = false;
};

struct ParsedCommandLine {
    // None when the program should end at once with exitCode (--help, or a wrong flag).
    std::optional<CommandLine> flags;
    int exitCode = 0;
};

// An address the app can reach a service at: http or https with a host, and nothing a URL can't hold.
bool isServiceAddress(std::string_view text);

ParsedCommandLine parseCommandLine(int argc, const char* const* argv);

} // namespace wk
