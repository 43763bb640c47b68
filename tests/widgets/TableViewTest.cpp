/*
 * Drives a list of 40-high rows in a 367-high window with simulated touches on a virtual clock,
 * and checks which rows exist, where they sit and what touches report. Most tests build a
 * NamedRows, whose callbacks feed the table from a vector of names and log row events. The test
 * changes that vector first and then tells the table, since rows are rendered by looking names up
 * by index. Screen positions follow from the frame top, the row's top and the scroll offset.
 */
#include "platform/widgets/TableView.hpp"

#include "platform/display/Text.hpp"
#include "platform/widgets/Button.hpp"
#include "tests/widgets/TestScreen.hpp"

#include <gtest/gtest.h>

namespace wk {
namespace {

constexpr Box kFrame{0, 64, 320, 367};
constexpr float kRowHeight = 40;

// A list whose rows show their names, as a screen's rows show their seeds.
struct NamedRows {
    explicit NamedRows(Engine& engine, std::size_t count, PinFirstRow pin = PinFirstRow::No)
        : fonts(engine.fonts())
    {
        // Filled before the table is made, because the table's source reads its row count and
        // texts from here.
        for (std::size_t i = 0; i < count; ++i)
            names.push_back("row " + std::to_string(i));
        // The callbacks capture this, so a NamedRows has to stay at one address for as long as the
        // table may call them.
        table = &engine.stage().add<TableView>(engine, TableOptions{.frame = kFrame, .pinFirstRow = pin},
                                               TableSource{.rowCount = [this] { return names.size(); },
                                                           .rowHeight = [](std::size_t) { return kRowHeight; },
                                                           .renderRow =
                                                               [this](std::size_t index, Group& row) {
                                                                   ++renders;
                                                                   row.add<Text>(fonts, names[index]);
                                                               }});
        table->onRowTouch = [this](const RowEvent& event) { events.push_back({event.phase, event.index}); };
    }

    // The names the rendered rows show, top to bottom on screen, checking each sits where its index says.
    std::vector<std::string> shownNames() const
    {
        std::vector<std::string> shown;
        for (std::size_t i = 0; i < table->rowCount(); ++i) {
            // A null group means the row is not rendered at the moment, which is normal for rows
            // far from the window.
            Group* row = table->rowGroup(i);
            if (!row)
                continue;
            // renderRow adds just the Text, so index 1 relies on the table having put one child of
            // its own in the row before it.
            const Text* text = dynamic_cast<const Text*>(&row->at(1));
            shown.push_back(text ? text->text() : "?");
            // At offset 200, row 5 has its top at 200 and so sits at 64 + 200 - 200 = 64, the
            // frame's top edge. A pinned first row breaks this sum once the list is scrolled.
            float expected = kFrame.y + table->rowTop(i) - table->getContentOffset();
            EXPECT_FLOAT_EQ(row->stagePosition().y, expected) << "row " << i;
        }
        return shown;
    }

    FontLibrary& fonts;
    std::vector<std::string> names;
    TableView* table = nullptr;
    int renders = 0;
    std::vector<std::pair<RowPhase, std::size_t>> events;
};

// Upper bound for rendered rows: the whole rows that fit in the window plus margins, and 2 more
// for rows cut at either end. Without margins that is 9 + 2 = 11, and a window at offset 39 does
// touch rows 0 to 10.
std::size_t screenfulWithMargin()
{
    TableOptions defaults;
    return static_cast<std::size_t>((kFrame.height + 4 * defaults.margin) / kRowHeight) + 2;
}

TEST(TableView, TenThousandRowsKeepOnlyAScreenfulAlive)
{
    testing::TestScreen screen;
    NamedRows rows(screen.engine(), 10000);
    EXPECT_LE(rows.table->renderedRowCount(), screenfulWithMargin());

    // Jumps far in both directions, so rows can't just be carried over from the last position.
    // 399633 is the very end: 10000 * 40 - 367.
    for (float offset : {1000.0f, 200000.0f, 399633.0f, 5.0f, 123456.0f}) {
        rows.table->scrollTo(offset, Animate::No);
        EXPECT_LE(rows.table->renderedRowCount(), screenfulWithMargin()) << offset;
        for (std::size_t index : rows.table->visibleRows())
            EXPECT_NE(rows.table->rowGroup(index), nullptr) << "visible row " << index << " at " << offset;
        // Called for the position checks inside it; the names are not needed.
        rows.shownNames();
    }
    // Flinging through the list by hand keeps the count down all the way.
    float startOffset = rows.table->getContentOffset();
    std::size_t most = 0;
    for (int i = 0; i < 20; ++i) {
        screen.drag({160, 400}, {160, 100}, 4, 40);
        // Counts on each frame of the glide, because a peak in the middle would be gone by the
        // time the list rests.
        for (int f = 0; f < 30; ++f) {
            screen.engine().advance(Engine::kFrameMs);
            most = std::max(most, rows.table->renderedRowCount());
        }
    }
    // The finger itself covers only 20 * 300 = 6000, so the rest of the 20000 has to come from the
    // flings.
    EXPECT_GT(rows.table->getContentOffset(), startOffset + 20000);
    EXPECT_LE(most, screenfulWithMargin());
}

TEST(TableView, PinnedFirstRowStaysOnTopWhileTheRestScrolls)
{
    testing::TestScreen screen;
    NamedRows rows(screen.engine(), 200, PinFirstRow::Yes);
    rows.table->scrollTo(2000, Animate::No);
    Group* pinned = rows.table->rowGroup(0);
    ASSERT_NE(pinned, nullptr);
    EXPECT_FLOAT_EQ(pinned->stagePosition().y, kFrame.y);
    EXPECT_TRUE(pinned->isShown());
    auto visible = rows.table->visibleRows();
    ASSERT_GE(visible.size(), 2u);
    EXPECT_EQ(visible[0], 0u);
    // Offset 2000 puts row 50 at the top of the window, where the pinned row covers it, so the
    // next visible row is 2000 / 40 + 1 = 51.
    EXPECT_EQ(visible[1], 2000 / kRowHeight + 1);

    // A touch on the pinned place is a touch on the first row, not on the row scrolled under it.
    screen.tap({160, kFrame.y + 10});
    ASSERT_FALSE(rows.events.empty());
    EXPECT_EQ(rows.events.front(), std::make_pair(RowPhase::Press, std::size_t{0}));
}

TEST(TableView, RowTouchPhases)
{
    struct Case {
        const char* name;
        Point to;
        double holdMs;
        std::vector<RowPhase> expected;
        bool scrolls;
    };
    // Row 2 spans y 144 to 184 on screen.
    const Point start{160, 160};
    // How long a still finger rests decides between Tap and Release. For a moving one the main
    // direction decides: 60 up scrolls, while 100 sideways with a drift of 2 is a swipe. Both
    // moves cancel the press first, and a swipe is then reported after the Cancelled.
    const Case cases[] = {
        {"short tap", start, 50, {RowPhase::Press, RowPhase::Tap}, false},
        {"held then lifted", start, 600, {RowPhase::Press, RowPhase::Release}, false},
        {"drag up scrolls", {160, 60 + 40}, 200, {RowPhase::Press, RowPhase::Cancelled}, true},
        {"swipe left", {60, 162}, 150, {RowPhase::Press, RowPhase::Cancelled, RowPhase::SwipeLeft}, false},
        {"swipe right", {260, 158}, 150, {RowPhase::Press, RowPhase::Cancelled, RowPhase::SwipeRight}, false},
    };
    for (const auto& c : cases) {
        // A new screen and list for each case, so that offset and event log start out empty.
        testing::TestScreen screen;
        NamedRows rows(screen.engine(), 50);
        // Still touches are sent by hand because drag() would add move events, even over no
        // distance.
        if (c.to.x == start.x && c.to.y == start.y) {
            screen.engine().input().pointerDown(start);
            screen.engine().advance(c.holdMs);
            screen.engine().input().pointerUp(start);
        } else {
            screen.drag(start, c.to, 8, c.holdMs);
        }
        std::vector<RowPhase> phases;
        for (auto& [phase, index] : rows.events) {
            phases.push_back(phase);
            EXPECT_EQ(index, 2u) << c.name;
        }
        EXPECT_EQ(phases, c.expected) << c.name;
        EXPECT_EQ(rows.table->getContentOffset() > 0, c.scrolls) << c.name;
    }
}

TEST(TableView, DeleteAndInsertKeepOrderAndOffset)
{
    testing::TestScreen screen;
    NamedRows rows(screen.engine(), 30);
    // Puts row 5 at the window's top edge, so row 6, deleted next, is on screen and the change
    // happens in view.
    rows.table->scrollTo(200, Animate::No);
    auto before = rows.shownNames();
    ASSERT_NE(std::find(before.begin(), before.end(), "row 5"), before.end());

    rows.names.erase(rows.names.begin() + 6);
    rows.table->deleteRow(6);
    EXPECT_EQ(rows.table->rowCount(), 29u);
    EXPECT_FLOAT_EQ(rows.table->getContentOffset(), 200);
    auto afterDelete = rows.shownNames();
    EXPECT_EQ(std::count(afterDelete.begin(), afterDelete.end(), "row 6"), 0);
    // Compares the numbers, as text would put "row 10" before "row 9". This has to run before "new
    // row" goes in, since stoi throws on a name without a number there.
    EXPECT_TRUE(std::is_sorted(afterDelete.begin(), afterDelete.end(),
                               [](auto& a, auto& b) { return std::stoi(a.substr(4)) < std::stoi(b.substr(4)); }));

    // With row 6 gone, "row 7" is at index 6 and "row 8" at 7, so inserting at 7 lands between
    // them.
    rows.names.insert(rows.names.begin() + 7, "new row");
    rows.table->insertRow(7, kRowHeight);
    EXPECT_FLOAT_EQ(rows.table->getContentOffset(), 200);
    auto afterInsert = rows.shownNames();
    auto at = std::find(afterInsert.begin(), afterInsert.end(), "new row");
    ASSERT_NE(at, afterInsert.end());
    EXPECT_EQ(*(at - 1), "row 7");
    EXPECT_EQ(*(at + 1), "row 8");

    // Rows added at the end can be scrolled to.
    rows.names.push_back("appended");
    rows.table->appendRows({kRowHeight});
    rows.table->scrollTo(10000, Animate::No);
    EXPECT_EQ(rows.shownNames().back(), "appended");

    // Deleting near the end of a scrolled list keeps the offset within the shorter content.
    rows.table->scrollTo(10000, Animate::No);
    // 31 rows are 1240 high, which makes the last offset 1240 - 367 = 873. One row fewer brings it
    // down to 833.
    float bottom = rows.table->getContentOffset();
    rows.names.pop_back();
    rows.table->deleteRow(rows.table->rowCount() - 1);
    EXPECT_FLOAT_EQ(rows.table->getContentOffset(), bottom - kRowHeight);

    // names still holds its 30 entries here, and the table is expected to be empty all the same.
    rows.table->deleteAllRows();
    EXPECT_EQ(rows.table->renderedRowCount(), 0u);
    EXPECT_FLOAT_EQ(rows.table->getContentOffset(), 0);
}

TEST(TableView, FlingCarriesOnAndEndsBounceBackIntoRange)
{
    testing::TestScreen screen;
    NamedRows rows(screen.engine(), 100);
    screen.drag({160, 400}, {160, 250}, 5, 50);
    // Read 20 ms after the finger lifts, as drag() advances that much at its end, so the glide has
    // already begun.
    float atLift = rows.table->getContentOffset();
    ASSERT_TRUE(screen.engine().runUntil([&] { return !rows.table->isScrolling(); }, 5000));
    EXPECT_GT(rows.table->getContentOffset(), atLift + 100);

    // Pulled down past the top, the list follows the finger part way, then springs back.
    rows.table->scrollTo(0, Animate::No);
    // The finger stays down so that the overpull can be read before the list springs back.
    screen.drag({160, 100}, {160, 300}, 10, 400, false);
    EXPECT_LT(rows.table->getContentOffset(), -50);
    screen.engine().input().pointerUp({160, 300});
    ASSERT_TRUE(screen.engine().runUntil([&] { return !rows.table->isScrolling(); }, 2000));
    EXPECT_FLOAT_EQ(rows.table->getContentOffset(), 0);
    // Covers both drags above: a touch that scrolled must not count as a press completed on a row.
    EXPECT_TRUE(std::none_of(rows.events.begin(), rows.events.end(),
                             [](auto& e) { return e.first == RowPhase::Tap || e.first == RowPhase::Release; }));
}

TEST(TableView, ButtonsInRowsTakeTapsAndPassDragsToTheList)
{
    testing::TestScreen screen;
    int buttonTaps = 0;
    std::vector<RowPhase> phases;
    auto& table = screen.engine().stage().add<TableView>(
        screen.engine(), TableOptions{.frame = kFrame},
        TableSource{.rowCount = [] { return std::size_t{40}; },
                    .rowHeight = [](std::size_t) { return kRowHeight; },
                    .renderRow =
                        [&](std::size_t, Group& row) {
                            auto& button = row.add<Button>(
                                screen.engine(), ButtonLook{{"buttons/delete.png"}, {"buttons/deletePressed.png"}});
                            button.setPosition(250, 5);
                            button.onTap = [&] { ++buttonTaps; };
                        }});
    table.onRowTouch = [&](const RowEvent& event) { phases.push_back(event.phase); };
    // Row 1 spans y 104 to 144, so this is y 124, halfway down it, and x 280 is 30 in from the
    // button's left edge.
    Point onButton{280, kFrame.y + kRowHeight + 20};
    screen.tap(onButton);
    EXPECT_EQ(buttonTaps, 1);
    // The button keeps the touch to itself, so the row reports nothing, not even a Press.
    EXPECT_TRUE(phases.empty());

    screen.drag(onButton, {onButton.x, onButton.y - 120}, 10, 200);
    EXPECT_EQ(buttonTaps, 1);
    // Asks for only half of the 120 dragged, which leaves room for movement used up before the
    // list takes over.
    EXPECT_GT(table.getContentOffset(), 60);
}

} // namespace
} // namespace wk
