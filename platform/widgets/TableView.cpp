/*
 * Keeps a list of row heights and their running sums, and creates row groups only for the stretch
 * around the scroll offset. Scrolling moves one layer by the negative offset and calls updateRows,
 * which drops far rows and renders near ones. Each change to the rows follows one order: edit the
 * heights, rebuild the tops, reset the scroll range, then update the rows, because each step reads
 * what the one before it wrote. Touches go through a small gesture state that decides between
 * pressing a row, scrolling, swiping and merely stopping the list.
 */
#include "platform/widgets/TableView.hpp"

#include "platform/engine/Engine.hpp"
#include "platform/input/InputDispatcher.hpp"

#include <algorithm>
#include <cmath>

namespace wk {

TableView::TableView(Engine& engine, TableOptions options, TableSource source)
    : m_engine(engine)
    , m_options(options)
    , m_source(std::move(source))
    , m_motion(engine, *this, [this](float offset) {
        // Rows sit at content coordinates inside the layer, so a scroll moves this one value and
        // not each row.
        m_rowsLayer->y = -offset;
        updateRows();
    })
{
    const Box& frame = m_options.frame;
    setPosition(frame.x, frame.y);
    clip = Box{0, 0, frame.width, frame.height};
    m_background = &add<Rect>(frame.width, frame.height, m_options.background.value_or(Color{0, 0, 0, 0}));
    m_rowsLayer = &add<Group>();
    // Added after the rows layer so that the pinned row covers the rows passing beneath it. It
    // never gets the scroll offset.
    m_pinnedLayer = &add<Group>();
    onTouch = [this](const TouchEvent& event) { return touch(event); };
    onWheel = [this](float points) {
        m_motion.wheel(points);
        return true;
    };
    // Comes last: it clears and fills both layers, so they must exist by now.
    reloadData();
}

TableView::~TableView()
{
    // Rows go before the source their content may point into.
    m_rendered.clear();
    m_rowsLayer->clear();
    m_pinnedLayer->clear();
}

// back() is valid even without rows, as rebuildTops leaves at least the top padding in the list.
float TableView::contentHeight() const { return m_tops.back() + m_options.bottomPadding; }

void TableView::reloadData()
{
    // The map holds plain pointers to groups that live in the layers, so it is emptied before they
    // are.
    m_rendered.clear();
    m_rowsLayer->clear();
    m_pinnedLayer->clear();
    m_heights.clear();
    std::size_t count = m_source.rowCount ? m_source.rowCount() : 0;
    m_heights.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        m_heights.push_back(m_source.rowHeight ? m_source.rowHeight(i) : 0);
    m_freshUntil.assign(count, 0);
    rebuildTops();
    m_motion.setMaxOffset(contentHeight() - m_options.frame.height);
    updateRows();
}

// With a top padding of 10 and heights 40 and 60 the tops become 10, 50 and 110: row i spans
// m_tops[i] to m_tops[i + 1].
void TableView::rebuildTops()
{
    m_tops.resize(m_heights.size() + 1);
    m_tops[0] = m_options.topPadding;
    for (std::size_t i = 0; i < m_heights.size(); ++i)
        m_tops[i + 1] = m_tops[i] + m_heights[i];
}

// Also right for the pinned row, since m_tops[0] is the top padding, where render places it.
void TableView::layoutRows()
{
    for (auto& [index, row] : m_rendered)
        row->y = m_tops[index];
}

void TableView::insertRow(std::size_t index, float height)
{
    // An index past the end appends.
    index = std::min(index, m_heights.size());
    m_heights.insert(m_heights.begin() + static_cast<std::ptrdiff_t>(index), height);
    m_freshUntil.insert(m_freshUntil.begin() + static_cast<std::ptrdiff_t>(index), 0);
    // Only the keys change; the groups and what they show stay. Inserting at 2 while 1, 2 and 3
    // are rendered gives 1, 3 and 4, and the gap at 2 makes updateRows render the new row.
    std::map<std::size_t, Group*> shifted;
    for (auto& [at, row] : m_rendered)
        shifted.emplace(at >= index ? at + 1 : at, row);
    m_rendered = std::move(shifted);
    // A row that moves in or out of the pinned place is made again in its new layer.
    if (m_options.pinFirstRow == PinFirstRow::Yes && index == 0 && m_rendered.contains(1))
        drop(1);
    rebuildTops();
    layoutRows();
    m_motion.setMaxOffset(contentHeight() - m_options.frame.height);
    updateRows();
    // Must follow the new tops and scroll range, because it asks rowAt which row now lies under
    // the pointer.
    noteInserted(index);
}

void TableView::appendRows(const std::vector<float>& heights)
{
    if (heights.empty())
        return;
    std::size_t first = m_heights.size();
    m_heights.insert(m_heights.end(), heights.begin(), heights.end());
    // Existing rows keep their indexes, so nothing is shifted or laid out again here.
    m_freshUntil.resize(m_heights.size(), 0);
    rebuildTops();
    m_motion.setMaxOffset(contentHeight() - m_options.frame.height);
    updateRows();
    for (std::size_t i = first; i < m_heights.size(); ++i)
        noteInserted(i);
}

void TableView::noteInserted(std::size_t index)
{
    auto pointer = m_engine.input().lastPointer();
    // A row inserted under the pointer at 1000 ms refuses presses until 1300 ms, when isFresh
    // turns false.
    if (pointer && rowAt(*pointer) == index)
        m_freshUntil[index] = m_engine.now() + kFreshRowMs;
}

bool TableView::isFresh(std::size_t index) const
{
    return index < m_freshUntil.size() && m_engine.now() < m_freshUntil[index];
}

void TableView::deleteRow(std::size_t index)
{
    if (index >= m_heights.size())
        return;
    // The row's own entry has to go before the shift, or the row after it would claim the same
    // key.
    if (m_rendered.contains(index))
        drop(index);
    // The second row is about to become the pinned one but lives in the scrolling layer, so it is
    // dropped and updateRows renders it in the pinned layer.
    if (m_options.pinFirstRow == PinFirstRow::Yes && index == 0 && m_rendered.contains(1))
        drop(1);
    m_heights.erase(m_heights.begin() + static_cast<std::ptrdiff_t>(index));
    m_freshUntil.erase(m_freshUntil.begin() + static_cast<std::ptrdiff_t>(index));
    std::map<std::size_t, Group*> shifted;
    for (auto& [at, row] : m_rendered)
        shifted.emplace(at > index ? at - 1 : at, row);
    m_rendered = std::move(shifted);
    rebuildTops();
    layoutRows();
    m_motion.setMaxOffset(contentHeight() - m_options.frame.height);
    updateRows();
}

void TableView::deleteAllRows()
{
    m_rendered.clear();
    m_rowsLayer->clear();
    m_pinnedLayer->clear();
    m_heights.clear();
    m_freshUntil.clear();
    rebuildTops();
    // The heights are already empty, so an updateRows set off by this scroll returns at once.
    m_motion.scrollTo(0, Animate::No);
    m_motion.setMaxOffset(0);
}

void TableView::scrollTo(float offset, Animate animate, double durationMs)
{
    // Brings the range up to date first, so that the target is measured against the present
    // content.
    m_motion.setMaxOffset(contentHeight() - m_options.frame.height);
    m_motion.scrollTo(offset, animate, durationMs);
}

std::vector<std::size_t> TableView::visibleRows() const
{
    std::vector<std::size_t> rows;
    float top = m_motion.offset();
    float bottom = top + m_options.frame.height;
    float pinnedBottom = 0;
    if (m_options.pinFirstRow == PinFirstRow::Yes && !m_heights.empty()) {
        rows.push_back(0);
        // The pinned row stays put, so its bottom is a distance within the view and is added to
        // the offset below. With rows of 50, no padding, a view of 200 and an offset of 100, the
        // result is 0, 3, 4 and 5: row 2 ends at 150, just behind the pinned row.
        pinnedBottom = m_tops[1];
    }
    for (std::size_t i = rows.size(); i < m_heights.size(); ++i) {
        if (m_tops[i] >= bottom)
            break;
        // Rows wholly behind the pinned row or above the view are not seen.
        if (m_tops[i + 1] > top + pinnedBottom)
            rows.push_back(i);
    }
    return rows;
}

Group* TableView::rowGroup(std::size_t index) const
{
    auto it = m_rendered.find(index);
    return it == m_rendered.end() ? nullptr : it->second;
}

void TableView::render(std::size_t index)
{
    Group& layer = isPinned(index) ? *m_pinnedLayer : *m_rowsLayer;
    auto& row = layer.add<Group>();
    row.y = isPinned(index) ? m_options.topPadding : m_tops[index];
    // The row takes touches over its whole box, not only where it draws something.
    row.add<Rect>(m_options.frame.width, m_heights[index], Color{0, 0, 0, 0});
    // Registered before the source fills it, so rowGroup already finds the row during renderRow.
    m_rendered.emplace(index, &row);
    if (m_source.renderRow)
        m_source.renderRow(index, row);
}

void TableView::drop(std::size_t index)
{
    auto it = m_rendered.find(index);
    if (it == m_rendered.end())
        return;
    Group* row = it->second;
    m_rendered.erase(it);
    // Asking the parent serves both layers, the pinned and the scrolling one.
    row->parent()->remove(*row);
}

void TableView::updateRows()
{
    if (m_heights.empty())
        return;
    float offset = m_motion.offset();
    float height = m_options.frame.height;
    // Rows are kept over a wider band than they are made in, so small scrolls back and forth do
    // not rebuild the same row. With an offset of 500, a height of 400 and a margin of 60, rows
    // are made between 440 and 960 and kept between 380 and 1020.
    float keepFrom = offset - 2 * m_options.margin;
    float keepTo = offset + height + 2 * m_options.margin;
    // Collected first, because drop erases from the map this loop walks.
    std::vector<std::size_t> far;
    for (auto& [index, row] : m_rendered)
        if (!isPinned(index) && (m_tops[index + 1] < keepFrom || m_tops[index] > keepTo))
            far.push_back(index);
    for (std::size_t index : far)
        drop(index);

    if (m_options.pinFirstRow == PinFirstRow::Yes && !m_rendered.contains(0))
        render(0);
    float from = offset - m_options.margin;
    float to = offset + height + m_options.margin;
    // The first row whose bottom lies below `from`.
    auto first = std::upper_bound(m_tops.begin() + 1, m_tops.end(), from) - (m_tops.begin() + 1);
    // If every row ends above the band, `first` equals the row count and nothing is rendered.
    for (auto i = static_cast<std::size_t>(first); i < m_heights.size() && m_tops[i] < to; ++i)
        if (!m_rendered.contains(i))
            render(i);
}

// Searches by pointer, so a touched row is reported under its present index even after inserts or
// deletes shifted it.
std::optional<std::size_t> TableView::indexOf(const Group* row) const
{
    for (auto& [index, group] : m_rendered)
        if (group == row)
            return index;
    return std::nullopt;
}

std::optional<std::size_t> TableView::rowAt(Point stagePoint) const
{
    Point local = stageTransform().invert(stagePoint);
    if (!Box{0, 0, m_options.frame.width, m_options.frame.height}.contains(local))
        return std::nullopt;
    // Tested in view coordinates and before the others, because the pinned row hides whatever has
    // scrolled beneath it.
    if (m_options.pinFirstRow == PinFirstRow::Yes && !m_heights.empty() && local.y >= m_options.topPadding &&
        local.y < m_options.topPadding + m_heights[0])
        return 0;
    float contentY = local.y + m_motion.offset();
    // Finds the first top beyond the point; the row before it is the one hit. With tops 10, 50 and
    // 110, a y of 50 gives row 1, 5 falls in the top padding and 110 lies past the last row.
    auto after = std::upper_bound(m_tops.begin(), m_tops.end(), contentY) - m_tops.begin();
    if (after == 0 || static_cast<std::size_t>(after) > m_heights.size())
        return std::nullopt;
    return static_cast<std::size_t>(after - 1);
}

void TableView::send(RowPhase phase, Point position)
{
    Group* row = m_touchedRow.get();
    if (!row || !onRowTouch)
        return;
    auto index = indexOf(row);
    if (!index)
        return;
    // A copy, so the listener may replace onRowTouch while it runs. A row dropped since the press
    // never gets this far.
    auto listener = onRowTouch;
    listener(RowEvent{phase, *index, *row, position});
}

bool TableView::touch(const TouchEvent& event)
{
    auto& input = m_engine.input();
    float dx = event.position.x - event.start.x;
    float dy = event.position.y - event.start.y;
    switch (event.phase) {
    case TouchPhase::Began: {
        // Both answers are read before setFocus and grab, which could change them.
        bool handedOver = input.focusOf(event.touchId) == this;
        bool wasMoving = m_motion.isMoving();
        input.setFocus(*this, event.touchId);
        m_motion.grab(event.position.y);
        m_touchedRow.reset();
        m_swiped = false;
        m_touchStartMs = m_engine.now();
        // A handed-over finger scrolls at once; one that stops a moving list only stops it.
        m_gesture = handedOver ? Gesture::Scroll : wasMoving ? Gesture::Stop : Gesture::Pending;
        if (m_gesture == Gesture::Pending) {
            // Only Pending presses a row. In the other gestures m_touchedRow stays empty and send
            // does nothing.
            if (auto index = rowAt(event.position); index && m_rendered.contains(*index) && !isFresh(*index)) {
                m_touchedRow = WeakRef<Group>(m_rendered.at(*index));
                send(RowPhase::Press, event.position);
            }
        }
        return true;
    }
    case TouchPhase::Moved:
        if (m_gesture == Gesture::None)
            return false;
        if ((m_gesture == Gesture::Pending || m_gesture == Gesture::Stop) &&
            std::max(std::abs(dx), std::abs(dy)) > InputDispatcher::kTapSlop) {
            // An exact diagonal counts as vertical and scrolls.
            bool vertical = std::abs(dy) >= std::abs(dx);
            if (m_gesture == Gesture::Pending)
                send(RowPhase::Cancelled, event.position);
            m_gesture = vertical ? Gesture::Scroll : Gesture::Swipe;
            m_motion.grab(event.position.y);
        }
        if (m_gesture == Gesture::Scroll)
            m_motion.drag(event.position.y);
        // Reported once per touch, as soon as the finger is 30 points to the side; a dx of -30
        // gives SwipeLeft.
        if (m_gesture == Gesture::Swipe && !m_swiped && std::abs(dx) >= kSwipeDistance) {
            m_swiped = true;
            send(dx < 0 ? RowPhase::SwipeLeft : RowPhase::SwipeRight, event.position);
        }
        return true;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled: {
        if (m_gesture == Gesture::None)
            return false;
        Gesture gesture = m_gesture;
        // Reset before any event goes out, so a listener runs with the gesture already over.
        m_gesture = Gesture::None;
        m_motion.release();
        if (gesture == Gesture::Pending) {
            // The check for a touched row matters: without it, two empty results, from rowAt and
            // indexOf, would compare as the same row. Lifted on the pressed row, 249 ms gives Tap
            // and 250 ms gives Release.
            bool sameRow = event.phase == TouchPhase::Ended && m_touchedRow &&
                rowAt(event.position) == indexOf(m_touchedRow.get());
            RowPhase phase = !sameRow                      ? RowPhase::Cancelled
                : m_engine.now() - m_touchStartMs < kTapMs ? RowPhase::Tap
                                                           : RowPhase::Release;
            send(phase, event.position);
        }
        m_touchedRow.reset();
        return true;
    }
    }
    return false;
}

} // namespace wk
