#pragma once

namespace wk {

class SceneRegistry;
struct AppContext;

// The featured list, the app's home: the current platform's seeds for its current game versions, sorted
// and filtered as AppState says, 50 at a time with "Load more". Registered under "featured".
void registerFeatured(SceneRegistry& scenes, AppContext& context);

} // namespace wk
