#pragma once

#include "platform/widgets/TabBar.hpp"

#include <functional>
#include <string>

namespace wk {

// The seed lists' tab bar: a tab per platform, in their order, and "More", with the current platform's tab selected.
// Tapping the current platform's tab does nothing.
class PlatformTabs : public TabBar {
public:
    PlatformTabs(Engine& engine, const std::string& platform);

    // Another platform's tab was tapped; given its platform key.
    std::function<void(const std::string& platform)> onPlatform;
    std::function<void()> onMore;
};

} // namespace wk
