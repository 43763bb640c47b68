/*
 * Checks how FontLibrary turns face names into font files, measures text and wraps it. The
 * constructor argument is the display scale, while sizes, widths and line heights are in points,
 * so results at scale 1 and 2 can be compared. Expected widths are derived from measurements by
 * the same library rather than written as fixed numbers, which keeps the tests independent of a
 * face's exact metrics.
 */
#include "platform/display/FontLibrary.hpp"

#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace wk::test {
namespace {

enum class Weight { Regular, Bold };
enum class Slant { Upright, Italic };

struct NamedFace {
    std::string face;
    Weight weight;
    Slant slant;
};

class FontLibraryFaces : public testing::TestWithParam<NamedFace> {};

TEST_P(FontLibraryFaces, ResolveToAnInstalledFaceOfTheRightStyle)
{
    FontLibrary fonts(2);
    const NamedFace& named = GetParam();
    auto file = fonts.resolveFace(named.face);
    // Both this check and the null check below stop the test early, since the style name can only
    // be read from a font that was opened.
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << named.face << " -> " << file;

    TTF_Font* font = fonts.font(FontSpec{named.face, 14});
    ASSERT_NE(font, nullptr);
    // The style comes from the opened font itself, so a name that resolves to the wrong file is
    // caught. Heavy and Black count as bold, which "Delicious-Heavy" relies on.
    std::string style = TTF_FontFaceStyleName(font);
    bool bold = style.find("Bold") != std::string::npos || style.find("Heavy") != std::string::npos ||
        style.find("Black") != std::string::npos;
    bool italic = style.find("Italic") != std::string::npos || style.find("Oblique") != std::string::npos;
    EXPECT_EQ(bold, named.weight == Weight::Bold) << named.face << " is " << file << " (" << style << ")";
    EXPECT_EQ(italic, named.slant == Slant::Italic) << named.face << " is " << file << " (" << style << ")";
}

INSTANTIATE_TEST_SUITE_P(Named, FontLibraryFaces,
                         testing::Values(NamedFace{kSystemFont, Weight::Regular, Slant::Upright},
                                         NamedFace{kSystemFontBold, Weight::Bold, Slant::Upright},
                                         NamedFace{"Helvetica Neue Italic", Weight::Regular, Slant::Italic},
                                         NamedFace{"Delicious-Heavy", Weight::Bold, Slant::Upright},
                                         NamedFace{"Delicious-Roman", Weight::Regular, Slant::Upright},
                                         NamedFace{"Noteworthy-Bold", Weight::Bold, Slant::Upright}));

TEST(FontLibrary, FacesFoundAheadAreTheFacesFoundWhenAskedFor)
{
    // The list includes a name that matches no face, so the substitute must also be the same
    // whether it was looked up ahead or on request.
    const std::vector<std::string> faces{kSystemFont, kSystemFontBold, "Delicious-Heavy", "Noteworthy", "No Such Face"};
    FontLibrary asked(2);
    FontLibrary ahead(2);
    ahead.resolveFacesAhead(faces);
    for (const std::string& face : faces)
        EXPECT_EQ(ahead.resolveFace(face), asked.resolveFace(face)) << face;

    // Still under way when the library goes.
    FontLibrary unused(2);
    // The test ends at once, so the library is destroyed without waiting for the faces to be asked
    // for.
    unused.resolveFacesAhead(faces);
}

TEST(FontLibrary, BoldIsAnotherFaceAndSetsWider)
{
    FontLibrary fonts(1);
    EXPECT_NE(fonts.resolveFace(kSystemFont), fonts.resolveFace(kSystemFontBold));
    EXPECT_NE(fonts.resolveFace("Delicious-Roman"), fonts.resolveFace("Delicious-Heavy"));
    std::string sample = "Seeds of the week";
    EXPECT_GT(fonts.measureWidth(FontSpec{kSystemFontBold, 14}, sample),
              fonts.measureWidth(FontSpec{kSystemFont, 14}, sample));
}

TEST(FontLibrary, MeasuresInPointsWhateverTheScale)
{
    FontLibrary single(1);
    FontLibrary doubled(2);
    FontSpec face{kSystemFont, 14};
    float one = single.measureWidth(face, "Worldkeys");
    EXPECT_GT(one, 0);
    // The tolerances allow for glyph sizes rounding differently at the two scales.
    EXPECT_NEAR(doubled.measureWidth(face, "Worldkeys"), one, 2);
    EXPECT_NEAR(doubled.lineHeight(face), single.lineHeight(face), 1);
}

struct WrapCase {
    std::string text;
    // A multiple of the width of "M"; 0 sets no limit, so that only newlines break the text.
    float width;
    std::vector<std::string> lines;
};

class FontLibraryWrap : public testing::TestWithParam<WrapCase> {};

TEST_P(FontLibraryWrap, BreaksGreedilyWithinTheWidth)
{
    FontLibrary fonts(2);
    FontSpec face{kSystemFont, 14};
    const WrapCase& c = GetParam();
    // Widths are given in characters of "M", so the cases do not depend on the face's exact metrics.
    float width = c.width * fonts.measureWidth(face, "M");
    // For "a MMMMMMM b" at width 3, "a" stands alone because the long word does not fit beside it.
    // The word is then cut into "MMM", "MMM" and "M", and the last piece still has room for " b".
    // An empty line between two newlines is kept as an empty string.
    auto lines = fonts.wrap(face, c.text, width);
    EXPECT_EQ(lines, c.lines);
}

// With "M" wider than any lower-case letter, "xxxx" fits within 4 M's and "xxxx xxxx" does not.
INSTANTIATE_TEST_SUITE_P(Cases, FontLibraryWrap,
                         testing::Values(WrapCase{"", 10, {""}}, WrapCase{"one line", 0, {"one line"}},
                                         WrapCase{"first\nsecond", 0, {"first", "second"}},
                                         WrapCase{"MM MM MM", 5, {"MM MM", "MM"}},
                                         WrapCase{"MMMMMMM", 3, {"MMM", "MMM", "M"}},
                                         WrapCase{"a MMMMMMM b", 3, {"a", "MMM", "MMM", "M b"}},
                                         WrapCase{"MM\n\nMM MM", 3, {"MM", "", "MM", "MM"}}));

TEST(FontLibrary, BreaksLongWordsBetweenCharactersOnly)
{
    FontLibrary fonts(2);
    FontSpec face{kSystemFont, 14};
    std::string word;
    // Two-byte and three-byte characters alternate, so cutting at a fixed number of bytes would
    // soon split one.
    for (int i = 0; i < 30; ++i)
        word += "\xC3\xA9\xE2\x82\xAC"; // "é€"
    float width = 60;
    auto lines = fonts.wrap(face, word, width);
    ASSERT_GT(lines.size(), 1u);
    std::string joined;
    for (auto& line : lines) {
        // front() below needs a line that is not empty.
        ASSERT_FALSE(line.empty());
        // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 gives 0x80 exactly
        // when a line starts inside a character.
        EXPECT_NE(static_cast<unsigned char>(line.front()) & 0xC0, 0x80) << "a line starts inside a character";
        EXPECT_LE(fonts.measureWidth(face, line), width);
        joined += line;
    }
    // The word has no spaces for wrapping to drop, so the lines joined together must give it back
    // byte for byte.
    EXPECT_EQ(joined, word);
}

TEST(FontLibrary, KeepsAGlyphPerLineWhenNothingFits)
{
    FontLibrary fonts(1);
    // One point is narrower than an "M", yet each line still takes one character; otherwise
    // wrapping could not move forward.
    auto lines = fonts.wrap(FontSpec{kSystemFont, 14}, "MMM", 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"M", "M", "M"}));
}

} // namespace
} // namespace wk::test
