#pragma once

#include "platform/display/Group.hpp"

#include <functional>

namespace wk {

class Engine;

// The seed page's bottom bar: the previous and next arrows at its ends and the share button in the middle. The bar that
// raises the comment field lies in commentBarSlot(), behind it.
class SeedBottomBar : public Group {
public:
    static constexpr float kHeight = 44;

    explicit SeedBottomBar(Engine& engine);

    std::function<void()> onPrevious;
    std::function<void()> onNext;
    std::function<void()> onShare;

    // Behind the bar, at its place: what rises from it while the user writes a comment goes here.
    Group& commentBarSlot() { return *m_commentBarSlot; }

private:
    Group* m_commentBarSlot = nullptr;
};

} // namespace wk
