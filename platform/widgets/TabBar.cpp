/*
 * Lays out equal-width tab cells over an opaque backing at the bottom of the content area. Each
 * cell stacks both icons in one place, so setSelected only flips visibility and label colour and
 * rebuilds nothing. The constructor ends with setSelected, since until then both icons of a cell
 * are showing.
 */
#include "platform/widgets/TabBar.hpp"

#include "platform/display/Rect.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/widgets/Pressable.hpp"

namespace wk {
namespace {
constexpr Color kLabelOff = Color::rgb(0x8B97A6);
constexpr Color kLabelOn = Color::rgb(0x5AA6FF);
} // namespace

TabBar::TabBar(Engine& engine, std::vector<TabSpec> tabs, int selected, ImageSource background)
    : m_selected(selected)
{
    float screenWidth = engine.display().contentWidth;
    setPosition(0, engine.display().contentHeight - kHeight);
    auto& backing = add<Rect>(screenWidth, kHeight, Color::rgb(0x141B24));
    backing.onTouch = [](const TouchEvent&) { return true; };
    add<Image>(engine.images(), background, Size{screenWidth, kHeight}).hitTestable = false;

    // With no tabs the division is skipped. A 320-point screen with 4 tabs gives cells 80 wide and
    // icons at x = 25.
    float tabWidth = tabs.empty() ? screenWidth : screenWidth / static_cast<float>(tabs.size());
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        auto& cell = add<Group>();
        cell.setPosition(tabWidth * static_cast<float>(i), 0);
        // Invisible, but it gives the cell its whole box to be tapped, not only icon and label.
        cell.add<Rect>(tabWidth, kHeight, Color{0, 0, 0, 0});
        Tab tab;
        Size iconSize{kIconSize, kIconSize};
        tab.icon = &cell.add<Image>(engine.images(), tabs[i].icon, iconSize);
        tab.iconOn = &cell.add<Image>(engine.images(), tabs[i].iconOn, iconSize);
        for (Image* icon : {tab.icon, tab.iconOn})
            icon->setPosition((tabWidth - kIconSize) / 2, 3);
        tab.label = &cell.add<Text>(engine.fonts(), tabs[i].label,
                                    TextStyle{{kSystemFontBold, 10}, kLabelOff, tabWidth, TextAlign::Center});
        tab.label->setPosition(0, 34);
        m_tabs.push_back(tab);
        int index = static_cast<int>(i);
        makePressable(cell, engine.input(), {.onTap = [this, index] {
                          setSelected(index);
                          // Runs a copy, so a handler may replace onTap while it is being called.
                          if (auto tap = onTap)
                              tap(index);
                      }});
    }
    setSelected(selected);
}

void TabBar::setSelected(int index)
{
    // An index that matches no tab is kept and leaves every tab unlit.
    m_selected = index;
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        bool on = static_cast<int>(i) == index;
        m_tabs[i].icon->visible = !on;
        m_tabs[i].iconOn->visible = on;
        m_tabs[i].label->setColor(on ? kLabelOn : kLabelOff);
    }
}

} // namespace wk
