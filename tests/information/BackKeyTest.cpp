#include "tests/information/InformationFixture.hpp"

namespace wk {
namespace {

// Escape, and Backspace with no field focused, do what the screen's back or done button does; other keys
// leave the screen as it is.
TEST_F(InformationTest, EachKeyOnEachScreenDoesWhatItsBackOrDoneButtonDoes)
{
    struct Case {
        const char* from; // a row of the More menu, or nothing for the menu itself
        Key key;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, Key::Escape, "featured"},
        {nullptr, Key::Backspace, "featured"},
        {nullptr, Key::Return, "more"},
        {nullptr, Key::Tab, "more"},
        {"News", Key::Escape, "more"},
        {"News", Key::Backspace, "more"},
        {"About", Key::Escape, "more"},
        {"About", Key::Left, "about"},
        {"What is a seed?", Key::Escape, "more"},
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
        for (int tries = 0; tries < 3 && scene() != "featured"; ++tries) {
            tapTitleButton();
            ASSERT_TRUE(settle());
        }
        ASSERT_EQ(scene(), "featured");
    }
}

TEST_F(InformationTest, EscapeOnTheFeaturedListGoesNowhere)
{
    harness.key(Key::Escape);
    harness.key(Key::Backspace);
    ASSERT_TRUE(settle());
    EXPECT_EQ(scene(), "featured");
}

} // namespace
} // namespace wk
