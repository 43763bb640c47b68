/*
 * Checks the two still pages of the More menu, the about page and the seed explanation. Each test
 * goes in through the menu, looks at the content, and leaves by the title button to see that it
 * leads back to the menu.
 */
#include "tests/information/InformationFixture.hpp"

#include "state/AppContext.hpp"
#include "state/BuildSettings.hpp"
#include "state/SceneNames.hpp"

#include <algorithm>

namespace wk {

namespace {

TEST_F(InformationTest, AboutShowsItsPictureAndOpensTheSocialPage)
{
    openMoreFromFeatured();
    ASSERT_TRUE(go("About"));
    EXPECT_EQ(scene(), kAboutScene);
    auto pictures = harness.picturesShown();
    EXPECT_NE(std::find(pictures.begin(), pictures.end(), "backgrounds/about.png"), pictures.end());
    EXPECT_TRUE(harness.expectOrder({"About", "Worldkeys", std::string("Version ") + buildsettings::kAppVersion}));

    // The social button sits centred over the picture's lower end.
    harness.tap(160, 64 + 367);
    harness.advance(200);
    // Comparing the whole list also shows that the tap opened one address and no other.
    EXPECT_EQ(harness.openedUrls(), std::vector<std::string>{harness.app().context().settings.socialPageUrl});

    tapTitleButton();
    ASSERT_TRUE(settle());
    EXPECT_EQ(scene(), kMoreScene);
}

TEST_F(InformationTest, WhatIsASeedExplainsSeedsInTwoParagraphs)
{
    openMoreFromFeatured();
    ASSERT_TRUE(go("What is a seed?"));
    EXPECT_EQ(scene(), kInfoScene);
    auto texts = harness.texts();
    // rfind with position 0 matches at the very start, so this finds the text that begins with
    // these words.
    auto explanation = std::find_if(texts.begin(), texts.end(),
                                    [](const std::string& text) { return text.rfind("World seeds", 0) == 0; });
    ASSERT_NE(explanation, texts.end());
    auto gap = explanation->find("\n\n");
    ASSERT_NE(gap, std::string::npos);
    // Searching on from behind the first blank line proves there is no second one, hence two
    // paragraphs.
    EXPECT_EQ(explanation->find("\n\n", gap + 2), std::string::npos);
    for (const char* point : {"February 2011", "case sensitive", "random"})
        EXPECT_NE(explanation->find(point), std::string::npos) << point;

    tapTitleButton();
    ASSERT_TRUE(settle());
    EXPECT_EQ(scene(), kMoreScene);
}

} // namespace

} // namespace wk
