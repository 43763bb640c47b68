#include "screens/parts/ListRow.hpp"

#include "platform/display/Image.hpp"
#include "platform/engine/Engine.hpp"

namespace wk {

ListRow::ListRow(Engine& engine, Size size)
    : m_engine(engine)
{
    m_highlight = &add<Image>(engine.images(), ImageSource{"ui/rowHighlight.png"}, size);
    m_highlight->visible = false;
    m_highlight->hitTestable = false;
    // Touches belong to the table, which tells the row what the finger did.
    hitTestable = false;
}

ListRow* ListRow::in(Group& tableRow)
{
    for (const auto& child : tableRow.children()) {
        if (auto* row = dynamic_cast<ListRow*>(child.get()))
            return row;
    }
    return nullptr;
}

void ListRow::feedback(RowPhase phase, double restoreMs)
{
    switch (phase) {
    case RowPhase::Press: setHighlighted(true); break;
    case RowPhase::Release:
    case RowPhase::Tap:
        setHighlighted(true);
        // Bound to the row: a row dropped or removed in the meantime takes its timer with it.
        m_engine.timers().after(*this, restoreMs, [this] { setHighlighted(false); });
        break;
    case RowPhase::Cancelled: setHighlighted(false); break;
    case RowPhase::SwipeLeft:
    case RowPhase::SwipeRight: break;
    }
}

void ListRow::setHighlighted(bool highlighted)
{
    m_highlight->visible = highlighted;
    highlightChanged(highlighted);
}

} // namespace wk
