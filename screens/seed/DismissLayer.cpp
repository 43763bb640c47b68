/*
 * Sorts a touch on a transparent layer as large as the screen into a tap or a drag. Began takes
 * the focus for the touch, Moved may pass it to the scroll view, and Ended reports a tap only if
 * the layer still holds it. m_held carries that decision from one phase to the next.
 */
#include "screens/seed/DismissLayer.hpp"

#include "platform/engine/Engine.hpp"
#include "platform/input/InputDispatcher.hpp"
#include "platform/widgets/ScrollView.hpp"

#include <cmath>

namespace wk {

DismissLayer::DismissLayer(Engine& engine)
    : Rect(engine.display().contentWidth, engine.display().contentHeight, Color{0, 0, 0, 0})
    , m_engine(engine)
{
    visible = false;
    onTouch = [this](const TouchEvent& event) { return touch(event); };
    // Taps are its own: nothing of the page beneath answers them while the bar is up.
    onTap = [](const TapEvent&) { return true; };
    // Escape closes the compose bar as a tap beside it does.
    onBackKey = [this] {
        // Runs a copy, so the function stays alive even if the callback replaces onTapped.
        if (auto tap = onTapped)
            tap();
    };
}

bool DismissLayer::touch(const TouchEvent& event)
{
    InputDispatcher& input = m_engine.input();
    switch (event.phase) {
    case TouchPhase::Began:
        m_held = true;
        input.setFocus(*this, event.touchId);
        return true;
    case TouchPhase::Moved: {
        if (!m_held)
            return true;
        bool far = std::abs(event.position.x - event.start.x) > kDragDistance ||
            std::abs(event.position.y - event.start.y) > kDragDistance;
        if (far && m_scrollView) {
            // Cleared along with the handover, so a later Ended here is no tap.
            m_held = false;
            input.handOver(*m_scrollView, event.touchId);
        }
        return true;
    }
    case TouchPhase::Ended: {
        // The distance is checked again because a drag with no scroll view is still held: 10
        // points is a tap, 11 is not.
        bool tapped = m_held && std::abs(event.position.x - event.start.x) <= kDragDistance &&
            std::abs(event.position.y - event.start.y) <= kDragDistance;
        m_held = false;
        if (auto tap = tapped ? onTapped : nullptr)
            tap();
        return true;
    }
    case TouchPhase::Cancelled: m_held = false; return true;
    }
    return true;
}

} // namespace wk
