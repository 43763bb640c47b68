#pragma once

#include "platform/core/OwnerBound.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace wk {

// A named runtime event with text fields ("phase", "token", ...).
struct RuntimeEvent {
    std::string name;
    std::map<std::string, std::string> fields;

    std::string field(const std::string& key) const
    {
        auto it = fields.find(key);
        return it == fields.end() ? std::string() : it->second;
    }
};

using ListenerId = std::uint64_t;

// Named runtime events. Dispatch is synchronous; a listener may add or remove listeners, itself included.
class Events {
public:
    ListenerId addListener(Owner& owner, std::string name, std::function<void(const RuntimeEvent&)> listener);
    void removeListener(ListenerId id);
    void dispatch(const RuntimeEvent& event);
    std::size_t listenerCount(const std::string& name) const;

private:
    struct Listener {
        std::string name;
        std::function<void(const RuntimeEvent&)> call;
    };
    OwnerBound<Listener> m_listeners;
};

} // namespace wk
