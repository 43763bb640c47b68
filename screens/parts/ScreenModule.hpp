#pragma once

#include "scenes/SceneModule.hpp"
#include "scenes/SceneRegistry.hpp"

#include <memory>

namespace wk {

struct AppContext;

// Registers a screen whose module keeps no state of its own: each load builds a fresh Screen from the
// context, and everything the screen holds dies with its group.
template<typename Screen>
void registerScreen(SceneRegistry& scenes, SceneName name, AppContext& context)
{
    class Module : public SceneModule {
    public:
        explicit Module(AppContext& moduleContext)
            : m_context(moduleContext)
        {}

        std::unique_ptr<DisplayObject> newScreen(const SceneParams&) override
        {
            return std::make_unique<Screen>(m_context);
        }

    private:
        AppContext& m_context;
    };
    scenes.add(name, [&context] { return std::make_unique<Module>(context); });
}

} // namespace wk
