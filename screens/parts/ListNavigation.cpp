/*
 * Connects the callbacks of the tab bar and the toolbar to scene changes. Each handler first
 * writes the state through an exit function and then changes the scene, because the next screen
 * reads that state.
 */
#include "screens/parts/ListNavigation.hpp"

#include "scenes/stagehand.hpp"
#include "screens/parts/ListExits.hpp"
#include "screens/parts/ListToolbar.hpp"
#include "screens/parts/PlatformTabs.hpp"
#include "state/SceneNames.hpp"

#include <string>

namespace wk {

void leadPlatformTabs(PlatformTabs& tabs, AppState& state, Stagehand& stagehand, SceneName platformList)
{
    // The handlers hold state and stagehand by reference, so both must outlive the tabs;
    // platformList is copied.
    tabs.onPlatform = [&state, &stagehand, platformList](const std::string& platform) {
        exitToPlatform(state, platform);
        stagehand.changeScene(platformList);
    };
    tabs.onSearch = [&state, &stagehand] {
        exitToFreshList(state);
        stagehand.changeScene(kSearchScene);
    };
    tabs.onMore = [&state, &stagehand] {
        exitToFreshList(state);
        stagehand.changeScene(kMoreScene, SceneEffect::OverFromBottom);
    };
}

void leadListToolbar(ListToolbar& toolbar, AppState& state, Stagehand& stagehand, SceneName otherList)
{
    toolbar.onCategories = [&state, &stagehand] {
        exitToCategories(state);
        stagehand.changeScene(kCategoriesScene, SceneEffect::OverFromBottom);
    };
    // The switch drops filter and sorting, unlike the categories and suggest buttons, which keep
    // the selected categories.
    toolbar.onOtherList = [&state, &stagehand, otherList] {
        exitToFreshList(state);
        stagehand.changeScene(otherList);
    };
    toolbar.onSuggest = [&state, &stagehand] {
        exitToSuggest(state);
        stagehand.changeScene(kContactScene, SceneEffect::OverFromBottom);
    };
}

} // namespace wk
