#pragma once

namespace wk {

class SceneRegistry;
struct AppContext;

// Registers every screen module of the app under its scene name; each is built from the context.
void registerAppScreens(SceneRegistry& scenes, AppContext& context);

} // namespace wk
