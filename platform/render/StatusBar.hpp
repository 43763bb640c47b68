#pragma once

#include "platform/display/FontLibrary.hpp"
#include "platform/display/Geometry.hpp"

#include <optional>

namespace wk {

class Painter;

// The phone's dark status bar: a black strip across the top of the content with a carrier name, the time
// and a battery, drawn above everything else. Its texts never change, so screenshots stay comparable.
class StatusBar {
public:
    static constexpr const char* kCarrier = "Carrier";
    static constexpr const char* kTime = "9:41";

    StatusBar(FontLibrary& fonts, float contentWidth);

    void draw(Painter& painter) const;

private:
    // Where the texts go, measured on first drawing: the fonts and texts never change, and measuring is a
    // good part of drawing the bar.
    struct Layout {
        Point label;
        Point time;
    };
    const Layout& layout() const;

    FontLibrary& m_fonts;
    float m_width;
    FontSpec m_labelFont{kSystemFont, 12};
    FontSpec m_timeFont{kSystemFontBold, 12};
    mutable std::optional<Layout> m_layout;
};

} // namespace wk
