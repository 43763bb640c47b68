#pragma once

#include "scenes/SceneModule.hpp"
#include "scenes/SceneName.hpp"

#include <functional>
#include <map>
#include <memory>

namespace wk {

// Screen modules by scene name. A factory makes a fresh module object each time the module is loaded.
class SceneRegistry {
public:
    using Factory = std::function<std::unique_ptr<SceneModule>()>;

    void add(SceneName name, Factory factory);
    bool contains(SceneName name) const { return m_factories.contains(name); }
    // The factory registered under the name, or null.
    const Factory* find(SceneName name) const;

private:
    std::map<SceneName, Factory> m_factories;
};

} // namespace wk
