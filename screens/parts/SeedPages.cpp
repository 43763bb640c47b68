#include "screens/parts/SeedPages.hpp"

#include "data/SeenList.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/widgets/TableView.hpp"
#include "screens/parts/FilterLine.hpp"
#include "screens/parts/ListFooterRow.hpp"
#include "state/AppState.hpp"

#include <algorithm>
#include <iostream>

namespace wk {

namespace {

const char* footerText(SeedPages::Footer footer, const ListFilter& filter)
{
    const auto* latest = std::get_if<LatestFilter>(&filter);
    bool narrowed = latest && anySelected(latest->selectedCategories);
    return footer == SeedPages::Footer::LoadMore  ? "Load more"
        : footer == SeedPages::Footer::Unreadable ? "The rest of the list can't be read"
        : narrowed                                ? SeedPages::kNoMatch
                                                  : "No seeds available yet";
}

} // namespace

SeedPages::SeedPages(Engine& engine, AppState& state, const std::filesystem::path& database, SeedPagesQuery query,
                     SeedPagesLook look)
    : m_engine(engine)
    , m_state(state)
    , m_query(std::move(query))
    , m_look(std::move(look))
{
    // A database that can't be opened lists nothing: the user sees "No seeds available yet".
    if (auto opened = SeedDatabase::open(database))
        m_database.emplace(std::move(opened).value());
    else
        std::cout << "seed list without seeds: " << opened.error() << "\n";

    TableSource source{
        .rowCount = [this] { return rowCount(); },
        .rowHeight = [this](std::size_t index) { return rowHeight(index); },
        .renderRow = [this](std::size_t index, Group& row) { renderRow(index, row); },
    };
    m_list = &add<TableView>(engine,
                             TableOptions{.frame = m_look.frame,
                                          .pinFirstRow = m_look.headerHeight > 0 ? PinFirstRow::Yes : PinFirstRow::No,
                                          .background = look::kListGround},
                             std::move(source));
    m_list->onRowTouch = [this](const RowEvent& event) { rowTouched(event); };

    // The footer goes in before the screen scrolls, so a position saved at the very end of the list is reachable.
    addFooter(footerAfter(readFirstPage()));
}

float SeedPages::rowHeight(std::size_t index) const
{
    if (index < firstSeedRow())
        return m_look.headerHeight;
    return index < footerIndex() ? SeedListRow::kHeight : ListFooterRow::kHeight;
}

void SeedPages::renderRow(std::size_t index, Group& row)
{
    if (index < firstSeedRow()) {
        if (m_look.renderHeader)
            m_look.renderHeader(row);
    } else if (index < footerIndex()) {
        row.add<SeedListRow>(m_engine, m_rows[index - firstSeedRow()], m_look.frame.width);
    } else {
        row.add<ListFooterRow>(m_engine, footerText(m_footer, m_query.filter), m_look.frame.width);
    }
}

std::int64_t SeedPages::readFirstPage()
{
    std::vector<std::int64_t> ids;
    if (m_database)
        ids = m_database->listIds(m_query.platform, m_query.filter, m_query.order);
    m_state.pageTable.clear();
    m_state.pageTable.reserve(ids.size());
    for (std::int64_t id : ids)
        m_state.pageTable.emplace_back(id);
    m_totalRows = static_cast<std::int64_t>(ids.size());
    // The table never holds fewer rows than the list selects from it; a row count taken at start-up,
    // before a newer database arrived, must not cut the page short.
    m_paging.emplace(m_query.startp, m_query.popp, std::max(m_query.numrows, m_totalRows));
    return readPage();
}

// The rows a page read, each inserted where the footer stands, so the rows above it keep their places.
std::int64_t SeedPages::readPage()
{
    std::vector<SeedRow> page;
    if (m_database)
        page = m_database->listPage(m_query.platform, m_query.filter, m_query.order, m_paging->limit(),
                                    m_paging->offset());
    m_paging->pageRead(static_cast<std::int64_t>(page.size()));
    for (SeedRow& seed : page) {
        SeedListEntry entry{.seed = std::move(seed.seed), .header = std::move(seed.header)};
        if (m_look.lead == RowLead::Version) {
            entry.version = std::move(seed.version);
        } else {
            entry.stars = seed.stars;
            entry.votes = seed.votes;
            entry.seen = isSeen(m_look.seenList, seenKey(seed.id, SeedOrigin::Catalogue)) ? Seen::Yes : Seen::No;
        }
        m_rows.push_back(std::move(entry));
        m_list->insertRow(footerIndex() - 1, SeedListRow::kHeight);
    }
    return static_cast<std::int64_t>(page.size());
}

SeedPages::Footer SeedPages::footerAfter(std::int64_t rowsRead) const
{
    if (m_totalRows == 0)
        return Footer::Empty;
    if (!m_paging->offersLoadMore(m_totalRows))
        return Footer::None;
    return rowsRead == 0 ? Footer::Unreadable : Footer::LoadMore;
}

void SeedPages::addFooter(Footer footer)
{
    m_footer = footer;
    if (m_footer != Footer::None)
        m_list->insertRow(footerIndex(), ListFooterRow::kHeight);
}

void SeedPages::rowTouched(const RowEvent& event)
{
    bool isSeedRow = event.index >= firstSeedRow() && event.index < footerIndex();
    bool isLoadMore = event.index == footerIndex() && m_footer == Footer::LoadMore;
    if (!isSeedRow && !isLoadMore)
        return;
    if (ListRow* row = ListRow::in(event.row))
        row->feedback(event.phase);
    if (event.phase != RowPhase::Tap && event.phase != RowPhase::Release)
        return;
    if (isSeedRow) {
        // Positions count from the first row read, so `which` indexes pageTable whatever offset the list
        // began at.
        auto position = static_cast<std::int64_t>(event.index - firstSeedRow()) + 1;
        if (auto open = onOpen)
            open(static_cast<int>(m_query.startp + position), *m_paging);
        return;
    }
    // The footer row goes away with the page it asks for; not from inside its own touch.
    m_engine.defer(*this, [this] { loadMore(); });
}

void SeedPages::loadMore()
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

} // namespace wk
