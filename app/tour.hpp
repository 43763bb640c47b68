#pragma once

#include <filesystem>

namespace wk {

class Engine;

// The built-in walk through the app: one screenshot of each screen it reaches, saved into `folder`.
// Returns the driver's exit code.
int runTour(Engine& engine, const std::filesystem::path& folder);

} // namespace wk
