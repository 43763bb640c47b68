#include "screens/parts/PlatformTabs.hpp"

#include "data/Platform.hpp"
#include "platform/core/AsciiCase.hpp"

#include <algorithm>
#include <string_view>

namespace wk {

namespace {

const int kMoreTab = static_cast<int>(kPlatformKeys.size());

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
    tabs.push_back(tabNamed("More"));
    return tabs;
}

int tabOf(const std::string& platform)
{
    auto found = std::find(kPlatformKeys.begin(), kPlatformKeys.end(), platform);
    return found == kPlatformKeys.end() ? -1 : static_cast<int>(found - kPlatformKeys.begin());
}

} // namespace

PlatformTabs::PlatformTabs(Engine& engine, const std::string& platform)
    : TabBar(engine, tabSpecs(), tabOf(platform))
{
    int current = tabOf(platform);
    onTap = [this, current](int index) {
        if (index == kMoreTab) {
            if (auto more = onMore)
                more();
            return;
        }
        if (index == current)
            return;
        if (auto change = onPlatform)
            change(std::string(kPlatformKeys[static_cast<std::size_t>(index)]));
    };
}

} // namespace wk
