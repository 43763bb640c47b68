#pragma once

namespace wk {

class SceneRegistry;
struct AppContext;

// The seeds users have suggested, page by page as the seed service returns them, sorted newest first or by
// rating and narrowed by the selected categories. Reached through the featured list's switch. Registered
// under "userUploads".
void registerUserUploads(SceneRegistry& scenes, AppContext& context);

} // namespace wk
