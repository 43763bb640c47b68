#pragma once

#include "platform/core/Lifetime.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Group.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wk {

// Turns pointer and keyboard input into touches, taps, keys and text for display objects.
// Touches are hit-tested top-down through the roots (the first root is on top); the first object
// whose listener returns true takes the touch. An object can capture a touch (setFocus): then every
// later phase of it goes to that object only, wherever the finger is; if that object dies, the rest of
// the touch goes nowhere. A touch that stays within kTapSlop of its start is also a tap, delivered after
// Ended to the topmost object under the finger whose onTap returns true.
class InputDispatcher {
public:
    // A touch that ends within this many points of where it began is a tap.
    static constexpr float kTapSlop = 10;

    InputDispatcher(std::vector<Group*> rootsTopFirst, std::function<double()> clock);

    void pointerDown(Point stagePoint, int touchId = 0);
    void pointerMove(Point stagePoint, int touchId = 0);
    void pointerUp(Point stagePoint, int touchId = 0);
    // The window lost the pointer: every active touch ends as cancelled.
    void cancelAll();

    // Sends every later phase of the touch to `object`, wherever the finger goes.
    void setFocus(DisplayObject& object, int touchId = 0);
    // Lets later phases of the touch be hit-tested again.
    void releaseFocus(int touchId = 0);
    // Gives a captured touch to another object: the old holder sees Cancelled, the new one Began
    // at the current position, then the rest of the touch (a gallery handing a vertical drag to its scroll view).
    void handOver(DisplayObject& to, int touchId = 0);
    DisplayObject* focusOf(int touchId = 0) const;

    void setKeyboardFocus(DisplayObject* object);
    DisplayObject* keyboardFocus() const { return m_keyboardFocus.get(); }
    // To the keyboard focus first; Escape, and Backspace with no focus, that it leaves go to the back control.
    void key(const KeyEvent& event);
    void textInput(const std::string& utf8);
    // Runs the topmost shown back control that a tap could reach; false when there is none.
    bool pressBackControl();
    // The wheel turned over a point: the topmost object under it that takes the wheel gets it.
    void wheel(Point stagePoint, float points);

    bool isTouching() const { return !m_touches.empty(); }
    // The screen, in stage points: a back control parked outside it (a sheet waiting below) is not on show.
    void setScreen(Box screen) { m_screen = screen; }
    // Where the pointer was last seen, pressed or not; nothing before the first pointer event.
    std::optional<Point> lastPointer() const { return m_lastPointer; }

private:
    struct ActiveTouch {
        Point start;
        Point last;
        WeakRef<DisplayObject> focus;
        // Set while a capture is in force, so a holder that died swallows the rest of its touch.
        bool captured = false;
        // A touch that strayed past the slop or was handed over is a drag, never a tap.
        bool isDrag = false;
    };

    std::vector<WeakRef<DisplayObject>> hitsAt(Point stagePoint) const;
    // Sends a phase to the capturing object, or to the first object under the point that takes it.
    void dispatch(int touchId, TouchPhase phase, Point stagePoint);
    void deliverTap(Point stagePoint);
    bool tapReaches(DisplayObject& control) const;
    bool tapReaches(DisplayObject& control, Point stagePoint) const;
    bool deliver(DisplayObject& object, TouchEvent event);

    std::vector<Group*> m_roots;
    std::function<double()> m_clock;
    std::map<int, ActiveTouch> m_touches;
    WeakRef<DisplayObject> m_keyboardFocus;
    std::optional<Box> m_screen;
    std::optional<Point> m_lastPointer;
};

} // namespace wk
