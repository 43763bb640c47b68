#pragma once

#include "platform/display/Group.hpp"
#include "screens/contact/VersionRows.hpp"

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace wk {

class Engine;
class TableView;
class VersionListRow;

// The suggest form's small scrolling list of version rows, each with a check box. A row lights up under
// the finger; on release or tap the highlight goes 100 ms later and then the row counts as chosen.
// Which row shows the tick is the form's to say.
class VersionList : public Group {
public:
    static constexpr float kHeight = 74;
    static constexpr float kRowHeight = 16;

    VersionList(Engine& engine, std::vector<VersionRow> rows, float width);

    // A row was tapped, after its highlight has gone.
    std::function<void(std::size_t index)> onChosen;

    void setTicked(std::optional<std::size_t> index);
    std::optional<std::size_t> ticked() const { return m_ticked; }
    const VersionRow& row(std::size_t index) const { return m_rows.at(index); }

private:
    void renderRow(std::size_t index, Group& row);

    Engine& m_engine;
    std::vector<VersionRow> m_rows;
    float m_width;
    std::optional<std::size_t> m_ticked;
    TableView* m_table = nullptr;
    // The rows the table holds at the moment; a row it has dropped reads null.
    std::map<std::size_t, WeakRef<VersionListRow>> m_rendered;
};

} // namespace wk
