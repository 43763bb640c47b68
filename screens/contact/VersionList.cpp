/*
 * Shows version rows in a scrolling table and keeps the tick mark in step with m_ticked. A tap or
 * release reports the row's index through onChosen after a delay, and the tick stays where it is
 * until the owner calls setTicked. Rows are built on demand by renderRow, which leaves a weak
 * reference in m_rendered so that setTicked can update rows already built without reloading the
 * table.
 */
#include "screens/contact/VersionList.hpp"

#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/widgets/TableView.hpp"
#include "screens/parts/ListRow.hpp"

namespace wk {

namespace {

constexpr float kBoxSize = 14;
const ImageSource kEmptyBox{"ui/checkBox.png"};
const ImageSource kTickedBox{"ui/checkBoxTicked.png"};

} // namespace

// A version row: its check box and "PC 1.8.1".
class VersionListRow : public ListRow {
public:
    VersionListRow(Engine& engine, const VersionRow& row, float width, bool ticked)
        : ListRow(engine, Size{width, VersionList::kRowHeight})
    {
        // Centres the box: (16 - 14) / 2 leaves 1 above and below. The label then starts at 4 + 14
        // + 6 = 24.
        float boxTop = (VersionList::kRowHeight - kBoxSize) / 2;
        m_empty = &add<Image>(engine.images(), kEmptyBox, Size{kBoxSize, kBoxSize});
        m_ticked = &add<Image>(engine.images(), kTickedBox, Size{kBoxSize, kBoxSize});
        m_empty->setPosition(4, boxTop);
        m_ticked->setPosition(4, boxTop);
        auto& label = add<Text>(engine.fonts(), row.label(), TextStyle{{kSystemFont, 12}, look::kText});
        label.setPosition(4 + kBoxSize + 6, (VersionList::kRowHeight - label.height()) / 2);
        setTicked(ticked);
    }

    void setTicked(bool ticked)
    {
        m_ticked->visible = ticked;
        m_empty->visible = !ticked;
    }

private:
    Image* m_empty = nullptr;
    Image* m_ticked = nullptr;
};

VersionList::VersionList(Engine& engine, std::vector<VersionRow> rows, float width)
    : m_engine(engine)
    , m_rows(std::move(rows))
    , m_width(width)
{
    TableSource source{
        .rowCount = [this] { return m_rows.size(); },
        .rowHeight = [](std::size_t) { return kRowHeight; },
        .renderRow = [this](std::size_t index, Group& row) { renderRow(index, row); },
    };
    m_table = &add<TableView>(engine, TableOptions{.frame = {0, 0, width, kHeight}, .background = look::kPanel},
                              std::move(source));
    // Added after the table so that the border lies over the rows; it must not take touches, or
    // they would stop here instead of reaching the table.
    auto& edge = add<Rect>(width, kHeight, Color{0, 0, 0, 0});
    edge.strokeColor = look::kPanelEdge;
    edge.hitTestable = false;
    m_table->onRowTouch = [this](const RowEvent& event) {
        if (ListRow* row = ListRow::in(event.row))
            row->feedback(event.phase);
        if (event.phase != RowPhase::Tap && event.phase != RowPhase::Release)
            return;
        std::size_t index = event.index;
        m_engine.timers().after(*this, ListRow::kRestoreMs, [this, index] {
            // The copy keeps the function alive while it runs, even if the handler replaces
            // onChosen.
            if (auto chosen = onChosen)
                chosen(index);
        });
    };
}

void VersionList::renderRow(std::size_t index, Group& row)
{
    auto& shown = row.add<VersionListRow>(m_engine, m_rows[index], m_width, m_ticked == index);
    m_rendered[index] = WeakRef<VersionListRow>(shown);
}

void VersionList::setTicked(std::optional<std::size_t> index)
{
    // Stored as well as applied, because rows rendered later take their tick from here. An empty
    // index equals no row number, so it clears every tick.
    m_ticked = index;
    for (auto& [at, row] : m_rendered) {
        if (VersionListRow* shown = row.get())
            shown->setTicked(at == index);
    }
}

} // namespace wk
