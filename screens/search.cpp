/*
 * Runs a search at each edit of the text field and shows the matches as a table that grows page by
 * page. An open search produces a run, the run collects matching ids, and rows are fetched from
 * the database only for the ids being shown. Ids beyond the first page are read in slices from a
 * frame timer. Until the index is ready the catalogue is searched directly; a listener then
 * reopens the search and repeats it in place. Text, row count and scroll position go into the app
 * state when a seed is opened and are restored on return.
 */
#include "screens/search.hpp"

#include "data/Paging.hpp"
#include "data/SearchIndex.hpp"
#include "data/SearchIndexer.hpp"
#include "data/SeedDatabase.hpp"
#include "data/SeenList.hpp"
#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/native/OverlayItem.hpp"
#include "platform/native/TextField.hpp"
#include "platform/widgets/TableView.hpp"
#include "scenes/SceneRegistry.hpp"
#include "scenes/stagehand.hpp"
#include "screens/parts/ListFooterRow.hpp"
#include "screens/parts/ListNavigation.hpp"
#include "screens/parts/NativeSlide.hpp"
#include "screens/parts/PlatformTabs.hpp"
#include "screens/parts/ScreenModule.hpp"
#include "screens/parts/SeedListRow.hpp"
#include "state/AppContext.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace wk {

namespace {

constexpr const char* kHint = "Search seeds";
constexpr const char* kPreparing = "Preparing search…";
constexpr float kBarTop = 20;
constexpr float kBarHeight = 44;
constexpr float kNoteHeight = 20;
// 20 + 44 + 20 = 84, just under the note strip.
constexpr float kListTop = kBarTop + kBarHeight + kNoteHeight;
// A keystroke shows its first page at once; the rest of a large result is read this many rows a frame, so
// typing never waits for a count of thousands.
constexpr std::size_t kRowsPerFrame = 5000;

// True when the version is among the latest ones of the platform in use; a platform with no entry
// has no current version.
bool isCurrent(const AppState& state, const std::string& version)
{
    auto versions = state.versions.find(state.platform);
    if (versions == state.versions.end())
        return false;
    const auto& latest = versions->second.latest;
    return std::find(latest.begin(), latest.end(), version) != latest.end();
}

std::string countText(std::size_t found)
{
    if (found == 0)
        return "No seeds found";
    return std::to_string(found) + (found == 1 ? " seed found" : " seeds found");
}

// The rows shown stand for the first m_rows.size() ids of the run, in the same order. Paging, the
// footer and the position handed to the seed scene all count on that match.
class SearchScreen : public Group {
public:
    explicit SearchScreen(AppContext& context);

private:
    void openSearch();
    void waitForIndex();
    // Runs the search for the text in the field and shows at least `rows` results.
    void run(std::int64_t rows);
    void readOn();
    void stopReading();
    const std::vector<std::int64_t>& ids() const;
    void showRows(std::int64_t upTo);
    void renderRow(std::size_t index, Group& row);
    void rowTouched(const RowEvent& event);
    void loadMore();
    void open(int which);
    void updateNote();
    // The footer sits right after the last seed row, so its index equals the number of rows shown.
    std::size_t footerIndex() const { return m_rows.size(); }
    bool offersMore() const { return m_rows.size() < ids().size(); }

    AppContext& m_context;
    AppState& m_state;
    const std::string m_platform;
    const std::string m_seenList;
    std::optional<SeedSearch> m_search;
    // Declared after the search it reads from, so it goes first.
    std::optional<SearchRun> m_run;
    // The frame timer that reads the remaining ids, or 0 when none is running.
    TimerId m_reading = 0;
    std::vector<SeedListEntry> m_rows;
    Group* m_native = nullptr;
    TextField* m_field = nullptr;
    Text* m_note = nullptr;
    TableView* m_list = nullptr;
    ListenerId m_indexBuilt = 0;
};

SearchScreen::SearchScreen(AppContext& context)
    : m_context(context)
    , m_state(context.state)
    , m_platform(context.state.platform)
    , m_seenList(readSeenList(context.folders.documents, context.state.platform))
{
    Engine& engine = context.engine;
    float width = engine.display().contentWidth;
    // Must be read before the next lines overwrite the scene; it decides below whether the earlier
    // search is restored.
    bool backFromSeed = m_state.scene == kSeedScene;
    m_state.prevScene = m_state.scene;
    m_state.scene = kSearchScene;
    m_state.organizeImages = false;

    auto& bar = add<Group>();
    bar.setPosition(0, kBarTop);
    bar.add<Rect>(width, kBarHeight, Color::rgb(0x1B2430)).onTouch = [](const TouchEvent&) { return true; };
    bar.add<Image>(engine.images(), ImageSource{"bars/titleBar.png"}, Size{width, kBarHeight}).hitTestable = false;
    auto& strip = add<Rect>(width, kNoteHeight, Color::rgb(0x141B24));
    strip.setPosition(0, kBarTop + kBarHeight);
    m_note = &add<Text>(engine.fonts(), "", TextStyle{{kSystemFontBold, 11}, look::kMuted, width - 20});
    m_note->setPosition(10, kBarTop + kBarHeight + 3);

    float height = engine.display().contentHeight - kListTop - TabBar::kHeight;
    // The table asks these callbacks for its content, so a change to m_rows shows only after the
    // table is told to reload. The extra row is the "Load more" footer, present only while there
    // are ids without a row.
    TableSource source{
        .rowCount = [this] { return m_rows.size() + (offersMore() ? 1 : 0); },
        .rowHeight =
            [this](std::size_t index) { return index < footerIndex() ? SeedListRow::kHeight : ListFooterRow::kHeight; },
        .renderRow = [this](std::size_t index, Group& row) { renderRow(index, row); },
    };
    m_list =
        &add<TableView>(engine, TableOptions{.frame = {0, kListTop, width, height}, .background = look::kListGround},
                        std::move(source));
    m_list->onRowTouch = [this](const RowEvent& event) { rowTouched(event); };

    leadPlatformTabs(add<PlatformTabs>(engine, m_platform, SelectedTab::Search), m_state, m_context.stagehand,
                     kFeaturedScene);

    // The field is a native control over the screen; it goes with the screen's group.
    m_native = &addToOverlay<Group>(engine, *this);
    m_field = &m_native->add<TextField>(
        engine,
        EditableOptions{.frame = {8, kBarTop + 7, width - 16, 30}, .text = kHint, .initial = InitialText::Placeholder});
    // Each edit starts over from the first page, whatever had been loaded for the previous text.
    m_field->onEdit = [this](const EditEvent& event) {
        if (event.phase == EditPhase::Editing)
            run(Paging::kFirstPageLimit);
        else if (event.phase == EditPhase::Submitted)
            m_field->dropFocus();
    };

    // Comes after the list, note and field are built, because the calls that follow use all three.
    openSearch();
    if (backFromSeed && !m_state.searchText.empty()) {
        // The order counts: run reads the text from the field, and the list can only be scrolled
        // to the old offset once its rows are back.
        m_field->setText(m_state.searchText);
        run(m_state.searchRows);
        m_list->scrollTo(m_state.listPosSearch, Animate::No);
    } else {
        m_state.searchText.clear();
        updateNote();
        m_field->takeFocus();
    }
}

// The index when it is built from the catalogue in place; db.sqlite itself until then.
void SearchScreen::openSearch()
{
    const auto& documents = m_context.folders.documents;
    SearchIndexer& indexer = m_context.searchIndex;
    // A run reads from the search that made it, so it has to go before m_search is replaced below.
    stopReading();
    // Asked once and kept, so the file opened and the decision to wait agree even if the index
    // becomes ready in between.
    bool ready = indexer.isReady();
    if (!ready)
        indexer.refresh();
    auto opened = ready ? SeedSearch::open(indexer.indexFile(), SeedSearch::Source::Index)
                        : SeedSearch::open(documents / kSeedDatabaseFile, SeedSearch::Source::Catalogue);
    // If opening fails, an earlier search stays in use; on the first opening m_search stays empty
    // and the list shows no rows.
    if (opened)
        m_search.emplace(std::move(opened).value());
    else
        std::cout << opened.error() << "\n";
    if (!ready)
        waitForIndex();
}

// Told by the indexer's thread, through the event loop; a screen gone by then is not told.
void SearchScreen::waitForIndex()
{
    Events& events = m_context.engine.events();
    m_indexBuilt = events.addListener(*this, SearchIndexer::kBuiltEvent, [this, &events](const RuntimeEvent&) {
        if (!m_context.searchIndex.isReady())
            return;
        // Removed before openSearch, which may register a new listener and store its id in the
        // same member if the index is again not ready.
        events.removeListener(m_indexBuilt);
        m_indexBuilt = 0;
        // Offset and row count are taken first because run clears the rows. Someone who had loaded
        // several pages gets as many rows back, as far as there are matches, and the same place in
        // the list.
        float offset = m_list->getContentOffset();
        auto shown = static_cast<std::int64_t>(m_rows.size());
        openSearch();
        run(std::max(shown, Paging::kFirstPageLimit));
        m_list->scrollTo(offset, Animate::No);
    });
}

// Replaces the current result: drops the old run, starts one for the field's text, shows the first
// rows and leaves the remaining ids to the timer. Without an open search there is no run, and the
// list is left empty.
void SearchScreen::run(std::int64_t rows)
{
    stopReading();
    if (m_search)
        m_run.emplace(m_search->start(m_platform, parseSearch(m_field->text())));
    m_rows.clear();
    m_list->deleteAllRows();
    showRows(std::max(rows, Paging::kFirstPageLimit));
    updateNote();
    // A result that the first page already exhausted needs no timer.
    if (m_run && !m_run->isDone())
        m_reading = m_context.engine.timers().every(*this, Engine::kFrameMs, Timers::kEndless, [this] { readOn(); });
}

void SearchScreen::readOn()
{
    // m_run is used unchecked because stopReading cancels this timer whenever it drops the run.
    // Once reading is finished the timer goes and the note can show the final count.
    if (!m_run->read(kRowsPerFrame))
        return;
    m_context.engine.timers().cancel(m_reading);
    m_reading = 0;
    updateNote();
}

void SearchScreen::stopReading()
{
    m_context.engine.timers().cancel(m_reading);
    m_reading = 0;
    m_run.reset();
}

// Gives a shared empty list when there is no run, so callers can hold a reference and need no null
// check.
const std::vector<std::int64_t>& SearchScreen::ids() const
{
    static const std::vector<std::int64_t> none;
    return m_run ? m_run->ids() : none;
}

// Appends rows until `upTo` are shown or the matches run out. `upTo` must not be below the number
// already shown, or the range copied below would end before it begins; run clears the rows first
// and loadMore only adds to the count.
void SearchScreen::showRows(std::int64_t upTo)
{
    // Without a catalogue there is nothing to search and no row to show.
    if (!m_search || !m_run)
        return;
    auto wanted = static_cast<std::size_t>(upTo);
    // One more than shown says at once whether "Load more" is offered.
    m_run->read(SIZE_MAX, wanted + 1);
    const auto& found = ids();
    auto end = std::min(wanted, found.size());
    // Only the missing part is fetched: with 50 rows shown, `upTo` 100 and 101 ids found, this
    // takes positions 50 to 99, and the 101st id makes the footer appear.
    std::vector<std::int64_t> page(found.begin() + static_cast<std::ptrdiff_t>(m_rows.size()),
                                   found.begin() + static_cast<std::ptrdiff_t>(end));
    for (SeedRow& seed : m_search->rows(m_platform, page)) {
        SeedListEntry entry{.seed = std::move(seed.seed), .header = std::move(seed.header)};
        // Rating and seen mark are filled in only for seeds of a current version; the others carry
        // their version instead.
        if (isCurrent(m_state, seed.version)) {
            entry.stars = seed.stars;
            entry.votes = seed.votes;
            entry.seen = isSeen(m_seenList, seenKey(seed.id, SeedOrigin::Catalogue)) ? Seen::Yes : Seen::No;
        } else {
            entry.version = std::move(seed.version);
        }
        m_rows.push_back(std::move(entry));
    }
    m_list->reloadData();
}

void SearchScreen::renderRow(std::size_t index, Group& row)
{
    float width = m_context.engine.display().contentWidth;
    if (index < footerIndex())
        row.add<SeedListRow>(m_context.engine, m_rows[index], width);
    else
        row.add<ListFooterRow>(m_context.engine, "Load more", width);
}

void SearchScreen::rowTouched(const RowEvent& event)
{
    // An index equal to footerIndex() is let through, as that is the footer itself.
    if (event.index > footerIndex())
        return;
    if (ListRow* row = ListRow::in(event.row))
        row->feedback(event.phase);
    if (event.phase != RowPhase::Tap && event.phase != RowPhase::Release)
        return;
    if (event.index < footerIndex()) {
        // The position handed on counts from 1, so the top row gives 1.
        open(static_cast<int>(event.index) + 1);
        return;
    }
    // The footer row goes away with the page it asks for; not from inside its own touch.
    m_context.engine.defer(*this, [this] { loadMore(); });
}

void SearchScreen::loadMore()
{
    // Checked again because the call was deferred, and the result may have changed since the
    // touch.
    if (!offersMore())
        return;
    showRows(static_cast<std::int64_t>(m_rows.size()) + Paging::kMoreLimit);
}

// Hands the whole result to the seed scene, with the position of the chosen seed in it, and saves
// what the constructor needs to rebuild this screen on return.
void SearchScreen::open(int which)
{
    // The arrows walk every result, so the rest are read now.
    if (m_run)
        m_run->read(SIZE_MAX);
    m_state.pageTable.assign(ids().begin(), ids().end());
    m_state.which = which;
    m_state.searchText = m_field->text();
    m_state.searchRows = static_cast<int>(m_rows.size());
    m_state.listPosSearch = m_list->getContentOffset();
    m_field->dropFocus();
    // The native field lives in the overlay rather than among the screen's own children, so it is
    // sent off to the left separately, by one content width, as the new scene comes in from the
    // right.
    slideOffWithScene(m_context.engine, *m_native, -m_context.engine.display().contentWidth);
    m_context.stagehand.changeScene(kSeedScene, SceneEffect::MoveFromRight);
}

// While the catalogue is still being searched the note says so, even if rows are already shown.
// After that it stays blank for an empty search or an unfinished run, and then gives the total,
// such as "1 seed found".
void SearchScreen::updateNote()
{
    bool preparing = !m_search || m_search->source() == SeedSearch::Source::Catalogue;
    if (preparing)
        m_note->setText(kPreparing);
    else if (parseSearch(m_field->text()).isEmpty() || !m_run || !m_run->isDone())
        // Counted once every match is read, a few frames later for a large result.
        m_note->setText("");
    else
        m_note->setText(countText(ids().size()));
}

} // namespace

void registerSearch(SceneRegistry& scenes, AppContext& context)
{
    registerScreen<SearchScreen>(scenes, kSearchScene, context);
}

} // namespace wk
