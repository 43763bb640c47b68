/*
 * Draws a fixed status bar across the top of the content, in content points. draw() sets its own
 * clip first, so one left by earlier drawing has no effect, and it leaves that clip in place when
 * done. layout() measures the texts on the first call and keeps the result for later frames.
 */
#include "platform/render/StatusBar.hpp"

#include "platform/display/DisplayConfig.hpp"
#include "platform/display/Painter.hpp"

namespace wk {
namespace {

constexpr Color kBlack{0, 0, 0, 255};
constexpr Color kWhite{255, 255, 255, 255};
constexpr float kMargin = 6;
constexpr float kBatteryWidth = 22;
constexpr float kBatteryHeight = 10;

} // namespace

StatusBar::StatusBar(FontLibrary& fonts, float contentWidth)
    : m_fonts(fonts)
    , m_width(contentWidth)
{}

const StatusBar::Layout& StatusBar::layout() const
{
    if (!m_layout) {
        constexpr float kHeight = DisplayConfig::kStatusBarHeight;
        float labelTop = (kHeight - m_fonts.lineHeight(m_labelFont)) / 2;
        float timeWidth = m_fonts.measureWidth(m_timeFont, kTime);
        float timeTop = (kHeight - m_fonts.lineHeight(m_timeFont)) / 2;
        m_layout = Layout{Point{kMargin, labelTop}, Point{(m_width - timeWidth) / 2, timeTop}};
    }
    return *m_layout;
}

void StatusBar::draw(Painter& painter) const
{
    constexpr float kHeight = DisplayConfig::kStatusBarHeight;
    painter.setClip(Box{0, 0, m_width, kHeight});
    painter.fillRect(Box{0, 0, m_width, kHeight}, kBlack);

    painter.drawText(m_labelFont, kCarrier, layout().label, Point{1, 1}, kWhite);
    painter.drawText(m_timeFont, kTime, layout().time, Point{1, 1}, kWhite);

    // A battery: outline, a nub on its right end and a mostly full charge.
    float left = m_width - kMargin - 2 - kBatteryWidth;
    float top = (kHeight - kBatteryHeight) / 2;
    painter.strokeRect(Box{left, top, kBatteryWidth, kBatteryHeight}, kWhite, 1);
    // On content 320 wide the body runs from 290 to 312 and the nub to 314, which leaves the
    // margin of 6.
    painter.fillRect(Box{left + kBatteryWidth, top + 3, 2, kBatteryHeight - 6}, kWhite);
    // Inset by 2 on each side, the charge is 18 * 0.8 = 14.4 points wide.
    painter.fillRect(Box{left + 2, top + 2, (kBatteryWidth - 4) * 0.8f, kBatteryHeight - 4}, kWhite);
}

} // namespace wk
