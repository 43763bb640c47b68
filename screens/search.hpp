#pragma once

namespace wk {

class SceneRegistry;
struct AppContext;

// The search: a field under the status bar, with the keyboard up, and the current platform's seeds that
// match what is typed, of every version, updated at each keystroke. Registered under "search".
void registerSearch(SceneRegistry& scenes, AppContext& context);

} // namespace wk
