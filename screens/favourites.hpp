#pragma once

namespace wk {

class SceneRegistry;
struct AppContext;

// The user's favourites of every platform, the last added first, from "favs.txt": each opens its seed
// page, and a swipe shows the button that removes it. Registered under "favourites".
void registerFavourites(SceneRegistry& scenes, AppContext& context);

} // namespace wk
