#pragma once

#include "data/ListFilter.hpp"
#include "data/Paging.hpp"
#include "data/SeedDatabase.hpp"
#include "platform/display/Group.hpp"
#include "screens/parts/SeedListRow.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wk {

class Engine;
class TableView;
struct AppState;
struct RowEvent;

// Which seeds a paged list shows and from where: the AppState values the list found on entry.
struct SeedPagesQuery {
    std::string platform = {};
    ListFilter filter = {};
    std::string order = {};
    std::int64_t startp = 0;
    // 0 = the default first page.
    std::int64_t popp = 0;
    // The platform's row count taken at start-up.
    std::int64_t numrows = 0;
};

// What stands at the left of each row.
enum class RowLead { SeenMarker, Version };

struct SeedPagesLook {
    Box frame = {};
    RowLead lead = RowLead::SeenMarker;
    // The platform's seen list, read once on entry, for the seen markers.
    std::string seenList = {};
    // A first row pinned at the top while the rest scrolls (the sort bar); none when its height is 0.
    float headerHeight = 0;
    std::function<void(Group& row)> renderHeader = {};
};

// A seed list read from the database page by page: every id its filter selects goes into `pageTable`,
// the first page is read at `startp` with `popp` rows, and a "Load more" footer reads 25 more at a time
// (writing `startp` and `popp` as it goes); "No seeds available yet" when nothing matches.
class SeedPages : public Group {
public:
    // Unreadable: the list counts more rows than a page could read, so offering more would add nothing.
    enum class Footer { None, LoadMore, Empty, Unreadable };
    // The empty list's note when categories narrow it.
    static constexpr const char* kNoMatch = "No seed matches the chosen categories";
    SeedPages(Engine& engine, AppState& state, const std::filesystem::path& database, SeedPagesQuery query,
              SeedPagesLook look);

    // A seed row was tapped. `which` is its position in `pageTable`, counted from 1.
    std::function<void(int which, const Paging& paging)> onOpen;

    TableView& table() { return *m_list; }

private:
    std::size_t firstSeedRow() const { return m_look.headerHeight > 0 ? 1 : 0; }
    std::size_t footerIndex() const { return firstSeedRow() + m_rows.size(); }
    std::size_t rowCount() const { return footerIndex() + (m_footer == Footer::None ? 0 : 1); }
    float rowHeight(std::size_t index) const;
    void renderRow(std::size_t index, Group& row);
    std::int64_t readFirstPage();
    std::int64_t readPage();
    Footer footerAfter(std::int64_t rowsRead) const;
    void addFooter(Footer footer);
    void rowTouched(const RowEvent& event);
    void loadMore();

    Engine& m_engine;
    AppState& m_state;
    const SeedPagesQuery m_query;
    const SeedPagesLook m_look;
    std::optional<SeedDatabase> m_database;
    std::optional<Paging> m_paging;
    std::int64_t m_totalRows = 0;
    std::vector<SeedListEntry> m_rows;
    Footer m_footer = Footer::None;
    TableView* m_list = nullptr;
};

} // namespace wk
