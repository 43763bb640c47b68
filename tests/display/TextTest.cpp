/*
 * Checks how Text measures, wraps and draws with real fonts. Since glyph sizes depend on the font,
 * the tests compare texts with each other instead of expecting fixed numbers. Drawing goes to a
 * painter that only records lines, so no renderer is needed.
 */
#include "platform/display/Text.hpp"
#include "platform/display/FontLibrary.hpp"
#include "platform/display/Painter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wk {
namespace {

TEST(Text, MeasuredBeforeDrawingAndWrappedAtItsWidth)
{
    FontLibrary fonts(2);
    Text line(fonts, "Seeds of the week", TextStyle{FontSpec{kSystemFont, 16}});
    ASSERT_GT(line.width(), 0);
    EXPECT_GT(line.height(), 0);
    EXPECT_EQ(line.lines().size(), 1u);

    // At 60 percent of its natural width the sentence needs at least two lines. The text then
    // reports the wrap width itself, not that of its longest line, and its height is a whole
    // number of line heights.
    Text wrapped(fonts, "Seeds of the week", TextStyle{FontSpec{kSystemFont, 16}, {}, line.width() * 0.6f});
    EXPECT_GE(wrapped.lines().size(), 2u);
    EXPECT_FLOAT_EQ(wrapped.width(), line.width() * 0.6f);
    EXPECT_FLOAT_EQ(wrapped.height(), line.height() * static_cast<float>(wrapped.lines().size()));
    for (const auto& part : wrapped.lines())
        EXPECT_LE(fonts.measureWidth(FontSpec{kSystemFont, 16}, part), wrapped.width()) << part;

    // Bigger type measures bigger, and a new text measures anew.
    Text big(fonts, "Seeds of the week", TextStyle{FontSpec{kSystemFontBold, 32}});
    EXPECT_GT(big.width(), line.width());
    line.setText("Seeds");
    EXPECT_LT(line.width(), big.width() / 2);
    // A newline breaks the line even when no wrap width is set.
    EXPECT_EQ(Text(fonts, "a\nb").lines().size(), 2u);
}

// Records the lines a text draws.
class LinePainter : public Painter {
public:
    void fillRect(const Box&, Color) override {}
    void fillGradient(const Box&, Color, Color) override {}
    void strokeRect(const Box&, Color, float) override {}
    void drawImage(const std::filesystem::path&, const Box&, float, std::optional<Box>) override {}
    void drawText(const FontSpec&, const std::string& line, Point, Point, Color) override { lines.push_back(line); }
    void setClip(const Box&) override {}

    std::vector<std::string> lines;
};

TEST(Text, DrawsOnlyTheLinesInsideTheClip)
{
    FontLibrary fonts(1);
    std::string text;
    for (int n = 0; n < 1000; ++n)
        text += "line " + std::to_string(n) + "\n";
    Text tall(fonts, text, TextStyle{FontSpec{kSystemFont, 12}});
    // Dividing by the real line count keeps this right whether or not the final newline adds an
    // empty line.
    float lineHeight = tall.height() / static_cast<float>(tall.lines().size());
    tall.y = -100 * lineHeight;

    LinePainter painter;
    DrawState state;
    state.clip = Box{0, 0, 320, 3 * lineHeight};
    tall.draw(painter, state);
    EXPECT_EQ(painter.lines, (std::vector<std::string>{"line 100", "line 101", "line 102"}));
}

} // namespace
} // namespace wk
