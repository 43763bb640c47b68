#pragma once

namespace wk {

class SceneRegistry;
struct AppContext;

// The seed page: one seed in full, with its screenshots, details, rating and favourite state, stepping through the list
// it was opened from. Registered under "seed".
void registerSeed(SceneRegistry& scenes, AppContext& context);

} // namespace wk
