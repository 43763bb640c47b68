/*
 * Lays out the filter line from right to left: the clear control is measured first, and the
 * category names get the width that remains. The names are read once, in the constructor, so a
 * changed selection needs a new line.
 */
#include "screens/parts/FilterLine.hpp"

#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/widgets/Pressable.hpp"
#include "screens/parts/OneLineLabel.hpp"

#include <algorithm>

namespace wk {

namespace {

constexpr float kInset = 8;
constexpr float kFontSize = 12;
constexpr Color kBacking = Color::rgb(0x22324A);

} // namespace

bool anySelected(std::span<const std::string> selected)
{
    // An empty string marks a free slot, so a selection with only free slots, or with none, gives
    // false.
    return std::any_of(selected.begin(), selected.end(), [](const std::string& name) { return !name.empty(); });
}

FilterLine::FilterLine(Engine& engine, std::span<const std::string> selected, float width)
{
    // Swallows touches, so that they do not reach what lies under the line.
    add<Rect>(width, kHeight, kBacking).onTouch = [](const TouchEvent&) { return true; };

    auto& clear = add<Group>();
    auto& clearText =
        clear.add<Text>(engine.fonts(), kClear, TextStyle{{kSystemFontBold, kFontSize}, look::kAccentLight});
    float clearWidth = clearText.width() + 2 * kInset;
    // A transparent area behind the text makes the control touchable over the line's full height.
    auto& area = clear.add<Rect>(clearWidth, kHeight, Color{0, 0, 0, 0});
    clear.toBack(area);
    clearText.setPosition(kInset, (kHeight - clearText.height()) / 2);
    clear.setPosition(width - clearWidth, 0);
    makePressable(clear, engine.input(),
                  {.onPress = [&clearText] { clearText.alpha = 0.4f; },
                   .onHover = [&clearText](bool over) { clearText.alpha = over ? 0.4f : 1.0f; },
                   .onRelease = [&clearText] { clearText.alpha = 1; },
                   .onTap =
                       [this] {
                           // Runs a copy, which stays alive even if the handler replaces onClear
                           // or removes the line.
                           if (auto run = onClear)
                               run();
                       }});

    std::string names;
    for (const std::string& name : selected) {
        if (name.empty())
            continue;
        // Slots "", "Cars" and "Houses" give "Categories: Cars, Houses".
        names += names.empty() ? "Categories: " : ", ";
        names += name;
    }
    auto& label = add<Text>(engine.fonts(), "", TextStyle{{kSystemFont, kFontSize}, look::kText});
    label.hitTestable = false;
    fitOneLine(label, names, width - clearWidth - kInset);
    label.setPosition(kInset, (kHeight - label.height()) / 2);
}

} // namespace wk
