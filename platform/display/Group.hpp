#pragma once

#include "platform/display/DisplayObject.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace wk {

// Owns its children and draws them in order, the last on top. May clip its content to a box.
class Group : public DisplayObject {
public:
    Group() = default;
    ~Group() override;

    // Creates a child at the top of the group.
    template<typename T, typename... Args>
    T& add(Args&&... args)
    {
        auto child = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *child;
        insert(std::move(child));
        return ref;
    }

    // Puts a child at `index` (the top when omitted); a child of another group must be taken from it first.
    DisplayObject& insert(std::unique_ptr<DisplayObject> child, std::optional<std::size_t> index = std::nullopt);
    // Takes a child out of the group without destroying it, for another group to insert.
    std::unique_ptr<DisplayObject> take(DisplayObject& child);
    // Destroys a child now. From inside the child's own callback, take it and use Engine::destroyLater instead.
    void remove(DisplayObject& child);
    void clear();

    void toFront(DisplayObject& child);
    void toBack(DisplayObject& child);

    std::size_t count() const { return m_children.size(); }
    DisplayObject& at(std::size_t index) const { return *m_children[index]; }
    std::optional<std::size_t> indexOf(const DisplayObject& child) const;
    const std::vector<std::unique_ptr<DisplayObject>>& children() const { return m_children; }

    // Content outside the box (local coordinates) is neither drawn nor hit.
    std::optional<Box> clip;

    // The union of the children's boxes, in local coordinates.
    Size size() const override;
    Box contentBounds() const;

    void draw(Painter& painter, const DrawState& state) const override;
    void collectHits(Point stagePoint, const DrawState& state, std::vector<DisplayObject*>& out) override;

protected:
    void addOwnDrawnState(DrawnState& state) const override;

private:
    std::vector<std::unique_ptr<DisplayObject>> m_children;
};

} // namespace wk
