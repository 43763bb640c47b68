#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

namespace wk {

// Anything that async work can be bound to. Timers, transitions, listeners, requests, deferred work,
// alerts and native sheets register a canceller here (see OwnerBound); the destructor runs them all, so
// a callback may capture its owner without checks.
class Owner {
public:
    using BindingKey = std::uint64_t;

    Owner();
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    virtual ~Owner();

    BindingKey bind(std::function<void()> cancel);
    // Forgets a canceller without running it, for work that has finished on its own.
    void unbind(BindingKey key);
    std::size_t boundCount() const { return m_bound.size(); }

    // Non-owning handles to this object see it disappear.
    struct Anchor {
        Owner* target;
    };
    const std::shared_ptr<Anchor>& anchor() const { return m_anchor; }

protected:
    // Cancels bound work early, before members of a derived class are destroyed.
    void cancelBound();

private:
    std::unordered_map<BindingKey, std::function<void()>> m_bound;
    std::shared_ptr<Anchor> m_anchor;
};

// A non-owning handle that reads null once its target has been destroyed.
template<typename T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* target)
        : m_anchor(target ? target->anchor() : nullptr)
    {}
    WeakRef(T& target)
        : m_anchor(target.anchor())
    {}

    T* get() const { return m_anchor ? static_cast<T*>(m_anchor->target) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const T* other) const { return get() == other; }
    void reset() { m_anchor.reset(); }

private:
    std::shared_ptr<Owner::Anchor> m_anchor;
};

} // namespace wk
