/*
 * Builds the featured list screen for the platform selected in AppState. The constructor first
 * gathers a query from the state, then records the scene change, and finally lays out the seed
 * list, the optional filter line, the platform tabs and the toolbar. The screen does not alter its
 * list in place when the user sorts or clears the filter: the handlers write the choice to
 * AppState and change to the featured scene again, so a new screen reads it from there.
 */
#include "screens/featured.hpp"

#include "data/SeedDatabase.hpp"
#include "data/SeenList.hpp"
#include "data/SortOrder.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/widgets/TableView.hpp"
#include "scenes/SceneRegistry.hpp"
#include "scenes/stagehand.hpp"
#include "screens/parts/DatabaseRefresh.hpp"
#include "screens/parts/FilterLine.hpp"
#include "screens/parts/ListExits.hpp"
#include "screens/parts/ListNavigation.hpp"
#include "screens/parts/ListToolbar.hpp"
#include "screens/parts/PlatformTabs.hpp"
#include "screens/parts/ScreenModule.hpp"
#include "screens/parts/SeedPages.hpp"
#include "screens/parts/SortBar.hpp"
#include "screens/rateapp.hpp"
#include "state/AppContext.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <string>
#include <vector>

namespace wk {

namespace {

constexpr float kListTop = ListToolbar::kTop + ListToolbar::kHeight;
const std::vector<SortKey> kSortEntries{SortKey::New, SortKey::Rating, SortKey::Favourited};

class FeaturedScreen : public Group {
public:
    explicit FeaturedScreen(AppContext& context);

private:
    AppContext& m_context;
    AppState& m_state;
    // A copy, so the sort header and the saved scroll position go on using the platform this
    // screen was built for, even if the state's platform changes meanwhile.
    const std::string m_platform;
};

// A platform without a current version matches no seed, so its list shows "No seeds available yet".
LatestFilter latestFilter(const AppState& state)
{
    // Looked up with find, so asking for a platform without versions adds no empty entry to the
    // state.
    auto versions = state.versions.find(state.platform);
    return {versions == state.versions.end() ? std::vector<std::string>{} : versions->second.latest,
            {state.selectedCategories.begin(), state.selectedCategories.end()}};
}

FeaturedScreen::FeaturedScreen(AppContext& context)
    : m_context(context)
    , m_state(context.state)
    , m_platform(context.state.platform)
{
    Engine& engine = context.engine;
    const auto& documents = context.folders.documents;
    float width = engine.display().contentWidth;

    SeedPagesQuery query{.platform = m_platform,
                         .filter = latestFilter(m_state),
                         .order = m_state.order,
                         .startp = m_state.startp,
                         .popp = m_state.popp,
                         .numrows = valueOr<std::int64_t>(m_state.numrows, m_platform, 0)};

    // The old scene must be saved before the next line overwrites it.
    m_state.prevScene = m_state.scene;
    m_state.scene = kFeaturedScene;
    m_state.pageTable.clear();
    m_state.organizeImages = false;

    refreshSeedDatabase(context);
    std::string seenList = readSeenList(documents, m_platform);
    checkHasRated(*this, documents, context.alerts, context.system, context.settings.storeReviewUrl);

    // The list fills the space between the toolbar (and the filter line, when categories narrow it) and the
    // tab bar.
    bool filtered = anySelected(m_state.selectedCategories);
    // The filter line sits directly under the toolbar at kListTop, so the list starts lower by the
    // line's height when it is shown. The height below is reduced by the same amount, which keeps
    // the list's bottom edge at the tab bar.
    float listTop = kListTop + (filtered ? FilterLine::kHeight : 0);
    float height = engine.display().contentHeight - listTop - TabBar::kHeight;
    SeedPagesLook look{.frame = {0, listTop, width, height},
                       .lead = RowLead::SeenMarker,
                       .seenList = std::move(seenList),
                       .headerHeight = SortBar::kHeight,
                       .renderHeader = [this, width](Group& row) {
                           // Worked out each time the header is rendered. A platform with no
                           // stored choice passes an empty string to sortOrderForEntry.
                           auto current = sortOrderForEntry(valueOr(m_state.cat, m_platform, std::string())).key;
                           auto& bar = row.add<SortBar>(m_context.engine, kSortEntries, current, width);
                           bar.onSort = [this](SortKey key) {
                               exitToSort(m_state, key);
                               m_context.stagehand.changeScene(kFeaturedScene);
                           };
                       }};
    auto& list = add<SeedPages>(engine, m_state, documents / kSeedDatabaseFile, std::move(query), std::move(look));
    // The callback holds a reference to the list, which is a child of this screen, so it must not
    // be called after the screen is gone. The list's current offset is passed along with the
    // opened row.
    list.onOpen = [this, &list](int which, const Paging& paging) {
        exitToSeed(m_state, which, static_cast<int>(paging.poppOnOpen()), list.table().getContentOffset());
        m_context.stagehand.changeScene(kSeedScene, SceneEffect::MoveFromRight);
    };
    // Offsets are kept for each platform; one without an entry starts at the top.
    list.table().scrollTo(valueOr(m_state.listPos, m_platform, 0.0f), Animate::No);

    if (filtered) {
        auto& line = add<FilterLine>(engine, m_state.selectedCategories, width);
        line.setPosition(0, kListTop);
        line.onClear = [this] {
            exitToClearedFilter(m_state);
            m_context.stagehand.changeScene(kFeaturedScene);
        };
    }

    leadPlatformTabs(add<PlatformTabs>(engine, m_platform), m_state, m_context.stagehand, kFeaturedScene);

    leadListToolbar(add<ListToolbar>(engine, ListSide::Featured), m_state, m_context.stagehand, kUserUploadsScene);
}

} // namespace

void registerFeatured(SceneRegistry& scenes, AppContext& context)
{
    registerScreen<FeaturedScreen>(scenes, kFeaturedScene, context);
}

} // namespace wk
