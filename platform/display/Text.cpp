/*
 * Breaks a text into lines when its content or style is set, and draws those lines later without
 * measuring again. layout() fills the lines, their widths and the overall size together, so a line
 * and its width share an index, which draw() relies on for alignment. A change that affects
 * wrapping or measuring has to go through layout(); a change of colour alone does not.
 */
#include "platform/display/Text.hpp"

#include "platform/display/DrawnState.hpp"
#include "platform/display/Painter.hpp"

#include <algorithm>
#include <cmath>

namespace wk {

Text::Text(FontLibrary& fonts, std::string text, TextStyle style)
    : m_fonts(fonts)
    , m_text(std::move(text))
    , m_style(std::move(style))
{
    layout();
}

void Text::setText(std::string text)
{
    if (text == m_text)
        return;
    m_text = std::move(text);
    layout();
}

void Text::setStyle(TextStyle style)
{
    m_style = std::move(style);
    layout();
}

void Text::layout()
{
    m_lines = m_fonts.wrap(m_style.font, m_text, m_style.wrapWidth);
    m_lineHeight = m_style.lineHeight > 0 ? m_style.lineHeight : m_fonts.lineHeight(m_style.font);
    m_lineWidths.clear();
    float widest = 0;
    for (auto& line : m_lines) {
        m_lineWidths.push_back(m_fonts.measureWidth(m_style.font, line));
        widest = std::max(widest, m_lineWidths.back());
    }
    // A wrapped text is as wide as its wrap width, so alignment inside it is stable.
    float w = m_style.wrapWidth > 0 ? m_style.wrapWidth : widest;
    m_size = {w, m_lineHeight * static_cast<float>(m_lines.size())};
}

void Text::draw(Painter& painter, const DrawState& state) const
{
    DrawState own = childState(state);
    Color color = m_style.color;
    // The cast drops the fraction, so a very faint text can reach alpha 0 and is then skipped
    // altogether.
    color.a = static_cast<std::uint8_t>(color.a * own.alpha);
    if (color.a == 0)
        return;
    Point scale{own.transform.scaleX, own.transform.scaleY};
    // Only the lines inside the clip are drawn, so a text many screens long costs what a screenful costs.
    float lineStep = m_lineHeight * own.transform.scaleY;
    std::size_t first = 0;
    std::size_t end = m_lines.size();
    if (lineStep > 0) {
        float top = own.transform.apply(Point{0, 0}).y;
        float above = std::floor((own.clip.y - top) / lineStep);
        float below = std::ceil((own.clip.bottom() - top) / lineStep);
        // The sign is tested before the cast, since converting a negative float to an unsigned
        // type is undefined.
        first = above <= 0 ? 0 : std::min(end, static_cast<std::size_t>(above));
        end = below <= 0 ? 0 : std::min(end, static_cast<std::size_t>(below));
    }
    for (std::size_t i = first; i < end; ++i) {
        // An empty line is skipped but keeps its height, because each origin comes from the line's
        // index.
        if (m_lines[i].empty())
            continue;
        float left = 0;
        if (m_style.align == TextAlign::Center)
            left = (m_size.width - m_lineWidths[i]) / 2;
        else if (m_style.align == TextAlign::Right)
            left = m_size.width - m_lineWidths[i];
        Point origin = own.transform.apply(Point{left, m_lineHeight * static_cast<float>(i)});
        painter.drawText(m_style.font, m_lines[i], origin, scale, color);
    }
}

void Text::addOwnDrawnState(DrawnState& state) const
{
    state.add(m_text);
    state.add(m_style.font.face);
    state.add(m_style.font.size);
    state.add(m_style.color);
    state.add(m_style.wrapWidth);
    state.add(static_cast<std::uint64_t>(m_style.align));
}

} // namespace wk
