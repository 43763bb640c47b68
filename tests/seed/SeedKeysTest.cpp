/*
 * Checks what keys do on the seed page and in whatever lies over it: the comment bar, the nickname
 * chooser, the share menu and an alert. Each test starts on the page of seed 1, opened from the
 * featured list. One test runs a table of cases, each bringing up a control, pressing a key and
 * checking the result; the others follow one longer piece of typing from start to end.
 */
#include "tests/seed/CommentsFixture.hpp"
#include "state/SceneNames.hpp"

namespace wk {
namespace {

// The seed page, its comment bar and the nickname chooser driven from the keyboard, as a desktop user
// reaches for it: no taps but the one that opens the bar.
class SeedKeysTest : public CommentsTest {
protected:
    // Where the send button rests while the bar lies hidden behind the bottom bar.
    static constexpr float kBarDown = 436 + 7;

    void SetUp() override
    {
        // No pictures, so the page has no screenshots to wait for.
        launchWith({pageSeed(1, 0)});
        open(1);
    }
};

TEST_F(SeedKeysTest, EachKeyDoesWhatTheControlOnShowDoes)
{
    // One row of the table: reach brings up the control and may be null for the bare page, key is
    // then pressed, and check looks at the outcome. Key::Other stands for pressing nothing more.
    struct Case {
        const char* what;
        std::function<void()> reach;
        Key key;
        std::function<void()> check;
    };
    auto barOpen = [this] { write("Lovely spot"); };
    // Return is pressed here already, which is why the case for sending by return has Key::Other
    // and only checks that the chooser came up.
    auto chooserOpen = [this] {
        write("Found the crater, lovely");
        harness.key(Key::Return);
        ASSERT_TRUE(harness.runUntilText("Choose a nickname", 3000));
    };
    auto shareOpen = [this] {
        harness.tap(160, 458);
        harness.advance(500);
        ASSERT_TRUE(harness.hasText("Send by e-mail"));
    };
    const Case cases[] = {
        {"escape on the page goes back to the list", nullptr, Key::Escape,
         [this] { EXPECT_EQ(currentScene(), kFeaturedScene); }},
        {"backspace on the page goes back too", nullptr, Key::Backspace,
         [this] { EXPECT_EQ(currentScene(), kFeaturedScene); }},
        {"return on the page does nothing", nullptr, Key::Return, [this] { EXPECT_EQ(currentScene(), kSeedScene); }},
        {"escape closes the comment bar and keeps the page", barOpen, Key::Escape,
         [this] {
             EXPECT_EQ(currentScene(), kSeedScene);
             ASSERT_TRUE(sendButton());
             EXPECT_FLOAT_EQ(sendButton()->y, kBarDown);
         }},
        {"backspace in the comment field edits it", barOpen, Key::Backspace,
         [this] {
             EXPECT_EQ(currentScene(), kSeedScene);
             EXPECT_TRUE(harness.hasText("Lovely spo"));
         }},
        {"return in the comment field sends it", chooserOpen, Key::Other,
         [this] { EXPECT_TRUE(harness.hasText("Choose a nickname")); }},
        {"escape in the chooser cancels it and keeps the comment", chooserOpen, Key::Escape,
         [this] {
             EXPECT_FALSE(harness.hasText("Choose a nickname"));
             EXPECT_TRUE(harness.hasText("Found the crater, lovely"));
             EXPECT_EQ(currentScene(), kSeedScene);
         }},
        {"escape closes the share menu", shareOpen, Key::Escape,
         [this] {
             EXPECT_FALSE(harness.hasText("Send by e-mail"));
             EXPECT_EQ(currentScene(), kSeedScene);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty std::function throws when called, so the rows with nullptr are skipped here.
        if (c.reach)
            c.reach();
        if (c.key != Key::Other)
            harness.key(c.key);
        harness.advance(600);
        // The 600 ms let a bar or menu finish closing; settle() then waits for a scene change and
        // its requests.
        ASSERT_TRUE(settle());
        c.check();
        // Back to the page as it opened for the next case.
        harness.key(Key::Escape);
        harness.advance(600);
        settle();
        // Each Escape takes away one layer, and the loop stops at the list. From the chooser, the
        // Escape above closes it, the first pass closes the bar and the second leaves the page.
        for (int tries = 0; tries < 4 && currentScene() != kFeaturedScene; ++tries) {
            harness.key(Key::Escape);
            harness.advance(600);
            settle();
        }
        ASSERT_EQ(currentScene(), kFeaturedScene);
        open(1);
    }
}

TEST_F(SeedKeysTest, ACommentWithANicknameGoesOutByTheKeyboardAlone)
{
    write("Great seed, the crater is at -843");
    // write() only fills the field. The return key sends, and without a nickname that brings up
    // the chooser with the comment held back.
    harness.key(Key::Return);
    ASSERT_TRUE(harness.runUntilText("Choose a nickname", 3000));
    EXPECT_TRUE(harness.hasText("Letters and digits only, 1 to 20 of them"));
    harness.type("Miner7");
    harness.key(Key::Return);
    ASSERT_TRUE(harness.runUntilText("Your comment has been sent!", 3000));
    EXPECT_EQ(storedComments(1, "Miner7"), std::vector<std::string>{"Great seed, the crater is at -843"});
    // Return on an alert is not its button: Escape is.
    harness.key(Key::Escape);
    EXPECT_FALSE(harness.hasText("Your comment has been sent!"));
    EXPECT_EQ(currentScene(), kSeedScene);
}

// Step by step: three Lefts put the caret before 843, and "-" gives "crater at -843". Home and
// "The " give "The crater at -843", and Delete takes the c after the caret. End and Backspace drop
// the last 3, and typing 4 ends with "The rater at -844".
TEST_F(SeedKeysTest, ArrowsHomeAndEndMoveTheCaretThatTypingAndDeletingFollow)
{
    write("crater at 843");
    harness.key(Key::Left);
    harness.key(Key::Left);
    harness.key(Key::Left);
    harness.type("-");
    harness.key(Key::Home);
    harness.type("The ");
    harness.key(Key::Delete);
    harness.key(Key::End);
    harness.key(Key::Backspace);
    harness.type("4");
    EXPECT_TRUE(harness.hasText("The rater at -844"));
}

TEST_F(SeedKeysTest, ADraftKeptFromAnEarlierOpeningIsShownAndCarriedOnAtItsEnd)
{
    write("Great seed");
    // Closes the bar without sending, which leaves the text as a draft.
    harness.key(Key::Escape);
    harness.advance(600);
    ASSERT_TRUE(sendButton());
    EXPECT_FLOAT_EQ(sendButton()->y, kBarDown);
    // The bar scrolled the page to its end; the wheel brings the comment button back.
    harness.wheel({160, 200}, -2000);
    harness.advance(3000);
    harness.tap(kCommentButton.x, kCommentButton.y);
    harness.advance(300);
    EXPECT_TRUE(harness.hasText("Great seed"));
    // Typed with no caret key before it, so the result shows that reopening puts the caret after
    // the draft, not at its start.
    harness.type(", thanks");
    EXPECT_TRUE(harness.hasText("Great seed, thanks"));
}

} // namespace
} // namespace wk
