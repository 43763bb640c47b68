/*
 * Lays out one row of equal cells after a fixed-width label, one cell per sort key, and reports a
 * tap through onSort. The current key's cell gets no handlers, so a tap can only ask for a
 * different order. The bar does not restyle itself after that: the current key is fixed at
 * construction, and showing another one takes a new bar.
 */
#include "screens/parts/SortBar.hpp"

#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/widgets/Pressable.hpp"

#include <string>

namespace wk {

namespace {

constexpr Color kCurrent = look::kText;
constexpr Color kOther = Color::rgb(0x8B97A6);
constexpr Color kPressed = Color::rgb(0x5AA6FF);
constexpr float kLabelWidth = 80;
constexpr float kFontSize = 13;

} // namespace

SortBar::SortBar(Engine& engine, const std::vector<SortKey>& entries, SortKey current, float width)
{
    auto& backing = add<Rect>(width, kHeight, Color::rgb(0x141B24));
    backing.onTouch = [](const TouchEvent&) { return true; };
    add<Rect>(width, 1, Color::rgb(0x3A4759)).setPosition(0, kHeight - 1);

    auto& label = add<Text>(engine.fonts(), "Sort by:", TextStyle{{kSystemFont, kFontSize}, kOther});
    label.setPosition(10, (kHeight - label.height()) / 2);

    // The cells share what the label leaves: a width of 320 with three entries gives (320 - 80) /
    // 3 = 80 each. An empty list gives 0 instead of dividing by zero.
    float cellWidth = entries.empty() ? 0 : (width - kLabelWidth) / static_cast<float>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SortKey key = entries[i];
        bool isCurrent = key == current;
        auto& cell = add<Group>();
        cell.setPosition(kLabelWidth + cellWidth * static_cast<float>(i), 0);
        auto& area = cell.add<Rect>(cellWidth, kHeight, Color{0, 0, 0, 0});
        auto& text = cell.add<Text>(
            engine.fonts(), std::string(sortOrder(key).label),
            TextStyle{{isCurrent ? kSystemFontBold : kSystemFont, kFontSize}, isCurrent ? kCurrent : kOther});
        text.setPosition((cellWidth - text.width()) / 2, (kHeight - text.height()) / 2);
        // The transparent area under the text carries the handlers, so the text must not catch the
        // touch first.
        text.hitTestable = false;
        if (isCurrent)
            continue;
        Text* shown = &text;
        makePressable(area, engine.input(),
                      {.onPress = [shown] { shown->setColor(kPressed); },
                       .onHover = [shown](bool over) { shown->setColor(over ? kPressed : kOther); },
                       .onRelease = [shown] { shown->setColor(kOther); },
                       .onTap =
                           [this, key] {
                               // Called through a copy, so the callable stays alive even if it
                               // replaces onSort or destroys this bar.
                               if (auto sort = onSort)
                                   sort(key);
                           }});
    }
}

} // namespace wk
