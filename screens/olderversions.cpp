#include "screens/olderversions.hpp"

#include "data/SeedDatabase.hpp"
#include "data/SortOrder.hpp"
#include "platform/engine/Engine.hpp"
#include "scenes/SceneRegistry.hpp"
#include "scenes/stagehand.hpp"
#include "screens/parts/DatabaseRefresh.hpp"
#include "screens/parts/ScreenModule.hpp"
#include "screens/parts/SeedPages.hpp"
#include "screens/parts/TitleBar.hpp"
#include "state/AppContext.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <string>
#include <vector>

namespace wk {

namespace {

constexpr float kListTop = TitleBar::kTop + TitleBar::kHeight;

// A platform without a current version has no older ones to tell apart: the filter then lists every seed.
OlderFilter olderFilter(const AppState& state)
{
    auto versions = state.versions.find(state.platform);
    return {versions == state.versions.end() ? std::vector<std::string>{} : versions->second.latest};
}

// Only a seed page opened from this list hands back the rows it was opened from. Coming from the
// categories screen the list starts at its first page, whatever a "Load more" here left in startp and popp
// the last time, so the rows always begin with the first entry of pageTable.
SeedPagesQuery olderQuery(const AppState& state)
{
    bool backFromSeed = state.scene == kSeedScene;
    return {.platform = state.platform,
            .filter = olderFilter(state),
            .order = std::string(sortOrder(SortKey::New).order),
            .startp = backFromSeed ? state.startp : 0,
            .popp = backFromSeed ? state.popp : 0,
            .numrows = valueOr<std::int64_t>(state.numrows, state.platform, 0)};
}

class OlderVersionsScreen : public Group {
public:
    explicit OlderVersionsScreen(AppContext& context)
    {
        Engine& engine = context.engine;
        AppState& state = context.state;
        SeedPagesQuery query = olderQuery(state);

        state.organizeImages = false;
        state.prevScene = state.scene;
        state.scene = kOlderVersionsScene;
        state.pageTable.clear();
        refreshSeedDatabase(context);

        float width = engine.display().contentWidth;
        SeedPagesLook look{.frame = {0, kListTop, width, engine.display().contentHeight - kListTop},
                           .lead = RowLead::Version};
        auto& list = add<SeedPages>(engine, state, context.folders.documents / kSeedDatabaseFile, std::move(query),
                                    std::move(look));
        list.onOpen = [&context](int which, const Paging& paging) {
            context.state.startp = 0;
            context.state.popp = static_cast<int>(paging.rowsShown());
            context.state.which = which;
            context.stagehand.changeScene(kSeedScene, SceneEffect::MoveFromRight);
        };

        auto& bar = add<TitleBar>(engine, "Older versions", TitleButton::Back);
        bar.onBack = [&context] { context.stagehand.changeScene(kCategoriesScene, SceneEffect::MoveFromLeft); };
    }
};

} // namespace

void registerOlderVersions(SceneRegistry& scenes, AppContext& context)
{
    registerScreen<OlderVersionsScreen>(scenes, kOlderVersionsScene, context);
}

} // namespace wk
