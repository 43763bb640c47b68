#pragma once

#include "scenes/SceneName.hpp"

namespace wk {

class ListToolbar;
class PlatformTabs;
class Stagehand;
struct AppState;

// Where the tab bar and the toolbar of the seed lists and the search lead: the same scenes from every
// list, each leaving the state as ListExits says. A platform's tab opens `platformList` on that platform;
// the toolbar's switch opens `otherList`.
void leadPlatformTabs(PlatformTabs& tabs, AppState& state, Stagehand& stagehand, SceneName platformList);
void leadListToolbar(ListToolbar& toolbar, AppState& state, Stagehand& stagehand, SceneName otherList);

} // namespace wk
