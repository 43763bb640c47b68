#pragma once

#include "platform/display/DisplayObject.hpp"

#include <functional>

namespace wk {

class InputDispatcher;

// What a push-button touch reports.
struct PressCallbacks {
    // The finger landed on the object.
    std::function<void()> onPress = {};
    // The finger moved off the object (false) or back onto it (true) while held.
    std::function<void(bool over)> onHover = {};
    // The finger lifted, wherever it was, or the touch was cancelled.
    std::function<void()> onRelease = {};
    // The finger lifted over the object.
    std::function<void()> onTap = {};
};

// Gives `object` push-button touch handling: it captures the finger that lands on it, follows whether
// the finger is over it, and treats a lift over it as a tap. Inside a Scroller, a vertical drag is handed
// to the scroller (the press is released without a tap). Replaces the object's onTouch.
void makePressable(DisplayObject& object, InputDispatcher& input, PressCallbacks callbacks);

// Whether a stage point lies on the object's own box.
bool isOver(const DisplayObject& object, Point stagePoint);

} // namespace wk
