#pragma once

#include "platform/display/Rect.hpp"

#include <functional>

namespace wk {

class Engine;
class ScrollView;

// The transparent layer over the page while the compose bar is up: a tap on it is reported, and a drag that moves more
// than ten points either way is handed to the page's scroll view, which scrolls instead.
class DismissLayer : public Rect {
public:
    static constexpr float kDragDistance = 10;

    explicit DismissLayer(Engine& engine);

    std::function<void()> onTapped;
    // Where drags go; none before the page's body exists.
    void setScrollView(ScrollView* scrollView) { m_scrollView = scrollView; }

private:
    bool touch(const TouchEvent& event);

    Engine& m_engine;
    ScrollView* m_scrollView = nullptr;
    bool m_held = false;
};

} // namespace wk
