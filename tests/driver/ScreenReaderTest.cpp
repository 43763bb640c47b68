/*
 * Builds small display trees by hand and checks what visibleTexts and findText report about them.
 * Texts hang under the stage, a group or the overlay, and the expected boxes already include group
 * positions, scale and the stage offset. No frame is run before reading, so the results come
 * straight from the tree as it stands.
 */
#include "platform/driver/ScreenReader.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wk {
namespace {

class ScreenReaderTest : public ::testing::Test {
protected:
    Text& text(Group& parent, const std::string& words, float x, float y)
    {
        Text& t = parent.add<Text>(engine.fonts(), words, TextStyle{FontSpec{kSystemFont, 14}});
        t.setPosition(x, y);
        return t;
    }

    std::vector<std::string> shown()
    {
        std::vector<std::string> words;
        for (auto& t : visibleTexts(engine))
            words.push_back(t.text);
        return words;
    }

    Engine engine{EngineConfig{}};
};

using Words = std::vector<std::string>;

TEST_F(ScreenReaderTest, ReadsOnlyWhatIsDrawnTopToBottomThenLeftToRight)
{
    Group& screen = engine.stage().add<Group>();
    // Added in an order that differs from the expected one, so the reader has to sort by position.
    text(screen, "Right", 200, 100);
    text(screen, "Left", 10, 100);
    text(screen, "Top", 100, 10);
    text(screen, "Hidden", 10, 200).visible = false;
    text(screen, "Faded", 10, 220).alpha = 0;
    text(screen, "Off screen", 10, 500);
    text(screen, "Off to the left", -300, 240);
    Text& clear = text(screen, "Clear ink", 10, 260);
    clear.setColor(Color{255, 255, 255, 0});

    Group& faded = screen.add<Group>();
    faded.alpha = 0;
    text(faded, "In a faded group", 10, 300);

    Group& list = screen.add<Group>();
    list.setPosition(0, 320);
    // The clip is in the list's own coordinates: with the list at y 320 it shows stage y 320 to
    // 360. "Half in" starts at 320 + 30 = 350 and is cut at 360; "Scrolled out" starts at 380.
    list.clip = Box{0, 0, 320, 40};
    text(list, "Half in", 10, 30);
    text(list, "Scrolled out", 10, 60);

    Text& sheet = text(engine.overlay(), "Sheet", 10, 400);
    EXPECT_EQ(shown(), (Words{"Top", "Left", "Right", "Half in", "Sheet"}));

    auto all = visibleTexts(engine);
    EXPECT_EQ(all.back().layer, Layer::Overlay);
    // The clipped text keeps its whole box and reports the part that shows.
    EXPECT_FLOAT_EQ(all[3].box.y, 350);
    EXPECT_FLOAT_EQ(all[3].visibleBox.y, 350);
    EXPECT_FLOAT_EQ(all[3].visibleBox.bottom(), 360);
    EXPECT_FLOAT_EQ(all.back().box.width, sheet.width());
}

TEST_F(ScreenReaderTest, StageOffsetAndScaleMoveTheReportedBoxes)
{
    engine.stage().y = 20;
    Group& card = engine.stage().add<Group>();
    card.setPosition(100, 100);
    card.setScale(2, 2);
    Text& label = text(card, "Card", 10, 10);
    auto all = visibleTexts(engine);
    ASSERT_EQ(all.size(), 1u);
    // The card's scale applies before its position: x is 100 + 10 * 2 = 120, and y is 20 + 100 +
    // 10 * 2 = 140.
    EXPECT_FLOAT_EQ(all[0].box.x, 120);
    EXPECT_FLOAT_EQ(all[0].box.y, 140);
    EXPECT_FLOAT_EQ(all[0].box.width, label.width() * 2);
}

TEST_F(ScreenReaderTest, FindTextPrefersExactThenContainingThenTopmost)
{
    text(engine.stage(), "Load more seeds", 10, 10);
    text(engine.stage(), "Load", 10, 100);
    text(engine.stage(), "Yes", 10, 200);
    Text& alertYes = text(engine.overlay(), "Yes", 10, 300);

    auto exact = findText(engine, "Load");
    ASSERT_TRUE(exact);
    EXPECT_GT(exact->y, 100);
    EXPECT_LT(exact->y, 130);

    auto partial = findText(engine, "more");
    ASSERT_TRUE(partial);
    EXPECT_LT(partial->y, 40);

    // Both texts match exactly, and the overlay's wins although it stands lower, at 300 against
    // 200: topmost means the layer, not the smaller y.
    auto topmost = findText(engine, "Yes");
    ASSERT_TRUE(topmost);
    EXPECT_FLOAT_EQ(topmost->y, 300 + alertYes.height() / 2);

    EXPECT_FALSE(findText(engine, "Nowhere"));
}

} // namespace
} // namespace wk
