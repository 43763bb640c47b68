#pragma once

#include "platform/core/Lifetime.hpp"
#include "platform/display/Group.hpp"
#include "platform/display/Rect.hpp"
#include "platform/widgets/ScrollMotion.hpp"
#include "platform/widgets/Scroller.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace wk {

class Engine;

// What a finger did to a row. A finger lifted on the row it pressed gives Tap when the touch was short
// and Release when it was held; a drag that turns into a scroll or a swipe first gives Cancelled.
enum class RowPhase { Press, Release, Tap, SwipeLeft, SwipeRight, Cancelled };

struct RowEvent {
    RowPhase phase;
    std::size_t index;
    Group& row;
    Point position; // stage points
};

// Where a table's rows come from. renderRow fills a row's group (its own coordinates, the row's width
// by its height); it is asked again only when a row that scrolled far away comes back.
struct TableSource {
    std::function<std::size_t()> rowCount = {};
    std::function<float(std::size_t index)> rowHeight = {};
    std::function<void(std::size_t index, Group& row)> renderRow = {};
};

enum class PinFirstRow { No, Yes };

struct TableOptions {
    Box frame = {};
    PinFirstRow pinFirstRow = PinFirstRow::No;
    std::optional<Color> background = std::nullopt;
    float topPadding = 0;
    float bottomPadding = 0;
    // Rows are made this far outside the view and dropped at twice the distance.
    float margin = 60;
};

// A clipped, vertically scrolling list whose rows exist only while they are in or near the view, so a
// list of any length costs what a screenful costs. The first row can be pinned at the top.
class TableView : public Group, public Scroller {
public:
    static constexpr float kSwipeDistance = 30;
    static constexpr double kTapMs = 250;
    // A row that appears under the pointer takes no touch this soon: the second click of a double click
    // on "Load more" must not open what loaded where the button was.
    static constexpr double kFreshRowMs = 300;

    TableView(Engine& engine, TableOptions options, TableSource source);
    ~TableView() override;

    std::function<void(const RowEvent&)> onRowTouch;

    std::size_t rowCount() const { return m_heights.size(); }
    float rowHeight(std::size_t index) const { return m_heights.at(index); }
    // The row's top edge within the content, padding included.
    float rowTop(std::size_t index) const { return m_tops.at(index); }
    float contentHeight() const;

    // The source has gained a row at `index`; rows after it move down, keeping what they show.
    void insertRow(std::size_t index, float height);
    // The source has gained rows at its end, of these heights.
    void appendRows(const std::vector<float>& heights);
    // Takes the row at `index` away; rows after it move up. The scroll offset stays where it was,
    // as far as the shorter content allows.
    void deleteRow(std::size_t index);
    void deleteAllRows();
    // Reads the row count and heights from the source again and renders the rows anew.
    void reloadData();

    // How far the content is scrolled from its top.
    float getContentOffset() const { return m_motion.offset(); }
    void scrollTo(float offset, Animate animate = Animate::Yes, double durationMs = 400);
    bool isScrolling() const { return m_motion.isMoving(); }

    // Rows that overlap the view, in order.
    std::vector<std::size_t> visibleRows() const;
    // Row objects alive, the pinned row included.
    std::size_t renderedRowCount() const { return m_rendered.size(); }
    // A row's group while it is rendered, else null.
    Group* rowGroup(std::size_t index) const;

    Size size() const override { return {m_options.frame.width, m_options.frame.height}; }

private:
    bool isPinned(std::size_t index) const { return m_options.pinFirstRow == PinFirstRow::Yes && index == 0; }
    void rebuildTops();
    // Marks a row just inserted as fresh when it lies under the pointer.
    void noteInserted(std::size_t index);
    bool isFresh(std::size_t index) const;
    void layoutRows();
    void updateRows();
    void render(std::size_t index);
    void drop(std::size_t index);
    std::optional<std::size_t> rowAt(Point stagePoint) const;
    std::optional<std::size_t> indexOf(const Group* row) const;
    void send(RowPhase phase, Point position);
    bool touch(const TouchEvent& event);

    Engine& m_engine;
    TableOptions m_options;
    TableSource m_source;
    std::vector<float> m_heights;
    std::vector<float> m_tops; // one more than the rows: the last is the end of the last row
    // Per row: until when it ignores touches, for a row inserted under the pointer.
    std::vector<double> m_freshUntil;
    std::map<std::size_t, Group*> m_rendered;
    Rect* m_background = nullptr;
    Group* m_rowsLayer = nullptr;
    Group* m_pinnedLayer = nullptr;
    ScrollMotion m_motion;

    enum class Gesture { None, Pending, Scroll, Swipe, Stop };
    Gesture m_gesture = Gesture::None;
    WeakRef<Group> m_touchedRow;
    double m_touchStartMs = 0;
    bool m_swiped = false;
};

} // namespace wk
