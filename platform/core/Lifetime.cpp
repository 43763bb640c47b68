#include "platform/core/Lifetime.hpp"

#include <vector>

namespace wk {
namespace {
Owner::BindingKey nextKey = 1;
}

Owner::Owner()
    : m_anchor(std::make_shared<Anchor>(Anchor{this}))
{}

Owner::~Owner()
{
    m_anchor->target = nullptr;
    cancelBound();
}

Owner::BindingKey Owner::bind(std::function<void()> cancel)
{
    auto key = nextKey++;
    m_bound.emplace(key, std::move(cancel));
    return key;
}

void Owner::unbind(BindingKey key) { m_bound.erase(key); }

void Owner::cancelBound()
{
    // A canceller may bind or unbind others while it runs, so take the whole set first.
    while (!m_bound.empty()) {
        auto pending = std::move(m_bound);
        m_bound.clear();
        for (auto& [key, cancel] : pending)
            cancel();
    }
}

} // namespace wk
