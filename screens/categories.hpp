#pragma once

namespace wk {

class SceneRegistry;
struct AppContext;

// The category filter: the current platform's categories with check boxes kept in `selectedCategories`,
// and, unless opened from the user uploads, the ways to the favourites and the older versions. Done
// returns to the list it was opened from. Registered under "categories".
void registerCategories(SceneRegistry& scenes, AppContext& context);

} // namespace wk
