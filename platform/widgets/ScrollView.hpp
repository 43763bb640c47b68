#pragma once

#include "platform/display/Group.hpp"
#include "platform/display/Rect.hpp"
#include "platform/widgets/ScrollMotion.hpp"
#include "platform/widgets/Scroller.hpp"

#include <optional>

namespace wk {

class Engine;

// A clipped page that scrolls vertically: its content grows with what is put into content(), and it
// takes over a touch that a child hands to it.
class ScrollView : public Group, public Scroller {
public:
    ScrollView(Engine& engine, Box frame, std::optional<Color> background = std::nullopt);

    Group& content() { return *m_content; }
    float viewHeight() const { return m_height; }
    float viewWidth() const { return m_width; }
    // Space left below the content's last object.
    float bottomPadding = 0;

    float contentOffset() const { return m_motion.offset(); }
    void scrollTo(float offset, Animate animate = Animate::Yes, double durationMs = 400);
    void scrollToTop(Animate animate = Animate::Yes, double durationMs = 400);
    void scrollToBottom(Animate animate = Animate::Yes, double durationMs = 400);
    bool isScrolling() const { return m_motion.isMoving(); }

    // The view has no size of its own but its frame.
    Size size() const override { return {m_width, m_height}; }
    // The content's height with the padding; recomputed each time it is asked.
    float contentHeight() const;

private:
    bool touch(const TouchEvent& event);
    void refreshRange();

    Engine& m_engine;
    float m_width;
    float m_height;
    Rect* m_background;
    Group* m_content;
    ScrollMotion m_motion;
    bool m_dragging = false;
    bool m_held = false;
};

} // namespace wk
