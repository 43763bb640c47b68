#pragma once

#include <filesystem>

namespace wk {

class App;
class Engine;

// The built-in walk through the app: one screenshot of each screen it reaches, saved into `folder`. Each
// step waits for its screen before the shot, and a screen that does not come is named in the failure.
// Returns the driver's exit code.
int runTour(App& app, Engine& engine, const std::filesystem::path& folder);

} // namespace wk
