#include "app/AppScreens.hpp"

#include "state/AppContext.hpp"
#include "scenes/SceneRegistry.hpp"
#include "screens/about.hpp"
#include "screens/categories.hpp"
#include "screens/comingSoon.hpp"
#include "screens/contact.hpp"
#include "screens/favourites.hpp"
#include "screens/featured.hpp"
#include "screens/info.hpp"
#include "screens/more.hpp"
#include "screens/news.hpp"
#include "screens/olderversions.hpp"
#include "screens/seed.hpp"

#include <vector>

namespace wk {

namespace {

// Every scene the screens change to whose screen has not landed yet, so that no tap ends in the scene
// manager's error. A screen that lands registers below, over its stand-in, and takes its row out.
const std::vector<StandIn> kStandIns = {
    {"userUploads", "User uploads", "moveFromLeft"},
};

} // namespace

void registerAppScreens(SceneRegistry& scenes, AppContext& context)
{
    for (const auto& standIn : kStandIns)
        registerComingSoon(scenes, context, standIn);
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
}

} // namespace wk
