#include "screens/featured.hpp"

#include "state/AppContext.hpp"
#include "state/AppState.hpp"
#include "data/Paging.hpp"
#include "data/SeedDatabase.hpp"
#include "data/SeenList.hpp"
#include "data/SortOrder.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/widgets/TableView.hpp"
#include "scenes/SceneRegistry.hpp"
#include "scenes/stagehand.hpp"
#include "screens/parts/ListExits.hpp"
#include "screens/parts/ListFooterRow.hpp"
#include "screens/parts/ListToolbar.hpp"
#include "screens/parts/PlatformTabs.hpp"
#include "screens/parts/SeedListRow.hpp"
#include "screens/parts/SortBar.hpp"
#include "screens/rateapp.hpp"
#include "service/Downloads.hpp"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace wk {

namespace {

constexpr float kListTop = ListToolbar::kTop + ListToolbar::kHeight;
const std::vector<SortKey> kSortEntries{SortKey::New, SortKey::Rating, SortKey::Favourited};

// Unreadable: the list counts more rows than a page could read, so offering more would add nothing.
enum class Footer { None, LoadMore, Empty, Unreadable };

class FeaturedScreen : public Group {
public:
    explicit FeaturedScreen(AppContext& context);

private:
    std::size_t footerIndex() const { return 1 + m_rows.size(); }
    std::size_t rowCount() const { return footerIndex() + (m_footer == Footer::None ? 0 : 1); }
    void renderRow(std::size_t index, Group& row);
    std::int64_t readFirstPage();
    std::int64_t readPage();
    Footer footerAfter(std::int64_t rowsRead) const;
    void addFooter(Footer footer);
    void rowTouched(const RowEvent& event);
    void openSeed(std::size_t position);
    void loadMore();

    AppContext& m_context;
    AppState& m_state;
    const std::string m_platform;
    const std::int64_t m_entryOffset;
    const LatestFilter m_filter;
    const std::string m_order;
    const float m_width;
    std::int64_t m_pageSize;
    std::optional<Paging> m_paging;
    std::int64_t m_totalRows = 0;
    std::string m_seenList;
    std::optional<SeedDatabase> m_database;
    std::vector<SeedListEntry> m_rows;
    Footer m_footer = Footer::None;
    TableView* m_list = nullptr;
};

const char* footerText(Footer footer)
{
    return footer == Footer::LoadMore  ? "Load more"
        : footer == Footer::Unreadable ? "The rest of the list can't be read"
                                       : "No seeds available yet";
}

// A platform without a current version matches no seed, so its list shows "No seeds available yet".
LatestFilter latestFilter(const AppState& state)
{
    auto versions = state.versions.find(state.platform);
    return {versions == state.versions.end() ? std::vector<std::string>{} : versions->second.latest,
            {state.selectedCategories.begin(), state.selectedCategories.end()}};
}

template<typename T>
T valueOr(const std::map<std::string, T>& map, const std::string& key, T fallback)
{
    auto found = map.find(key);
    return found == map.end() ? fallback : found->second;
}

FeaturedScreen::FeaturedScreen(AppContext& context)
    : m_context(context)
    , m_state(context.state)
    , m_platform(context.state.platform)
    , m_entryOffset(context.state.startp)
    , m_filter(latestFilter(context.state))
    , m_order(context.state.order)
    , m_width(context.engine.display().contentWidth)
    , m_pageSize(context.state.popp == 0 ? Paging::kFirstPageLimit : context.state.popp)
{
    Engine& engine = context.engine;
    const auto& documents = context.folders.documents;

    m_state.prevScene = m_state.scene;
    m_state.scene = kFeaturedScene;
    m_state.pageTable.clear();
    m_state.organizeImages = false;

    // Refreshes the database for the next time a list is built. The download belongs to the app, not to
    // this screen: leaving the list must neither cut it off nor leave isDownloading set.
    startDatabaseDownload(engine.transport(), context.backgroundWork, context.settings.serviceBaseUrl, documents,
                          currentUnixSeconds(), m_state.isDownloading);

    m_seenList = readSeenList(documents, m_platform);
    checkHasRated(*this, documents, context.alerts, context.system, context.settings.storeReviewUrl);

    // A database that can't be opened lists nothing: the user sees "No seeds available yet".
    if (auto database = SeedDatabase::open(documents / kSeedDatabaseFile))
        m_database.emplace(std::move(database).value());
    else
        std::cout << "featured list without seeds: " << database.error() << "\n";

    TableSource source{
        .rowCount = [this] { return rowCount(); },
        .rowHeight = [](std::size_t index) { return index == 0 ? SortBar::kHeight : SeedListRow::kHeight; },
        .renderRow = [this](std::size_t index, Group& row) { renderRow(index, row); },
    };
    // The list fills the space between the toolbar and the tab bar.
    float height = engine.display().contentHeight - kListTop - TabBar::kHeight;
    m_list = &add<TableView>(engine,
                             TableOptions{.frame = {0, kListTop, m_width, height},
                                          .pinFirstRow = PinFirstRow::Yes,
                                          .background = Color::rgb(0x0E131A, 225)},
                             std::move(source));
    m_list->onRowTouch = [this](const RowEvent& event) { rowTouched(event); };

    // The footer goes in before the scroll, so a position saved at the very end of the list is reachable.
    addFooter(footerAfter(readFirstPage()));
    m_list->scrollTo(valueOr(m_state.listPos, m_platform, 0.0f), Animate::No);

    auto& tabs = add<PlatformTabs>(engine, m_platform);
    tabs.onPlatform = [this](const std::string& platform) {
        exitToPlatform(m_state, platform);
        m_context.stagehand.changeScene(kFeaturedScene);
    };
    tabs.onMore = [this] {
        exitToFreshList(m_state);
        m_context.stagehand.changeScene("more", "overFromBottom");
    };

    auto& toolbar = add<ListToolbar>(engine, ListSide::Featured);
    toolbar.onCategories = [this] {
        exitToCategories(m_state);
        m_context.stagehand.changeScene("categories", "overFromBottom");
    };
    toolbar.onOtherList = [this] {
        exitToFreshList(m_state);
        m_context.stagehand.changeScene("userUploads");
    };
    toolbar.onSuggest = [this] {
        exitToSuggest(m_state);
        m_context.stagehand.changeScene("contact", "overFromBottom");
    };
}

void FeaturedScreen::renderRow(std::size_t index, Group& row)
{
    if (index == 0) {
        auto current = sortOrderForEntry(valueOr(m_state.cat, m_platform, std::string())).key;
        auto& bar = row.add<SortBar>(m_context.engine, kSortEntries, current, m_width);
        bar.onSort = [this](SortKey key) {
            exitToSort(m_state, key);
            m_context.stagehand.changeScene(kFeaturedScene);
        };
    } else if (index < footerIndex()) {
        row.add<SeedListRow>(m_context.engine, m_rows[index - 1], m_width);
    } else {
        row.add<ListFooterRow>(m_context.engine, footerText(m_footer), m_width);
    }
}

std::int64_t FeaturedScreen::readFirstPage()
{
    std::vector<std::int64_t> ids;
    if (m_database)
        ids = m_database->listIds(m_platform, m_filter, m_order);
    m_state.pageTable.reserve(ids.size());
    for (std::int64_t id : ids)
        m_state.pageTable.emplace_back(id);
    m_totalRows = static_cast<std::int64_t>(ids.size());
    // The table never holds fewer rows than the list selects from it; a row count taken at start-up,
    // before a newer database arrived, must not cut the page short.
    std::int64_t numrows = std::max(valueOr<std::int64_t>(m_state.numrows, m_platform, 0), m_totalRows);
    m_paging.emplace(m_entryOffset, m_pageSize, numrows);
    return readPage();
}

// The rows a page read, each inserted where the footer stands, so the rows above it keep their places.
std::int64_t FeaturedScreen::readPage()
{
    std::vector<SeedRow> page;
    if (m_database)
        page = m_database->listPage(m_platform, m_filter, m_order, m_paging->limit(), m_paging->offset());
    m_paging->pageRead(static_cast<std::int64_t>(page.size()));
    for (const SeedRow& seed : page) {
        Seen seen = isSeen(m_seenList, seenKey(seed.id, SeedOrigin::Catalogue)) ? Seen::Yes : Seen::No;
        m_rows.push_back(SeedListEntry{seed.seed, seed.header, seed.stars, seed.votes, seen});
        m_list->insertRow(footerIndex() - 1, SeedListRow::kHeight);
    }
    return static_cast<std::int64_t>(page.size());
}

Footer FeaturedScreen::footerAfter(std::int64_t rowsRead) const
{
    if (m_totalRows == 0)
        return Footer::Empty;
    if (!m_paging->offersLoadMore(m_totalRows))
        return Footer::None;
    return rowsRead == 0 ? Footer::Unreadable : Footer::LoadMore;
}

void FeaturedScreen::addFooter(Footer footer)
{
    m_footer = footer;
    if (m_footer != Footer::None)
        m_list->insertRow(footerIndex(), ListFooterRow::kHeight);
}

void FeaturedScreen::rowTouched(const RowEvent& event)
{
    bool isSeedRow = event.index >= 1 && event.index < footerIndex();
    bool isLoadMore = event.index == footerIndex() && m_footer == Footer::LoadMore;
    if (!isSeedRow && !isLoadMore)
        return;
    if (ListRow* row = ListRow::in(event.row))
        row->feedback(event.phase);
    if (event.phase != RowPhase::Tap && event.phase != RowPhase::Release)
        return;
    if (isSeedRow) {
        openSeed(event.index);
        return;
    }
    // The footer row goes away with the page it asks for; not from inside its own touch.
    m_context.engine.defer(*this, [this] { loadMore(); });
}

void FeaturedScreen::openSeed(std::size_t position)
{
    // Positions count from the first row read, so `which` indexes pageTable whatever offset the list began at.
    int which = static_cast<int>(m_entryOffset + static_cast<std::int64_t>(position));
    exitToSeed(m_state, which, static_cast<int>(m_paging->poppOnOpen()), m_list->getContentOffset());
    m_context.stagehand.changeScene("seed", "moveFromRight");
}

void FeaturedScreen::loadMore()
{
    if (m_footer != Footer::LoadMore)
        return;
    m_paging->loadMore();
    m_state.startp = static_cast<int>(m_paging->offset());
    m_state.popp = static_cast<int>(m_paging->pageSize());
    // The new rows go in above the footer before it changes: taken out first, it would shorten the list
    // and pull a list scrolled to its end down by a row.
    auto footer = footerAfter(readPage());
    if (footer == m_footer)
        return;
    m_list->deleteRow(footerIndex());
    addFooter(footer);
}

class FeaturedModule : public SceneModule {
public:
    explicit FeaturedModule(AppContext& context)
        : m_context(context)
    {
    }

    std::unique_ptr<DisplayObject> newScreen(const SceneParams&) override
    {
        return std::make_unique<FeaturedScreen>(m_context);
    }

private:
    AppContext& m_context;
};

} // namespace

void registerFeatured(SceneRegistry& scenes, AppContext& context)
{
    scenes.add(kFeaturedScene, [&context] { return std::make_unique<FeaturedModule>(context); });
}

} // namespace wk
