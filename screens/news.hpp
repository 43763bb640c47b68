#pragma once

namespace wk {

class SceneRegistry;
struct AppContext;

// The service's news, newest first, as cards with a calendar leaf. Registered under "news".
void registerNews(SceneRegistry& scenes, AppContext& context);

} // namespace wk
