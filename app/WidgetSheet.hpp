#pragma once

#include <filesystem>

namespace wk {

class Engine;

// Draws every widget and native control in its states, one screen each, and writes each screen as a PNG
// into `dir` through the engine's renderer. Returns 0, or 1 when there is no renderer or a file failed.
int writeWidgetSheet(Engine& engine, const std::filesystem::path& dir);

} // namespace wk
