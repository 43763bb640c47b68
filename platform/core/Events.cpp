#include "platform/core/Events.hpp"

namespace wk {

ListenerId Events::addListener(Owner& owner, std::string name, std::function<void(const RuntimeEvent&)> listener)
{
    return m_listeners.add(owner, Listener{std::move(name), std::move(listener)});
}

void Events::removeListener(ListenerId id) { m_listeners.remove(id); }

void Events::dispatch(const RuntimeEvent& event)
{
    // Only the listeners present when dispatch starts are called, and only while they are still present.
    std::vector<ListenerId> targets;
    for (const auto& [id, slot] : m_listeners)
        if (slot.entry.name == event.name)
            targets.push_back(id);
    for (auto id : targets) {
        const Listener* listener = m_listeners.find(id);
        if (!listener)
            continue;
        // The listener may remove itself or destroy its owner, so it runs from a copy.
        auto call = listener->call;
        call(event);
    }
}

std::size_t Events::listenerCount(const std::string& name) const
{
    std::size_t count = 0;
    for (const auto& [id, slot] : m_listeners)
        count += slot.entry.name == name;
    return count;
}

} // namespace wk
