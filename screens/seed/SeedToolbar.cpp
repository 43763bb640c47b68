#include "screens/seed/SeedToolbar.hpp"

#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/widgets/Button.hpp"
#include "screens/parts/OneLineLabel.hpp"

namespace wk {

std::string firstCharacters(const std::string& text, std::size_t count)
{
    std::size_t end = 0;
    for (std::size_t characters = 0; end < text.size() && characters < count; ++characters) {
        ++end;
        // Continuation bytes of a UTF-8 sequence belong to the character before them.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
    }
    return text.substr(0, end);
}

SeedToolbar::SeedToolbar(Engine& engine, const std::string& givenTitle)
{
    // The bar has room for one line.
    const std::string title = oneLine(givenTitle);
    float width = engine.display().contentWidth;
    setPosition(0, kTop);
    auto& backing = add<Rect>(width, kHeight, Color::rgb(0x1B2430));
    backing.onTouch = [](const TouchEvent&) { return true; };
    add<Image>(engine.images(), ImageSource{"bars/toolbar.png"}, Size{width, kHeight}).hitTestable = false;

    auto& back = add<Button>(engine, ButtonLook{{"buttons/back.png"}, {"buttons/backPressed.png"}});
    back.setPosition(6, kButtonTop);
    back.onTap = [this] {
        if (auto run = onBack)
            run();
    };
    back.onBackKey = back.onTap;

    auto& text = add<Text>(engine.fonts(), title, TextStyle{kTitleFont, look::kText});
    text.hitTestable = false;
    if (text.width() > kMaxTitleWidth)
        text.setText(firstCharacters(title, kTitleCharacters) + "...");
    float titleWidth = text.width();
    // Measured before any cut: a long title starts clear of the back button, whatever it was cut to.
    bool wide = titleWidth >= kWideTitle || text.text() != title;
    text.setPosition(wide ? kTitleStart : (width - titleWidth) / 2, (kHeight - text.height()) / 2);

    m_favouriteSlot = &add<Group>();
    m_favouriteSlot->setPosition(width - 44 - 6, kButtonTop);
}

} // namespace wk
