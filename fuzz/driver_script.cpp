#include "platform/driver/ScriptParser.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

// A script is a file the user names: any bytes give commands or a message that names the script's line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto script = wk::parseScript(text, "fuzz.txt");
    if (!script.ok() && script.error().rfind("fuzz.txt:", 0) != 0)
        __builtin_trap();
    if (script.ok())
        for (const auto& command : script.value().commands)
            if (command.line < 1 || command.source.empty())
                __builtin_trap();
    return 0;
}
