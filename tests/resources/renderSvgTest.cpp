/*
 * Covers the two steps from SVG text to picture: reading the size from the root element's viewBox,
 * and rendering at a whole-number scale. Sizes are checked against a table of accepted and refused
 * headers, rendering by looking at single pixels, and failures by asking for an error text in
 * place of a surface.
 */
#include "resources/render/renderSvg.hpp"

#include <gtest/gtest.h>

using namespace worldkeys::art;

namespace {

struct ViewBoxCase {
    const char* svg;
    std::optional<std::pair<int, int>> expected;
};

TEST(SvgViewBoxSize, ReadsTheRootViewBoxOnly)
{
    // Commas and single quotes are accepted. Fractions, a zero width, a missing number and an
    // unclosed quote are refused, and neither data-viewBox nor a child's viewBox counts.
    const ViewBoxCase cases[] = {
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20" viewBox="0 0 30 20"></svg>)",
         std::pair{30, 20}},
        {R"(<svg viewBox='0,0,320,480'/>)", std::pair{320, 480}},
        {"<?xml version=\"1.0\"?>\n<svg\n  viewBox=\"0 0 12 12\">", std::pair{12, 12}},
        {R"(<svg data-viewBox="0 0 5 5" viewBox="0 0 44 30">)", std::pair{44, 30}},
        {R"(<svg width="30" height="30"><g viewBox="0 0 9 9"/></svg>)", std::nullopt},
        {R"(<svg viewBox="0 0 30.5 20">)", std::nullopt},
        {R"(<svg viewBox="0 0 0 20">)", std::nullopt},
        {R"(<svg viewBox="0 0 30">)", std::nullopt},
        {R"(<svg viewBox="0 0 30 20)", std::nullopt},
        {"<rect/>", std::nullopt},
    };
    for (const auto& c : cases) {
        auto size = svgViewBoxSize(c.svg);
        // Once both sides agree on having a value, reading c.expected below is valid whenever size
        // is set.
        ASSERT_EQ(size.has_value(), c.expected.has_value()) << c.svg;
        if (size) {
            EXPECT_EQ(size->width, c.expected->first) << c.svg;
            EXPECT_EQ(size->height, c.expected->second) << c.svg;
        }
    }
}

TEST(RenderSvg, RendersAtEachScaleAndKeepsTransparency)
{
    const char* svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10" viewBox="0 0 20 10">)"
                      R"(<rect x="0" y="0" width="10" height="10" fill="#ff0000"/></svg>)";
    for (int scale : {1, 2}) {
        RenderedSvg rendered = renderSvg(svg, scale);
        ASSERT_TRUE(rendered.surface) << rendered.error;
        EXPECT_EQ(rendered.surface->w, 20 * scale);
        EXPECT_EQ(rendered.surface->h, 10 * scale);

        // RGBA32 fixes the byte order on any machine: byte 0 is red and byte 3 is alpha.
        SurfacePtr rgba{SDL_ConvertSurfaceFormat(rendered.surface.get(), SDL_PIXELFORMAT_RGBA32, 0)};
        ASSERT_TRUE(rgba);
        auto pixel = [&](int x, int y) { return static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4; };
        // Sample points grow with the scale: (2, 5) becomes (4, 10) at 2x, still inside the red
        // half.
        const Uint8* red = pixel(2 * scale, 5 * scale);
        EXPECT_EQ(red[0], 255);
        EXPECT_EQ(red[3], 255);
        EXPECT_EQ(pixel(15 * scale, 5 * scale)[3], 0) << "the right half is left empty";
    }
}

TEST(RenderSvg, FailsWithAReason)
{
    // Each text fails differently: no viewBox, a valid size with nothing drawn, and no SVG at all.
    const char* noViewBox =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="5" height="5"/></svg>)";
    const char* drawsNothing = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 10"><text>hi</text></svg>)";
    const char* notSvg = "this is not a picture";
    for (const char* svg : {noViewBox, drawsNothing, notSvg}) {
        RenderedSvg rendered = renderSvg(svg, 1);
        EXPECT_FALSE(rendered.surface) << svg;
        EXPECT_FALSE(rendered.error.empty()) << svg;
    }
}

} // namespace
