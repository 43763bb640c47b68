#pragma once

namespace wk {

class SceneRegistry;
struct AppContext;

// The More menu: news, the information pages, the social pages, mails to a friend and to support, and
// the store's review page. Registered under "more".
void registerMore(SceneRegistry& scenes, AppContext& context);

} // namespace wk
