#pragma once

#include "platform/display/FontLibrary.hpp"
#include "platform/display/Group.hpp"

#include <functional>
#include <string>

namespace wk {

class Engine;
class Text;

// The seed page's top bar: the back button at the left, the seed string as the title, and a place at the right for the
// favourite button.
class SeedToolbar : public Group {
public:
    static constexpr float kTop = 20;
    static constexpr float kHeight = 44;
    static constexpr float kButtonTop = 7;
    // A title this wide starts clear of the back button instead of centred.
    static constexpr float kWideTitle = 180;
    static constexpr float kTitleStart = 70;
    // A title wider than this is cut to its first kTitleCharacters characters and "...".
    static constexpr float kMaxTitleWidth = 208;
    static constexpr std::size_t kTitleCharacters = 14;
    inline static const FontSpec kTitleFont{kSystemFontBold, 18};

    SeedToolbar(Engine& engine, const std::string& title);

    std::function<void()> onBack;
    // Where the favourite button goes; its right edge is the bar's, less a margin.
    Group& favouriteSlot() { return *m_favouriteSlot; }

private:
    Group* m_favouriteSlot = nullptr;
};

// The first `count` characters of a UTF-8 text (a character is never cut in half).
std::string firstCharacters(const std::string& text, std::size_t count);

} // namespace wk
