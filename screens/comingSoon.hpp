#pragma once

#include <string>

namespace wk {

class SceneRegistry;
struct AppContext;

// A scene the app can change to whose screen has not been built yet.
struct StandIn {
    std::string scene;
    std::string title;
    // The effect the back button leaves with: the way back from how the scene is entered.
    std::string backEffect;
};

// Registers a plain screen under the stand-in's scene name: its title bar with a back button, and
// "Coming soon". Back returns to the scene it came from.
void registerComingSoon(SceneRegistry& scenes, AppContext& context, StandIn standIn);

} // namespace wk
