#include "tests/seed/SeedFixture.hpp"

#include "platform/display/Image.hpp"
#include "platform/native/Alerts.hpp"
#include "scenes/stagehand.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <algorithm>

namespace wk {
namespace {

constexpr Point kBack{30, 42};
constexpr Point kFavourite{292, 42};

// Something the page starts that would show when it ends: the answer to a request, an alert on that answer,
// or a timer. The page is left just before it ends, so it ends while the page still slides away.
enum class Action { None, Rate, Favourite };

struct Pending {
    const char* name;
    // Pictures on, so that the page waits for its screenshots; else the body shows at once.
    bool pictures;
    const char* delayed; // the requests held back
    double delayMs;
    Action start;
    double leaveAfterMs;
    const char* neverShown;
};

class SeedLeavingTest : public SeedPageTest, public ::testing::WithParamInterface<Pending> {
protected:
    // On show, in an alert, or drawn on the page below its fold.
    bool anywhere(const std::string& text) { return harness.hasText(text) || textsStartingWith(text) > 0; }

    void run(Action action)
    {
        if (action == Action::Favourite)
            harness.tap(kFavourite.x, kFavourite.y);
        if (action != Action::Rate)
            return;
        auto stars = picturesNamed("stars/empty.png");
        ASSERT_EQ(stars.size(), 5u);
        auto fourth = std::max_element(stars.begin(), stars.end(),
                                       [](auto* a, auto* b) { return a->stagePosition().x < b->stagePosition().x; });
        Point at = (*fourth)->stagePosition();
        harness.tap(at.x + 15, at.y + 15);
    }
};

TEST_P(SeedLeavingTest, WhatThePageStartedShowsNothingOnceItIsLeft)
{
    const Pending& pending = GetParam();
    launchWith({pageSeed(1, 1)});
    harness.state().stat = !pending.pictures;
    std::string favouritesBefore = documentText("favs.txt");
    harness.network().delay(pending.delayMs, pending.delayed);
    openFrom(kFeaturedScene, {std::int64_t{1}}, 1);
    ASSERT_TRUE(harness.engine().runUntil([this] { return !harness.stagehand().isChangingScene(); }, 3000));
    run(pending.start);
    harness.advance(pending.leaveAfterMs);

    harness.tap(kBack.x, kBack.y);
    ASSERT_TRUE(harness.stagehand().isChangingScene());
    // The page is still on show, sliding away, when the work ends.
    for (double ms = 0; ms < 300; ms += Engine::kFrameMs) {
        harness.advance(Engine::kFrameMs);
        EXPECT_FALSE(anywhere(pending.neverShown)) << "after " << ms << " ms of the slide";
    }
    harness.advance(15000);
    EXPECT_EQ(currentScene(), kFeaturedScene);
    EXPECT_FALSE(anywhere(pending.neverShown));
    EXPECT_FALSE(harness.app().alerts().isShowing());
    EXPECT_EQ(documentText("favs.txt"), favouritesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    OnTheirWay, SeedLeavingTest,
    ::testing::Values(Pending{"comments", false, "fetchComments", 600, Action::None, 100,
                              "Be the first to comment this seed!"},
                      Pending{"rating", false, "rate=", 300, Action::Rate, 200, "Thank you for your rating."},
                      Pending{"favourite", false, "addFav", 300, Action::Favourite, 200, "Seed added to favourites"},
                      Pending{"connectionHint", true, "seeds/", 60000, Action::None, 9500,
                              "(Make sure you have an internet connection)"}),
    [](const ::testing::TestParamInfo<Pending>& row) { return std::string(row.param.name); });

} // namespace
} // namespace wk
