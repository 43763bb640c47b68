#pragma once

#include "platform/display/DisplayObject.hpp"
#include "platform/display/FontLibrary.hpp"

#include <string>
#include <vector>

namespace wk {

enum class TextAlign { Left, Center, Right };

struct TextStyle {
    FontSpec font;
    Color color{255, 255, 255, 255};
    // Wrap width in points; 0 keeps each paragraph on one line.
    float wrapWidth = 0;
    TextAlign align = TextAlign::Left;
    // Distance from one line to the next in points; 0 takes the font's own.
    float lineHeight = 0;
};

// UTF-8 text in a named typeface; its size is measured from the same layout that is drawn.
class Text : public DisplayObject {
public:
    Text(FontLibrary& fonts, std::string text, TextStyle style = {});

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    const TextStyle& style() const { return m_style; }
    void setColor(Color color) { m_style.color = color; }
    void setStyle(TextStyle style);
    const std::vector<std::string>& lines() const { return m_lines; }

    Size size() const override { return m_size; }
    void draw(Painter& painter, const DrawState& state) const override;

protected:
    void addOwnDrawnState(DrawnState& state) const override;

private:
    void layout();

    FontLibrary& m_fonts;
    std::string m_text;
    TextStyle m_style;
    std::vector<std::string> m_lines;
    std::vector<float> m_lineWidths;
    float m_lineHeight = 0;
    Size m_size;
};

} // namespace wk
