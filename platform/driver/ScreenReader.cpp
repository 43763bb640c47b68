/*
 * Walks the stage and then the overlay as they are drawn and records where each text lands, so
 * words can be looked up and turned into a point inside them. One collector carries transform,
 * alpha and clip down the tree and numbers the texts it keeps. The list is then sorted for
 * reading, while the number still tells which text lies on top. The result is a snapshot that
 * later frames do not update.
 */
#include "platform/driver/ScreenReader.hpp"

#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"

#include <algorithm>
#include <cmath>

namespace wk {
namespace {

class TextCollector {
public:
    TextCollector(Box screen, std::vector<VisibleText>& out)
        : m_screen(screen)
        , m_out(out)
    {}

    // The count runs on between calls, so the root visited second gets the higher numbers.
    void visitRoot(const Group& root, Layer layer)
    {
        m_layer = layer;
        visit(root, DrawState{Transform{}, 1, m_screen});
    }

private:
    // Follows what Group::draw does: hidden or transparent branches are skipped, clips narrow.
    void visit(const DisplayObject& object, const DrawState& parent)
    {
        if (!object.visible || object.alpha <= 0)
            return;
        DrawState own = parent;
        own.transform = parent.transform.then(object.localTransform());
        own.alpha = parent.alpha * object.alpha;
        if (auto* group = dynamic_cast<const Group*>(&object)) {
            if (group->clip)
                own.clip = own.clip.intersected(own.transform.apply(*group->clip));
            if (own.clip.isEmpty())
                return;
            for (auto& child : group->children())
                visit(*child, own);
            return;
        }
        auto* text = dynamic_cast<const Text*>(&object);
        // Alpha multiplies down the tree, and a product under 1 counts as unseen: 200 at a total
        // of 0.004 gives 0.8 and is left out.
        if (!text || text->text().empty() || text->style().color.a * own.alpha < 1)
            return;
        Size s = text->size();
        Box box = own.transform.apply(Box{0, 0, s.width, s.height});
        Box visible = box.intersected(own.clip);
        if (visible.isEmpty())
            return;
        m_out.push_back({text->text(), box, visible, m_layer, m_order++});
    }

    Box m_screen;
    std::vector<VisibleText>& m_out;
    Layer m_layer = Layer::Stage;
    int m_order = 0;
};

Point middle(const Box& box) { return {box.x + box.width / 2, box.y + box.height / 2}; }

} // namespace

std::vector<VisibleText> visibleTexts(Engine& engine)
{
    std::vector<VisibleText> texts;
    TextCollector collector({0, 0, engine.display().contentWidth, engine.display().contentHeight}, texts);
    collector.visitRoot(engine.stage(), Layer::Stage);
    collector.visitRoot(engine.overlay(), Layer::Overlay);
    // Whole points decide the row, so texts on one line of different sizes still read left to right.
    std::stable_sort(texts.begin(), texts.end(), [](const VisibleText& a, const VisibleText& b) {
        // Tops at 10.2 and 10.9 share row 10 and go by x; full ties keep drawing order because the
        // sort is stable.
        float rowA = std::floor(a.box.y);
        float rowB = std::floor(b.box.y);
        return rowA != rowB ? rowA < rowB : a.box.x < b.box.x;
    });
    return texts;
}

std::optional<VisibleText> findVisibleText(const std::vector<VisibleText>& texts, const std::string& text)
{
    // An exact match wins even over a containing text drawn above it.
    const VisibleText* exact = nullptr;
    const VisibleText* partial = nullptr;
    for (auto& candidate : texts) {
        if (candidate.text == text) {
            if (!exact || candidate.drawOrder > exact->drawOrder)
                exact = &candidate;
        } else if (candidate.text.find(text) != std::string::npos) {
            if (!partial || candidate.drawOrder > partial->drawOrder)
                partial = &candidate;
        }
    }
    if (const VisibleText* found = exact ? exact : partial)
        return *found;
    return std::nullopt;
}

std::optional<Point> findText(Engine& engine, const std::string& text)
{
    auto found = findVisibleText(visibleTexts(engine), text);
    if (!found)
        return std::nullopt;
    // A box from x 0, 100 wide with only its left 20 showing, gives x 10, not 50.
    return middle(found->visibleBox);
}

} // namespace wk
