#include "scenes/SceneRegistry.hpp"

namespace wk {

void SceneRegistry::add(std::string name, Factory factory) { m_factories[std::move(name)] = std::move(factory); }

const SceneRegistry::Factory* SceneRegistry::find(const std::string& name) const
{
    auto it = m_factories.find(name);
    return it == m_factories.end() ? nullptr : &it->second;
}

} // namespace wk
