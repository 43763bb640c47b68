#include "platform/core/Events.hpp"

namespace wk {

ListenerId Events::addListener(Owner& owner, std::string name, std::function<void(const RuntimeEvent&)> listener)
{
    auto id = m_nextId++;
    auto binding = owner.bind([this, id] { m_listeners.erase(id); });
    m_listeners.emplace(id, Listener{std::move(name), std::move(listener), &owner, binding});
    return id;
}

void Events::removeListener(ListenerId id)
{
    auto it = m_listeners.find(id);
    if (it == m_listeners.end())
        return;
    it->second.owner->unbind(it->second.binding);
    m_listeners.erase(it);
}

void Events::dispatch(const RuntimeEvent& event)
{
    // Only the listeners present when dispatch starts are called, and only while they are still present.
    std::vector<ListenerId> targets;
    for (auto& [id, listener] : m_listeners)
        if (listener.name == event.name)
            targets.push_back(id);
    for (auto id : targets) {
        auto it = m_listeners.find(id);
        if (it == m_listeners.end())
            continue;
        auto call = it->second.call;
        call(event);
    }
}

std::size_t Events::listenerCount(const std::string& name) const
{
    std::size_t count = 0;
    for (auto& [id, listener] : m_listeners)
        count += listener.name == name;
    return count;
}

} // namespace wk
