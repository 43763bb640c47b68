#pragma once

#include "platform/core/Result.hpp"
#include "platform/driver/Pacing.hpp"
#include "platform/driver/Script.hpp"

#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>

namespace wk {

class Engine;
struct VisibleText;

struct DriverOptions {
    // Where relative shot files go; the script's own folder when empty.
    std::filesystem::path outputFolder;
    // Frames run after each tap, drag and key, so the app can answer before the next line looks.
    double settleMs = 300;
    double dragMs = 250;
    // Failures and their screen dumps.
    std::ostream* diagnostics = &std::cerr;
    Pace pace = Pace::Free;
};

// Plays a script against a running engine as a user would: taps and drags at points or on visible texts,
// typing into the keyboard focus, and checks of what is on screen. Frames run on the engine's own clock.
class Driver {
public:
    static constexpr int kFailed = 1;
    static constexpr int kUnreadable = 2;

    explicit Driver(Engine& engine, DriverOptions options = {});

    static Result<Script> parseFile(const std::filesystem::path& path);
    static Result<Script> parseText(const std::string& text, const std::string& name);

    // 0 when every line passed; kFailed at the first line that did not.
    int run(const Script& script);
    // Reads, parses and runs a script file; kUnreadable when it cannot be read or parsed.
    int runFile(const std::filesystem::path& path);

private:
    // The reason a command failed, or success.
    Status execute(const Script& script, const Command& command);
    Status tapText(const std::string& text);
    Status expectOrder(const std::vector<std::string>& texts);
    Status alertPress(const std::string& label);
    Status shot(const Script& script, const std::string& file);
    void report(const Script& script, const Command& command, const std::string& why);

    Engine& m_engine;
    DriverOptions m_options;
};

} // namespace wk
