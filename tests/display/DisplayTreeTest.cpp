/*
 * Checks the geometry and ownership rules of the display tree without a window or renderer: which
 * objects lie under a point, how objects move between groups, and how alpha, anchors, scales and
 * clips combine. Each test builds a small tree on the stack. add returns a reference to an object
 * the group owns, so results can be compared by address.
 */
#include "platform/display/Group.hpp"
#include "platform/display/Rect.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace wk {
namespace {

// Collects from the root with a default DrawState. The list runs from the topmost object down,
// each group following its own children.
std::vector<DisplayObject*> hitsAt(Group& root, Point p)
{
    std::vector<DisplayObject*> hits;
    root.collectHits(p, DrawState{}, hits);
    return hits;
}

using Hits = std::vector<DisplayObject*>;

// top covers 25 to 75 both ways, so 30,30 meets it and 10,10 does not. The root is reported only
// along with a child that was hit: at 100,50 the list is empty.
TEST(HitTest, TopmostFirstSkippingHiddenAndNotHitTestable)
{
    Group root;
    Rect& bottom = root.add<Rect>(100, 100);
    Rect& hidden = root.add<Rect>(100, 100);
    hidden.visible = false;
    Rect& glass = root.add<Rect>(100, 100);
    glass.hitTestable = false;
    Rect& top = root.add<Rect>(50, 50);
    top.setPosition(25, 25);

    EXPECT_EQ(hitsAt(root, {30, 30}), (Hits{&top, &bottom, &root}));
    EXPECT_EQ(hitsAt(root, {10, 10}), (Hits{&bottom, &root}));
    // The right and bottom edges lie outside.
    EXPECT_EQ(hitsAt(root, {100, 50}), Hits{});

    // Changes only the stacking order, so the same point now meets bottom first.
    root.toBack(top);
    EXPECT_EQ(hitsAt(root, {30, 30}), (Hits{&bottom, &top, &root}));
}

// On stage the clip spans y 100 to 150 and the row 130 to 170, so 135 hits while 155 is inside the
// row but cut off. At scale 2 the clip reaches 200 and the row starts at 160, so 195 hits and 201
// does not.
TEST(HitTest, HiddenGroupHidesItsChildrenAndClipCutsThemOff)
{
    Group root;
    Group& list = root.add<Group>();
    list.setPosition(0, 100);
    list.clip = Box{0, 0, 320, 50};
    Rect& row = list.add<Rect>(320, 40);
    row.y = 30; // half inside the clip
    EXPECT_EQ(hitsAt(root, {10, 135}), (Hits{&row, &list, &root}));
    EXPECT_EQ(hitsAt(root, {10, 155}), Hits{});

    // A clip of a scaled group scales with it.
    list.setScale(2, 2);
    EXPECT_EQ(hitsAt(root, {10, 195}), (Hits{&row, &list, &root}));
    EXPECT_EQ(hitsAt(root, {10, 201}), Hits{});

    list.visible = false;
    EXPECT_EQ(hitsAt(root, {10, 195}), Hits{});
}

// take hands ownership to the caller without destroying the object, so the reference, the WeakRef
// and the tap handler stay valid throughout the move.
TEST(Group, TakeAndInsertMovesAnObjectAliveBetweenGroups)
{
    Group from;
    Group to;
    Rect& first = to.add<Rect>(1, 1);
    Rect& moving = from.add<Rect>(5, 5);
    WeakRef<DisplayObject> ref(moving);
    int fired = 0;
    moving.onTap = [&](const TapEvent&) { return ++fired > 0; };

    auto owned = from.take(moving);
    EXPECT_EQ(from.count(), 0u);
    EXPECT_EQ(owned->parent(), nullptr);
    // Index 0 puts it before first, which shifts to index 1.
    to.insert(std::move(owned), 0);
    EXPECT_TRUE(ref);
    EXPECT_EQ(moving.parent(), &to);
    EXPECT_EQ(to.indexOf(moving), 0u);
    EXPECT_EQ(to.indexOf(first), 1u);
    moving.onTap(TapEvent{});
    EXPECT_EQ(fired, 1);

    // Destroys the children and so empties the WeakRef. The references moving and first must not
    // be used after this.
    to.clear();
    EXPECT_FALSE(ref);
}

// The alphas multiply: 0.5 * 0.5 * 0.8 = 0.2. Hiding inner zeroes the leaf's effective alpha
// although the leaf's own visible flag is untouched.
TEST(DisplayObject, AlphaMultipliesDownTheTreeAndHiddenAncestorsZeroIt)
{
    Group root;
    root.alpha = 0.5f;
    Group& inner = root.add<Group>();
    inner.alpha = 0.5f;
    Rect& leaf = inner.add<Rect>(1, 1);
    leaf.alpha = 0.8f;
    EXPECT_FLOAT_EQ(leaf.effectiveAlpha(), 0.2f);
    EXPECT_TRUE(leaf.isShown());
    inner.visible = false;
    EXPECT_FLOAT_EQ(leaf.effectiveAlpha(), 0);
    EXPECT_FALSE(leaf.isShown());
}

// Position, anchor and scale for a 40 x 20 Rect, and the box it should cover in its parent.
struct BoundsCase {
    const char* name;
    float x, y, anchorX, anchorY, xScale, yScale;
    Box expected;
};

// The anchor is a fraction of the size and the scale acts around it. Centred at 160 and doubled,
// the left edge is 160 - 0.5 * 80 = 120. A scale of -1 mirrors to the left of x = 100, and the box
// is still given with a positive width: 60 to 100.
TEST(DisplayObject, BoundsInParentApplyAnchorThenScale)
{
    const BoundsCase cases[] = {
        {"top-left anchor", 10, 20, 0, 0, 1, 1, {10, 20, 40, 20}},
        {"centred", 160, 240, 0.5f, 0.5f, 1, 1, {140, 230, 40, 20}},
        {"bottom-right", 320, 480, 1, 1, 1, 1, {280, 460, 40, 20}},
        {"centred and doubled", 160, 240, 0.5f, 0.5f, 2, 2, {120, 220, 80, 40}},
        {"flipped", 100, 0, 0, 0, -1, 1, {60, 0, 40, 20}},
    };
    for (const auto& c : cases) {
        Rect rect(40, 20);
        rect.setPosition(c.x, c.y);
        rect.setAnchor(c.anchorX, c.anchorY);
        rect.setScale(c.xScale, c.yScale);
        Box b = rect.boundsInParent();
        EXPECT_FLOAT_EQ(b.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(b.y, c.expected.y) << c.name;
        EXPECT_FLOAT_EQ(b.width, c.expected.width) << c.name;
        EXPECT_FLOAT_EQ(b.height, c.expected.height) << c.name;
    }
}

// The card's scale applies to the dot's offset as well as its size: x = 100 + 10 * 2 = 120, y = 20
// + 100 + 5 * 2 = 130, width = 4 * 2 = 8. The hit at 125,135 lies inside that box, so hit testing
// agrees with the transform.
TEST(DisplayObject, StageTransformComposesParents)
{
    Group root;
    root.setPosition(0, 20);
    Group& card = root.add<Group>();
    card.setPosition(100, 100);
    card.setScale(2, 2);
    Rect& dot = card.add<Rect>(4, 4);
    dot.setPosition(10, 5);
    Box onStage = dot.stageTransform().apply(Box{0, 0, 4, 4});
    EXPECT_FLOAT_EQ(onStage.x, 120);
    EXPECT_FLOAT_EQ(onStage.y, 130);
    EXPECT_FLOAT_EQ(onStage.width, 8);
    std::vector<DisplayObject*> hits;
    root.collectHits({125, 135}, DrawState{}, hits);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front(), &dot);
}

} // namespace
} // namespace wk
