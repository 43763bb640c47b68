#include "app/AppScreens.hpp"

#include "app/AppContext.hpp"
#include "scenes/SceneRegistry.hpp"

namespace wk {

void registerAppScreens(SceneRegistry&, AppContext&)
{
    // The screens of the app ("featured", "seed", "categories", ...) are registered here as they are written.
}

} // namespace wk
