#pragma once

#include "platform/display/Geometry.hpp"

#include <string>

namespace wk {

class DisplayObject;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// One finger (the mouse, on the desktop) as the object under it or the object that captured it sees it.
struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    Point position; // stage points
    Point start; // where the touch began
    int touchId = 0;
    double timeMs = 0;
    DisplayObject* target = nullptr;
};

struct TapEvent {
    Point position;
    int numTaps = 1;
    DisplayObject* target = nullptr;
};

enum class Key { Return, Backspace, Delete, Left, Right, Up, Down, Home, End, Escape, Tab, Other };

struct KeyEvent {
    Key key = Key::Other;
    bool shift = false;
};

} // namespace wk
