/*
 * Lays out a menu row by adding its parts once, in the constructor, to the base ListRow, which is
 * given the row's size. Vertical places come from halving the leftover height, and the separator
 * is a free function, so a row of another kind can draw the same line.
 */
#include "screens/parts/MenuRow.hpp"

#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"

namespace wk {

namespace {

constexpr Color kRestingGround = Color::rgb(0x000000, 60);
constexpr Color kSeparator = Color::rgb(0xFFFFFF, 24);
constexpr float kTextSize = 15;
constexpr float kArrowWidth = 10;
constexpr float kArrowHeight = 16;

} // namespace

MenuRow::MenuRow(Engine& engine, const std::string& text, const std::optional<ImageSource>& icon, float width)
    : ListRow(engine, Size{width, kHeight})
{
    // Under the highlight, so the row goes back to the faint black when the highlight goes.
    toBack(add<Rect>(width, kHeight, kRestingGround));

    if (icon) {
        auto& picture = add<Image>(engine.images(), *icon, Size{kIconWidth, kIconHeight});
        // The icon spans 7 to 41, leaving 7 points before the text at 48.
        picture.setPosition(7, (kHeight - kIconHeight) / 2);
    }

    TextStyle style{{kSystemFontBold, kTextSize}, Color::rgb(0x000000)};
    auto& shadow = add<Text>(engine.fonts(), text, style);
    style.color = Color::rgb(0xFFFFFF);
    auto& label = add<Text>(engine.fonts(), text, style);
    label.setPosition(kTextLeft, (kHeight - label.height()) / 2);
    // The shadow is added before the label so the white text lies over it, but placed after, one
    // point below it.
    shadow.setPosition(label.x, label.y + 1);

    auto& arrow = add<Image>(engine.images(), ImageSource{"ui/rowArrow.png"}, Size{kArrowWidth, kArrowHeight});
    arrow.setPosition(width - kArrowWidth - 10, (kHeight - kArrowHeight) / 2);

    addRowSeparator(*this, width, kHeight);
}

void addRowSeparator(Group& row, float width, float height)
{
    auto& line = row.add<Rect>(width, 1, kSeparator);
    line.setPosition(0, height - 1);
    line.hitTestable = false;
}

} // namespace wk
