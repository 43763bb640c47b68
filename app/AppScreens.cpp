/*
 * Connects the screen modules to the scene registry, one call for each, all sharing the same
 * context.
 */
#include "app/AppScreens.hpp"

#include "scenes/SceneRegistry.hpp"
#include "screens/about.hpp"
#include "screens/categories.hpp"
#include "screens/contact.hpp"
#include "screens/favourites.hpp"
#include "screens/featured.hpp"
#include "screens/info.hpp"
#include "screens/more.hpp"
#include "screens/news.hpp"
#include "screens/olderversions.hpp"
#include "screens/search.hpp"
#include "screens/seed.hpp"
#include "screens/userUploads.hpp"
#include "state/AppContext.hpp"

namespace wk {

void registerAppScreens(SceneRegistry& scenes, AppContext& context)
{
    // A new screen needs its header above and a call in this list, or the registry won't know its
    // scene name. The context must already be complete, which is why App::launch() calls this
    // last.
    registerContact(scenes, context);
    registerFeatured(scenes, context);
    registerMore(scenes, context);
    registerNews(scenes, context);
    registerAbout(scenes, context);
    registerInfo(scenes, context);
    registerSeed(scenes, context);
    registerCategories(scenes, context);
    registerOlderVersions(scenes, context);
    registerFavourites(scenes, context);
    registerUserUploads(scenes, context);
    registerSearch(scenes, context);
}

} // namespace wk
