#pragma once

#include "platform/core/Animator.hpp"
#include "platform/display/Geometry.hpp"
#include "platform/display/Input.hpp"

#include <functional>
#include <string>
#include <vector>

namespace wk {

class DrawnState;
class Group;
class Painter;

// The accumulated state of the tree above an object while it is drawn or hit-tested.
struct DrawState {
    Transform transform;
    float alpha = 1;
    Box clip{-1e9f, -1e9f, 2e9f, 2e9f}; // stage points
};

// Base of everything on the display list: position, anchor, scale, opacity, visibility, listeners.
// Destroying an object cancels its timers, transitions and listeners (it is an Owner).
class DisplayObject : public Animatable {
public:
    DisplayObject() = default;
    ~DisplayObject() override;

    float x = 0;
    float y = 0;
    float xScale = 1;
    float yScale = 1;
    float alpha = 1;
    // Fractions of the object's own size that lie on (x, y); 0, 0 is the top-left corner.
    float anchorX = 0;
    float anchorY = 0;
    bool visible = true;
    // Objects that are not hit-testable let touches through to what lies below.
    bool hitTestable = true;
    // The screen that owns an object lying directly on the stage (the scene manager writes it).
    std::string stagehandId;

    // Return true to consume the event; false lets it reach the object below.
    std::function<bool(const TouchEvent&)> onTouch;
    std::function<bool(const TapEvent&)> onTap;
    // Delivered while this object has the keyboard focus.
    std::function<bool(const KeyEvent&)> onKey;
    std::function<void(const std::string&)> onTextInput;
    // The wheel turned over the object by this many points (positive: the content should move up).
    std::function<bool(float points)> onWheel;
    // Set on a screen's back, cancel or close control: Escape (and Backspace outside a text field) runs it
    // when it is the topmost such control a tap could reach.
    std::function<void()> onBackKey;

    void setPosition(float newX, float newY)
    {
        x = newX;
        y = newY;
    }
    void setAnchor(float ax, float ay)
    {
        anchorX = ax;
        anchorY = ay;
    }
    void setScale(float sx, float sy)
    {
        xScale = sx;
        yScale = sy;
    }

    Group* parent() const { return m_parent; }
    // The object's own box in its local coordinates, before the anchor is applied.
    virtual Size size() const = 0;
    float width() const { return size().width; }
    float height() const { return size().height; }
    // The box the object covers in its parent's coordinates.
    Box boundsInParent() const;
    // This object's transform relative to its parent: translate by (x, y), scale, then shift by the anchor.
    Transform localTransform() const;
    // From this object's local coordinates to stage points (through every parent).
    Transform stageTransform() const;
    // The alpha actually seen: multiplied down the tree; zero when any ancestor is hidden.
    float effectiveAlpha() const;
    bool isShown() const;
    Point stagePosition() const { return stageTransform().apply(Point{0, 0}); }

    float property(Property which) const override;
    void setProperty(Property which, float value) override;

    virtual void draw(Painter& painter, const DrawState& state) const = 0;
    // Adds what drawing this object reads: the common properties, then the kind's own (nothing more
    // when the object is not drawn at all).
    void addDrawnState(DrawnState& state) const;
    // Objects containing the stage point, topmost first; hidden objects and what lies outside a clip are skipped.
    virtual void collectHits(Point stagePoint, const DrawState& state, std::vector<DisplayObject*>& out);

protected:
    // The state for this object's content, given the state of its parent.
    DrawState childState(const DrawState& parentState) const;
    // Every property of this kind that its draw() reads.
    virtual void addOwnDrawnState(DrawnState& state) const = 0;

private:
    friend class Group;
    Group* m_parent = nullptr;
};

} // namespace wk
