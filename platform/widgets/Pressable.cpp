/*
 * Installs an onTouch handler that turns the phases of a touch into press, hover, release and tap
 * callbacks. The shared state carries the press from Began to its end, and later phases without a
 * held press are declined with false. The handler keeps references to the object and the
 * dispatcher, so both must be alive whenever it is called.
 */
#include "platform/widgets/Pressable.hpp"

#include "platform/input/InputDispatcher.hpp"
#include "platform/widgets/Scroller.hpp"

#include <cmath>
#include <memory>

namespace wk {
namespace {

// Walks up from the parent and stops at the first Scroller, so with nested scrollers the innermost
// one gets the drag.
Group* scrollerAbove(const DisplayObject& object)
{
    for (Group* group = object.parent(); group; group = group->parent())
        if (dynamic_cast<Scroller*>(group))
            return group;
    return nullptr;
}

bool isVerticalDrag(const TouchEvent& event)
{
    float dx = event.position.x - event.start.x;
    float dy = event.position.y - event.start.y;
    // Distances count from where the touch began, so a slow drag adds up. Equal movement both ways
    // is not vertical and stays a press.
    return std::abs(dy) > InputDispatcher::kTapSlop && std::abs(dy) > std::abs(dx);
}

} // namespace

bool isOver(const DisplayObject& object, Point stagePoint)
{
    Size s = object.size();
    // The inverse transform brings the point into the object's own coordinates, where its box
    // starts at 0, 0.
    return Box{0, 0, s.width, s.height}.contains(object.stageTransform().invert(stagePoint));
}

void makePressable(DisplayObject& object, InputDispatcher& input, PressCallbacks callbacks)
{
    struct State {
        PressCallbacks callbacks;
        bool held = false;
        bool over = false;
    };
    // The dispatcher calls a copy of the listener, so what changes between phases lives here.
    auto state = std::make_shared<State>(State{std::move(callbacks)});
    object.onTouch = [state, &object, &input](const TouchEvent& event) {
        // Callbacks may destroy the object, so each runs from a copy and nothing is read after it.
        switch (event.phase) {
        case TouchPhase::Began: {
            state->held = true;
            state->over = true;
            input.setFocus(object, event.touchId);
            if (auto press = state->callbacks.onPress)
                press();
            return true;
        }
        case TouchPhase::Moved: {
            if (!state->held)
                return false;
            // Inside a list or page, a finger that drags up or down scrolls it instead of pressing.
            if (Group* scroller = isVerticalDrag(event) ? scrollerAbove(object) : nullptr) {
                // Cleared before the callback and the hand-over, so any later phase of this touch
                // that still arrives here is declined.
                state->held = false;
                auto release = state->callbacks.onRelease;
                if (release)
                    release();
                input.handOver(*scroller, event.touchId);
                return true;
            }
            bool nowOver = isOver(object, event.position);
            if (nowOver != state->over) {
                state->over = nowOver;
                if (auto hover = state->callbacks.onHover)
                    hover(nowOver);
            }
            return true;
        }
        case TouchPhase::Ended:
        case TouchPhase::Cancelled: {
            if (!state->held)
                return false;
            state->held = false;
            // Decided before any callback runs, since onRelease may destroy the object that
            // isOver() reads. A cancelled touch is released but never taps.
            bool tapped = event.phase == TouchPhase::Ended && isOver(object, event.position);
            auto release = state->callbacks.onRelease;
            auto tap = tapped ? state->callbacks.onTap : nullptr;
            if (release)
                release();
            if (tap)
                tap();
            return true;
        }
        }
        return false;
    };
}

} // namespace wk
