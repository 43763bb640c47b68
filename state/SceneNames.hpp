#pragma once

#include "scenes/SceneName.hpp"

#include <array>

namespace wk {

// Every scene the app has, by the name its module is registered under.
inline constexpr SceneName kFeaturedScene{"featured"};
inline constexpr SceneName kCategoriesScene{"categories"};
inline constexpr SceneName kOlderVersionsScene{"olderversions"};
inline constexpr SceneName kFavouritesScene{"favourites"};
inline constexpr SceneName kUserUploadsScene{"userUploads"};
inline constexpr SceneName kSeedScene{"seed"};
inline constexpr SceneName kContactScene{"contact"};
inline constexpr SceneName kMoreScene{"more"};
inline constexpr SceneName kNewsScene{"news"};
inline constexpr SceneName kAboutScene{"about"};
inline constexpr SceneName kInfoScene{"info"};
inline constexpr SceneName kSearchScene{"search"};

// All of them, for checks that each has a screen.
inline constexpr std::array kAppScenes{kFeaturedScene,    kCategoriesScene, kOlderVersionsScene, kFavouritesScene,
                                       kUserUploadsScene, kSeedScene,       kContactScene,       kMoreScene,
                                       kNewsScene,        kAboutScene,      kInfoScene,          kSearchScene};

} // namespace wk
