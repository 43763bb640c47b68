/*
 * Stores factories by scene name; a later add replaces an earlier one, and find lends the map's
 * own entry.
 */
#include "scenes/SceneRegistry.hpp"

namespace wk {

void SceneRegistry::add(SceneName name, Factory factory) { m_factories.insert_or_assign(name, std::move(factory)); }

const SceneRegistry::Factory* SceneRegistry::find(SceneName name) const
{
    auto it = m_factories.find(name);
    return it == m_factories.end() ? nullptr : &it->second;
}

} // namespace wk
