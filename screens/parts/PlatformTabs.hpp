#pragma once

#include "platform/widgets/TabBar.hpp"

#include <functional>
#include <string>

namespace wk {

// Which tab a screen's tab bar shows selected: its platform's (the seed lists) or "Search".
enum class SelectedTab { Platform, Search };

// The tab bar of the seed lists and the search: a tab per platform, in their order, "Search" and "More".
// Tapping the selected tab does nothing.
class PlatformTabs : public TabBar {
public:
    PlatformTabs(Engine& engine, const std::string& platform, SelectedTab selected = SelectedTab::Platform);

    // A platform's tab other than the selected one was tapped; given its platform key.
    std::function<void(const std::string& platform)> onPlatform;
    std::function<void()> onSearch;
    std::function<void()> onMore;
};

} // namespace wk
