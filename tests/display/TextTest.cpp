#include "platform/display/FontLibrary.hpp"
#include "platform/display/Text.hpp"

#include <gtest/gtest.h>

namespace wk {
namespace {

TEST(Text, MeasuredBeforeDrawingAndWrappedAtItsWidth)
{
    FontLibrary fonts(2);
    Text line(fonts, "Seeds of the week", TextStyle{FontSpec{kSystemFont, 16}});
    ASSERT_GT(line.width(), 0);
    EXPECT_GT(line.height(), 0);
    EXPECT_EQ(line.lines().size(), 1u);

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
    EXPECT_EQ(Text(fonts, "a\nb").lines().size(), 2u);
}

} // namespace
} // namespace wk
