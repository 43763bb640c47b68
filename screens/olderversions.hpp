#pragma once

namespace wk {

class SceneRegistry;
struct AppContext;

// The current platform's seeds made for game versions other than the current ones, newest first, 50 at
// a time with "Load more". Registered under "olderversions".
void registerOlderVersions(SceneRegistry& scenes, AppContext& context);

} // namespace wk
