#pragma once

namespace wk {

class SceneRegistry;
struct AppContext;

// "What is a seed?": a short explanation of world seeds. Registered under "info".
void registerInfo(SceneRegistry& scenes, AppContext& context);

} // namespace wk
