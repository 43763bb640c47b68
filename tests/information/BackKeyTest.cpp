#include "tests/information/InformationFixture.hpp"
#include "state/SceneNames.hpp"

namespace wk {
namespace {

// Escape, and Backspace with no field focused, do what the screen's back or done button does; other keys
// leave the screen as it is.
TEST_F(InformationTest, EachKeyOnEachScreenDoesWhatItsBackOrDoneButtonDoes)
{
    struct Case {
        const char* from; // a row of the More menu, or nothing for the menu itself
        Key key;
        SceneName expected;
    };
    const Case cases[] = {
        {nullptr, Key::Escape, kFeaturedScene},
        {nullptr, Key::Backspace, kFeaturedScene},
        {nullptr, Key::Return, kMoreScene},
        {nullptr, Key::Tab, kMoreScene},
        {"News", Key::Escape, kMoreScene},
        {"News", Key::Backspace, kMoreScene},
        {"About", Key::Escape, kMoreScene},
        {"About", Key::Left, kAboutScene},
        {"What is a seed?", Key::Escape, kMoreScene},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from ? c.from : "More") + " / key " + std::to_string(static_cast<int>(c.key)));
        openMoreFromFeatured();
        if (c.from) {
            ASSERT_TRUE(go(c.from));
        }
        harness.key(c.key);
        ASSERT_TRUE(settle());
        EXPECT_EQ(scene(), c.expected);
        // Back to the featured list for the next case.
        for (int tries = 0; tries < 3 && scene() != kFeaturedScene; ++tries) {
            tapTitleButton();
            ASSERT_TRUE(settle());
        }
        ASSERT_EQ(scene(), kFeaturedScene);
    }
}

TEST_F(InformationTest, EscapeOnTheFeaturedListGoesNowhere)
{
    harness.key(Key::Escape);
    harness.key(Key::Backspace);
    ASSERT_TRUE(settle());
    EXPECT_EQ(scene(), kFeaturedScene);
}

} // namespace
} // namespace wk
