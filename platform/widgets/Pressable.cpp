#include "platform/widgets/Pressable.hpp"

#include "platform/input/InputDispatcher.hpp"

#include <memory>

namespace wk {

bool isOver(const DisplayObject& object, Point stagePoint)
{
    Size s = object.size();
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
