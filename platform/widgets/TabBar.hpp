#pragma once

#include "platform/display/Group.hpp"
#include "platform/display/Image.hpp"
#include "platform/display/Text.hpp"

#include <functional>
#include <string>
#include <vector>

namespace wk {

class Engine;

struct TabSpec {
    std::string label;
    ImageSource icon;
    ImageSource iconOn;
};

// The bar of tabs at the bottom of the screen, one of them selected. It swallows touches that miss the tabs.
class TabBar : public Group {
public:
    static constexpr float kHeight = 49;
    static constexpr float kIconSize = 30;

    TabBar(Engine& engine, std::vector<TabSpec> tabs, int selected, ImageSource background = {"bars/tabBar.png"});

    // A tab was tapped, the selected one included; the bar has already selected it.
    std::function<void(int index)> onTap;

    int selected() const { return m_selected; }
    void setSelected(int index);
    std::size_t tabCount() const { return m_tabs.size(); }

private:
    struct Tab {
        Image* icon;
        Image* iconOn;
        Text* label;
    };
    std::vector<Tab> m_tabs;
    int m_selected;
};

} // namespace wk
