#pragma once

#include "scenes/SceneModule.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace wk {

// Screen modules by scene name. A factory makes a fresh module object each time the module is loaded.
class SceneRegistry {
public:
    using Factory = std::function<std::unique_ptr<SceneModule>()>;

    void add(std::string name, Factory factory);
    bool contains(const std::string& name) const { return m_factories.contains(name); }
    // The factory registered under the name, or null.
    const Factory* find(const std::string& name) const;

private:
    std::map<std::string, Factory> m_factories;
};

} // namespace wk
