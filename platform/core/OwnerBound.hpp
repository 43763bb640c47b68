#pragma once

#include "platform/core/Lifetime.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace wk {

// The keeper's side of owner-bound work (timers, transitions, listeners, deferred work, native sheets,
// network requests): entries in the order they were added, each bound to an owner. Destroying the owner
// drops its entries, so a callback never outlives what it captures; destroying the keeper unbinds every
// owner it still holds, so an owner may outlive its keeper. Either side may go first.
template<typename Entry>
class OwnerBound {
public:
    using Id = std::uint64_t;
    // Told after an owner's destruction dropped an entry, for keepers that show something for it.
    using Dropped = std::function<void(Id, Entry&)>;

    struct Slot {
        Entry entry;
        Owner* owner;
        Owner::BindingKey binding;
    };

    explicit OwnerBound(Dropped onDropped = {})
        : m_onDropped(std::move(onDropped))
    {}
    ~OwnerBound() { clear(); }
    OwnerBound(const OwnerBound&) = delete;
    OwnerBound& operator=(const OwnerBound&) = delete;

    Id add(Owner& owner, Entry entry)
    {
        Id id = m_nextId++;
        auto binding = owner.bind([this, id] { drop(id); });
        m_slots.emplace(id, Slot{std::move(entry), &owner, binding});
        return id;
    }

    // Takes an entry out and unbinds its owner: the work is finished or cancelled. Nothing when it is gone.
    std::optional<Entry> take(Id id)
    {
        auto node = m_slots.extract(id);
        if (!node)
            return std::nullopt;
        node.mapped().owner->unbind(node.mapped().binding);
        return std::move(node.mapped().entry);
    }
    void remove(Id id) { take(id); }
    // The earliest entry still present, taken out.
    std::optional<Entry> takeFirst() { return m_slots.empty() ? std::nullopt : take(m_slots.begin()->first); }

    void clear()
    {
        while (!m_slots.empty())
            remove(m_slots.begin()->first);
    }

    Entry* find(Id id)
    {
        auto it = m_slots.find(id);
        return it == m_slots.end() ? nullptr : &it->second.entry;
    }
    const Entry* find(Id id) const
    {
        auto it = m_slots.find(id);
        return it == m_slots.end() ? nullptr : &it->second.entry;
    }
    bool contains(Id id) const { return m_slots.contains(id); }
    std::size_t size() const { return m_slots.size(); }
    bool empty() const { return m_slots.empty(); }

    // In the order added. Adding or removing entries while iterating is not allowed; a loop whose
    // callbacks may do so collects ids first and finds each again.
    auto begin() { return m_slots.begin(); }
    auto end() { return m_slots.end(); }
    auto begin() const { return m_slots.begin(); }
    auto end() const { return m_slots.end(); }

private:
    void drop(Id id)
    {
        // Extracted before it dies, so whatever the entry's destruction sets off finds the map consistent.
        auto node = m_slots.extract(id);
        if (node && m_onDropped)
            m_onDropped(id, node.mapped().entry);
    }

    std::map<Id, Slot> m_slots;
    Id m_nextId = 1;
    Dropped m_onDropped;
};

} // namespace wk
