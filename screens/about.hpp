#pragma once

namespace wk {

class SceneRegistry;
struct AppContext;

// The about page: the app's picture with its name, version and credits, and a button to its social page.
// Registered under "about".
void registerAbout(SceneRegistry& scenes, AppContext& context);

} // namespace wk
