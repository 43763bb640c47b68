#include "app/AppScreens.hpp"

#include "state/AppContext.hpp"
#include "scenes/SceneRegistry.hpp"
#include "screens/featured.hpp"

namespace wk {

void registerAppScreens(SceneRegistry& scenes, AppContext& context)
{
    registerFeatured(scenes, context);
}

} // namespace wk
