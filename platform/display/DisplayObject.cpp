/*
 * Works out where an object lies, how opaque it is and whether a point hits it. Transform and
 * alpha are either gathered from the object up through its parents, or passed down as a DrawState
 * that childState() extends by one level. Both ways build on localTransform(), which must agree
 * with the placement that boundsInParent() uses.
 */
#include "platform/display/DisplayObject.hpp"

#include "platform/display/DrawnState.hpp"
#include "platform/display/Group.hpp"

namespace wk {

DisplayObject::~DisplayObject()
{
    // Bound work may point at members of this object, so it stops before they go.
    cancelBound();
}

namespace {

Transform placement(const DisplayObject& object, Size own)
{
    float shiftX = object.anchorX * own.width;
    float shiftY = object.anchorY * own.height;
    // The anchor point lands on (x, y): with x 100, width 40, xScale 2 and anchorX 0.5, the left
    // edge is 100 - 20 * 2 = 60 and the box runs to 140.
    return {object.xScale, object.yScale, object.x - shiftX * object.xScale, object.y - shiftY * object.yScale};
}

} // namespace

Transform DisplayObject::localTransform() const
{
    // A group's size walks all it holds, and every level of a tree asks for it again: an object placed by its
    // top-left corner does not need it.
    if (anchorX == 0 && anchorY == 0)
        return {xScale, yScale, x, y};
    return placement(*this, size());
}

Box DisplayObject::boundsInParent() const
{
    Size own = size();
    return placement(*this, own).apply(Box{0, 0, own.width, own.height});
}

Transform DisplayObject::stageTransform() const
{
    Transform t = localTransform();
    // Goes from the nearest parent outwards, so each one's transform wraps all that was gathered
    // below it.
    for (const Group* p = m_parent; p; p = p->m_parent)
        t = p->localTransform().then(t);
    return t;
}

float DisplayObject::effectiveAlpha() const
{
    float a = visible ? alpha : 0;
    for (const Group* p = m_parent; p && a > 0; p = p->m_parent)
        a *= p->visible ? p->alpha : 0;
    return a;
}

bool DisplayObject::isShown() const { return effectiveAlpha() > 0; }

void DisplayObject::addDrawnState(DrawnState& state) const
{
    bool drawn = visible && alpha > 0;
    // Added even when nothing is drawn, so hiding an object changes the state, while moving it
    // when hidden does not.
    state.add(drawn);
    if (!drawn)
        return;
    for (float value : {x, y, xScale, yScale, alpha, anchorX, anchorY})
        state.add(value);
    addOwnDrawnState(state);
}

float DisplayObject::property(Property which) const
{
    switch (which) {
    case Property::X: return x;
    case Property::Y: return y;
    case Property::XScale: return xScale;
    case Property::YScale: return yScale;
    case Property::Alpha: return alpha;
    }
    return 0;
}

void DisplayObject::setProperty(Property which, float value)
{
    switch (which) {
    case Property::X: x = value; break;
    case Property::Y: y = value; break;
    case Property::XScale: xScale = value; break;
    case Property::YScale: yScale = value; break;
    case Property::Alpha: alpha = value; break;
    }
}

DrawState DisplayObject::childState(const DrawState& parentState) const
{
    DrawState state = parentState;
    state.transform = parentState.transform.then(localTransform());
    state.alpha = parentState.alpha * alpha;
    return state;
}

void DisplayObject::collectHits(Point stagePoint, const DrawState& state, std::vector<DisplayObject*>& out)
{
    // Alpha is not tested here, so a visible object with alpha 0 can still be hit.
    if (!visible || !hitTestable || !state.clip.contains(stagePoint))
        return;
    DrawState own = childState(state);
    Size s = size();
    Point local = own.transform.invert(stagePoint);
    if (Box{0, 0, s.width, s.height}.contains(local))
        out.push_back(this);
}

} // namespace wk
