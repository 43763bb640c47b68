#include "screens/parts/PlatformTabs.hpp"

#include "data/Platform.hpp"

#include <algorithm>

namespace wk {

namespace {

const int kMoreTab = static_cast<int>(kPlatformKeys.size());

std::vector<TabSpec> tabSpecs()
{
    return {{"PC", {"tabs/pc.png"}, {"tabs/pcOn.png"}},
            {"iOS", {"tabs/ios.png"}, {"tabs/iosOn.png"}},
            {"Xbox", {"tabs/xbox.png"}, {"tabs/xboxOn.png"}},
            {"More", {"tabs/more.png"}, {"tabs/moreOn.png"}}};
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
