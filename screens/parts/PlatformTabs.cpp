/*
 * Builds the bar's tabs from the platform keys and turns a tapped index back into a listener call.
 * Both directions rest on one order, platform keys first, then Search, then More, so an index
 * below kSearchTab is also an index into kPlatformKeys.
 */
#include "screens/parts/PlatformTabs.hpp"

#include "data/Platform.hpp"
#include "platform/core/AsciiCase.hpp"

#include <algorithm>
#include <string_view>

namespace wk {

namespace {

const int kSearchTab = static_cast<int>(kPlatformKeys.size());
const int kMoreTab = kSearchTab + 1;

// A tab named "PC" shows "tabs/pc.png", and "tabs/pcOn.png" while selected.
TabSpec tabNamed(std::string_view label)
{
    std::string stem = "tabs/" + asciiLower(label);
    return {std::string(label), {stem + ".png"}, {stem + "On.png"}};
}

std::vector<TabSpec> tabSpecs()
{
    std::vector<TabSpec> tabs;
    for (auto key : kPlatformKeys)
        tabs.push_back(tabNamed(key));
    tabs.push_back(tabNamed("Search"));
    tabs.push_back(tabNamed("More"));
    return tabs;
}

int tabOf(const std::string& platform, SelectedTab selected)
{
    if (selected == SelectedTab::Search)
        return kSearchTab;
    auto found = std::find(kPlatformKeys.begin(), kPlatformKeys.end(), platform);
    // An unknown platform gives -1, which matches no tab, so no tap is then ignored as the current
    // one.
    return found == kPlatformKeys.end() ? -1 : static_cast<int>(found - kPlatformKeys.begin());
}

void call(const std::function<void()>& listener)
{
    // Calling a copy keeps the function alive while it runs, even if it replaces the listener or
    // destroys the bar.
    if (auto copy = listener)
        copy();
}

} // namespace

PlatformTabs::PlatformTabs(Engine& engine, const std::string& platform, SelectedTab selected)
    : TabBar(engine, tabSpecs(), tabOf(platform, selected))
{
    int current = tabOf(platform, selected);
    onTap = [this, current](int index) {
        if (index == current)
            return;
        if (index == kMoreTab) {
            call(onMore);
        } else if (index == kSearchTab) {
            call(onSearch);
        } else if (auto change = onPlatform) {
            change(std::string(kPlatformKeys[static_cast<std::size_t>(index)]));
        }
    };
}

} // namespace wk
