/*
 * Keeps an ordered list of owned children and passes drawing, fingerprinting and hit collection
 * down to them. List order is stacking order: draw walks it forwards so later children cover
 * earlier ones, and collectHits walks it backwards so the topmost comes first. insert and take are
 * the two ways in and out for a living group, and they keep each child's parent pointer in step
 * with the list.
 */
#include "platform/display/Group.hpp"

#include "platform/display/DrawnState.hpp"
#include "platform/display/Painter.hpp"

#include <algorithm>
#include <cassert>

namespace wk {

Group::~Group()
{
    cancelBound();
    // Children go top first, as they would be removed one by one.
    while (!m_children.empty())
        m_children.pop_back();
}

DisplayObject& Group::insert(std::unique_ptr<DisplayObject> child, std::optional<std::size_t> index)
{
    assert(child && !child->m_parent);
    child->m_parent = this;
    // An index past the end is lowered to the count, which puts the child on top.
    auto at = index ? std::min(*index, m_children.size()) : m_children.size();
    // The reference is taken before the move, after which `child` is null.
    auto& ref = *child;
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(at), std::move(child));
    return ref;
}

std::optional<std::size_t> Group::indexOf(const DisplayObject& child) const
{
    for (std::size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == &child)
            return i;
    return std::nullopt;
}

std::unique_ptr<DisplayObject> Group::take(DisplayObject& child)
{
    auto index = indexOf(child);
    assert(index);
    auto owned = std::move(m_children[*index]);
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(*index));
    // Clearing the parent lets the child pass insert's check when it goes into another group or
    // back into this one.
    owned->m_parent = nullptr;
    return owned;
}

void Group::remove(DisplayObject& child) { take(child).reset(); }

void Group::clear()
{
    while (!m_children.empty())
        take(*m_children.back()).reset();
}

void Group::toFront(DisplayObject& child) { insert(take(child)); }

void Group::toBack(DisplayObject& child) { insert(take(child), 0); }

Box Group::contentBounds() const
{
    Box bounds;
    for (auto& child : m_children)
        bounds = bounds.united(child->boundsInParent());
    return bounds;
}

// Measured from the local origin, not from the content's left edge: a single child at x 20 with
// width 30 gives 50, and content lying wholly at negative x gives 0.
Size Group::size() const
{
    Box b = contentBounds();
    return {std::max(0.0f, b.right()), std::max(0.0f, b.bottom())};
}

void Group::draw(Painter& painter, const DrawState& state) const
{
    if (!visible || alpha <= 0)
        return;
    DrawState own = childState(state);
    if (clip) {
        // The local clip box goes through the group's own transform before it narrows the
        // inherited one, so nested clips can shrink the area but not widen it.
        own.clip = own.clip.intersected(own.transform.apply(*clip));
        if (own.clip.isEmpty())
            return;
    }
    for (auto& child : m_children) {
        if (!child->visible || child->alpha <= 0)
            continue;
        // Set again before each child, because a nested group drawn just before may have left its
        // own narrower clip on the painter.
        painter.setClip(own.clip);
        child->draw(painter, own);
    }
}

void Group::addOwnDrawnState(DrawnState& state) const
{
    state.add(clip);
    // An anchor places the group by its content's size, which hidden children count in too.
    if (anchorX != 0 || anchorY != 0)
        state.add(size());
    // The count goes in ahead of the children, so that groups with different numbers of children
    // feed different data into the fingerprint.
    state.add(static_cast<std::uint64_t>(m_children.size()));
    for (auto& child : m_children)
        child->addDrawnState(state);
}

void Group::collectHits(Point stagePoint, const DrawState& state, std::vector<DisplayObject*>& out)
{
    if (!visible || !hitTestable)
        return;
    DrawState own = childState(state);
    if (clip)
        own.clip = own.clip.intersected(own.transform.apply(*clip));
    // A point outside the clip skips the whole subtree.
    if (!own.clip.contains(stagePoint))
        return;
    std::size_t before = out.size();
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        (*it)->collectHits(stagePoint, own, out);
    // A group is hit through its children, and after them, so its own listeners see touches on its content.
    if (out.size() > before)
        out.push_back(this);
}

} // namespace wk
