/*
 * Routes pointer, wheel, key and text input to the listeners of display objects. A press opens an
 * entry in m_touches under its touch id, moves update it, and the release sends Ended, erases it
 * and may add a tap. A phase goes to the capturing object if there is one, otherwise through the
 * hits until a listener returns true. Listeners may destroy objects or end touches while they run,
 * so objects are held by weak handles, listeners are copied before the call, and entries are found
 * by id again afterwards.
 */
#include "platform/input/InputDispatcher.hpp"

#include <cmath>
#include <utility>

namespace wk {
namespace {

float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

} // namespace

InputDispatcher::InputDispatcher(std::vector<Group*> rootsTopFirst, std::function<double()> clock)
    : m_roots(std::move(rootsTopFirst))
    , m_clock(std::move(clock))
{}

std::vector<WeakRef<DisplayObject>> InputDispatcher::hitsAt(Point stagePoint) const
{
    std::vector<DisplayObject*> hits;
    for (Group* root : m_roots)
        root->collectHits(stagePoint, DrawState{}, hits);
    // Listeners may destroy any of these, so from here on they are only reached through handles.
    return {hits.begin(), hits.end()};
}

bool InputDispatcher::deliver(DisplayObject& object, TouchEvent event)
{
    // A copy: the listener may replace itself or destroy its object while it runs.
    auto listener = object.onTouch;
    if (!listener)
        return false;
    event.target = &object;
    return listener(event);
}

void InputDispatcher::dispatch(int touchId, TouchPhase phase, Point stagePoint)
{
    auto found = m_touches.find(touchId);
    if (found == m_touches.end())
        return;
    ActiveTouch& touch = found->second;
    // Built once for the whole walk, so each object offered this phase sees the same time;
    // deliver() fills in the target on its own copy.
    TouchEvent event{phase, stagePoint, touch.start, touchId, m_clock(), nullptr};
    if (touch.captured) {
        if (DisplayObject* holder = touch.focus.get())
            deliver(*holder, event);
        return;
    }
    for (auto& hit : hitsAt(stagePoint)) {
        // The handle is null when a listener earlier in this loop destroyed the object; the walk
        // then goes on to the next hit.
        if (DisplayObject* object = hit.get(); object && deliver(*object, event))
            return;
    }
}

// Hit-tests afresh instead of reusing the hits of Ended, so an object that an Ended listener
// removed gets no tap, and one it uncovered can.
void InputDispatcher::deliverTap(Point stagePoint)
{
    for (auto& hit : hitsAt(stagePoint)) {
        DisplayObject* object = hit.get();
        if (!object)
            continue;
        auto listener = object->onTap;
        if (listener && listener(TapEvent{stagePoint, 1, object}))
            return;
    }
}

void InputDispatcher::pointerDown(Point stagePoint, int touchId)
{
    m_lastPointer = stagePoint;
    // A press without a release (a lost button-up) must not leave the old holder waiting forever.
    if (m_touches.contains(touchId)) {
        dispatch(touchId, TouchPhase::Cancelled, m_touches[touchId].last);
        m_touches.erase(touchId);
    }
    m_touches[touchId] = ActiveTouch{stagePoint, stagePoint, {}, false, false};
    dispatch(touchId, TouchPhase::Began, stagePoint);
}

void InputDispatcher::pointerMove(Point stagePoint, int touchId)
{
    m_lastPointer = stagePoint;
    auto found = m_touches.find(touchId);
    if (found == m_touches.end())
        return;
    found->second.last = stagePoint;
    // Once set, the flag stays: a touch that goes from x 0 to 15 and back to 2 ends only 2 points
    // from its start but is still no tap. Exactly 10 points is within the slop.
    if (distance(stagePoint, found->second.start) > kTapSlop)
        found->second.isDrag = true;
    dispatch(touchId, TouchPhase::Moved, stagePoint);
}

void InputDispatcher::pointerUp(Point stagePoint, int touchId)
{
    m_lastPointer = stagePoint;
    auto found = m_touches.find(touchId);
    if (found == m_touches.end())
        return;
    found->second.last = stagePoint;
    // Settled before Ended goes out, because a listener may erase the entry, for example through
    // cancelAll().
    bool isTap = !found->second.isDrag && distance(stagePoint, found->second.start) <= kTapSlop;
    dispatch(touchId, TouchPhase::Ended, stagePoint);
    // Erased by id, which does nothing if a listener already removed the entry; the iterator would
    // dangle in that case.
    m_touches.erase(touchId);
    if (isTap)
        deliverTap(stagePoint);
}

void InputDispatcher::cancelAll()
{
    // The ids are copied first because a Cancelled listener may add or erase touches, which would
    // upset a loop running over the map itself.
    std::vector<int> ids;
    for (auto& [id, touch] : m_touches)
        ids.push_back(id);
    for (int id : ids) {
        auto found = m_touches.find(id);
        if (found == m_touches.end())
            continue;
        dispatch(id, TouchPhase::Cancelled, found->second.last);
        m_touches.erase(id);
    }
}

// Works from the next phase on. A listener that captures the touch and still returns false lets
// the phase being delivered go on to the next hit.
void InputDispatcher::setFocus(DisplayObject& object, int touchId)
{
    auto found = m_touches.find(touchId);
    if (found == m_touches.end())
        return;
    found->second.focus = WeakRef<DisplayObject>(object);
    found->second.captured = true;
}

void InputDispatcher::releaseFocus(int touchId)
{
    auto found = m_touches.find(touchId);
    if (found == m_touches.end())
        return;
    found->second.focus.reset();
    found->second.captured = false;
}

void InputDispatcher::handOver(DisplayObject& to, int touchId)
{
    auto found = m_touches.find(touchId);
    if (found == m_touches.end())
        return;
    ActiveTouch& touch = found->second;
    // The new focus is stored before the old holder hears Cancelled, so a listener asking
    // focusOf() sees the new holder, and a change it makes to the focus shows up in the check
    // before Began.
    WeakRef<DisplayObject> previous = touch.focus;
    WeakRef<DisplayObject> next(to);
    // To the new holder this is a fresh touch starting where the finger is now.
    touch.focus = next;
    touch.captured = true;
    // Without this, a release close to the new start would pass the slop test and count as a tap.
    touch.isDrag = true;
    touch.start = touch.last;
    TouchEvent event{TouchPhase::Cancelled, touch.last, touch.last, touchId, m_clock(), nullptr};
    if (DisplayObject* old = previous.get(); old && old != &to)
        deliver(*old, event);
    // The old holder's cancel may have ended the touch or destroyed the new holder.
    found = m_touches.find(touchId);
    if (found == m_touches.end() || !next || found->second.focus.get() != next.get())
        return;
    event.phase = TouchPhase::Began;
    deliver(*next, event);
}

DisplayObject* InputDispatcher::focusOf(int touchId) const
{
    auto found = m_touches.find(touchId);
    return found == m_touches.end() ? nullptr : found->second.focus.get();
}

void InputDispatcher::setKeyboardFocus(DisplayObject* object) { m_keyboardFocus = WeakRef<DisplayObject>(object); }

void InputDispatcher::key(const KeyEvent& event)
{
    DisplayObject* object = m_keyboardFocus.get();
    if (object) {
        auto listener = object->onKey;
        if (listener && listener(event))
            return;
    }
    // The focus is read again because the listener above may have dropped it or destroyed its
    // object. With an object still focused, an unhandled Backspace does nothing.
    bool goesBack = event.key == Key::Escape || (event.key == Key::Backspace && !m_keyboardFocus.get());
    if (goesBack)
        pressBackControl();
}

// Finds the topmost object at the point that listens for touches or taps; the control is reachable
// if that object is the control or lies inside it. Objects with neither listener are looked
// through, as they cannot take the tap. No listener is run here.
bool InputDispatcher::tapReaches(DisplayObject& control, Point stagePoint) const
{
    if (m_screen && !m_screen->contains(stagePoint))
        return false;
    for (auto& hit : hitsAt(stagePoint)) {
        DisplayObject* object = hit.get();
        if (!object || (!object->onTouch && !object->onTap))
            continue;
        for (DisplayObject* up = object; up; up = up->parent())
            if (up == &control)
                return true;
        // Something above the control (a sheet, an alert's shade) takes the tap first.
        return false;
    }
    return false;
}

bool InputDispatcher::tapReaches(DisplayObject& control) const
{
    // The middle and four points around it: a wide control (a layer over the page) may be partly covered.
    Size size = control.size();
    Transform toStage = control.stageTransform();
    // For a control of 200 by 100 the points are (100, 50), (50, 25), (150, 25), (50, 75) and
    // (150, 75), each mapped to the stage. One reachable point is enough.
    for (auto [fx, fy] : {std::pair{0.5f, 0.5f}, {0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}})
        if (tapReaches(control, toStage.apply(Point{size.width * fx, size.height * fy})))
            return true;
    return false;
}

bool InputDispatcher::pressBackControl()
{
    std::vector<DisplayObject*> controls;
    // Visits the last child first and children before their parent, so the list runs from top to
    // bottom like the roots. A hidden or fully transparent group is skipped with all it holds.
    std::function<void(DisplayObject&)> collect = [&](DisplayObject& object) {
        if (!object.visible || object.alpha <= 0)
            return;
        if (auto* group = dynamic_cast<Group*>(&object))
            for (auto it = group->children().rbegin(); it != group->children().rend(); ++it)
                collect(**it);
        if (object.onBackKey)
            controls.push_back(&object);
    };
    for (Group* root : m_roots)
        collect(*root);
    // Plain pointers are enough here: no listener runs until press(), and the loop ends right
    // after it.
    for (DisplayObject* control : controls) {
        if (!tapReaches(*control))
            continue;
        // A copy: the control usually leaves the screen, and with it goes its listener.
        auto press = control->onBackKey;
        press();
        return true;
    }
    return false;
}

void InputDispatcher::wheel(Point stagePoint, float points)
{
    for (auto& hit : hitsAt(stagePoint)) {
        DisplayObject* object = hit.get();
        if (!object)
            continue;
        auto listener = object->onWheel;
        if (listener && listener(points))
            return;
    }
}

void InputDispatcher::textInput(const std::string& utf8)
{
    DisplayObject* object = m_keyboardFocus.get();
    if (!object)
        return;
    auto listener = object->onTextInput;
    if (listener)
        listener(utf8);
}

} // namespace wk
