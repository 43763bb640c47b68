/*
 * Shows a content group through a clipped frame and moves it up by the offset that m_motion
 * reports. Touches, wheel turns and scroll calls all end in m_motion, and refreshRange() measures
 * the content before each of them starts, so children added in the meantime count.
 */
#include "platform/widgets/ScrollView.hpp"

#include "platform/engine/Engine.hpp"
#include "platform/input/InputDispatcher.hpp"

#include <algorithm>
#include <cmath>

namespace wk {

ScrollView::ScrollView(Engine& engine, Box frame, std::optional<Color> background)
    : m_engine(engine)
    , m_width(frame.width)
    , m_height(frame.height)
    , m_motion(engine, *this, [this](float offset) { m_content->y = -offset; })
{
    setPosition(frame.x, frame.y);
    clip = Box{0, 0, frame.width, frame.height};
    m_background = &add<Rect>(frame.width, frame.height, background.value_or(Color{0, 0, 0, 0}));
    // The motion's callback writes to m_content, so no scroll may start before this is set.
    m_content = &add<Group>();
    onTouch = [this](const TouchEvent& event) { return touch(event); };
    onWheel = [this](float points) {
        refreshRange();
        m_motion.wheel(points);
        return true;
    };
}

float ScrollView::contentHeight() const { return std::max(0.0f, m_content->contentBounds().bottom()) + bottomPadding; }

// Content 900 high in a view of 400 can scroll 500; shorter content gives a negative value, which
// setMaxOffset() raises to 0.
void ScrollView::refreshRange() { m_motion.setMaxOffset(contentHeight() - m_height); }

void ScrollView::scrollTo(float offset, Animate animate, double durationMs)
{
    refreshRange();
    m_motion.scrollTo(offset, animate, durationMs);
}

void ScrollView::scrollToTop(Animate animate, double durationMs) { scrollTo(0, animate, durationMs); }

void ScrollView::scrollToBottom(Animate animate, double durationMs)
{
    refreshRange();
    m_motion.scrollTo(m_motion.maxOffset(), animate, durationMs);
}

bool ScrollView::touch(const TouchEvent& event)
{
    auto& input = m_engine.input();
    switch (event.phase) {
    case TouchPhase::Began: {
        // A touch handed over by a child arrives already captured for this view: it is a drag at once.
        bool handedOver = input.focusOf(event.touchId) == this;
        input.setFocus(*this, event.touchId);
        // Comes before grab(), because an offset out of range is corrected only at rest and grab()
        // anchors the drag to the result.
        refreshRange();
        m_held = true;
        m_dragging = handedOver;
        m_motion.grab(event.position.y);
        return true;
    }
    case TouchPhase::Moved:
        if (!m_held)
            return false;
        if (!m_dragging && std::abs(event.position.y - event.start.y) > InputDispatcher::kTapSlop) {
            m_dragging = true;
            // Grabbed again from here, so the distance spent on passing the slop does not make the
            // content jump.
            m_motion.grab(event.position.y);
        }
        if (m_dragging)
            m_motion.drag(event.position.y);
        return true;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled:
        if (!m_held)
            return false;
        m_held = false;
        m_dragging = false;
        // Needed even when the touch never became a drag: Began already put the motion into
        // dragging mode, and a list caught past an end must still bounce back.
        m_motion.release();
        return true;
    }
    return false;
}

} // namespace wk
