// Compiled by the scene-name tests: as it stands it must build; with one of the switches it must not.
#include "scenes/stagehand.hpp"
#include "state/SceneNames.hpp"

namespace wk {

bool openFeatured(Stagehand& stagehand)
{
#if defined(WK_MISSPELT_NAME)
    return stagehand.changeScene(kFeaturdScene, SceneEffect::MoveFromRight);
#elif defined(WK_NAME_AS_TEXT)
    return stagehand.changeScene("featured", SceneEffect::MoveFromRight);
#elif defined(WK_NAME_FROM_RUNTIME_TEXT)
    std::string name = "featured";
    return stagehand.changeScene(SceneName(name.c_str()), SceneEffect::MoveFromRight);
#elif defined(WK_EFFECT_AS_TEXT)
    return stagehand.changeScene(kFeaturedScene, "moveFromRight");
#else
    return stagehand.changeScene(kFeaturedScene, SceneEffect::MoveFromRight);
#endif
}

} // namespace wk
