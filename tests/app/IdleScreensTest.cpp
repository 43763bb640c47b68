// A screen the user only looks at costs no wake-ups: once what it loads has come and what it moves has
// stopped, the event loop has nothing to wake for but input.

#include "tests/harness/AppHarness.hpp"

#include "scenes/stagehand.hpp"
#include "state/SceneNames.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace wk {
namespace {

struct Visit {
    SceneName scene;
    // Reached from the featured list: by the scene manager, or by a tap where the screen needs a choice.
    std::optional<Point> tapFromFeatured = std::nullopt;
    // A field that takes the keyboard on arrival has a blinking caret, which moves; Return puts it away.
    bool putKeyboardAway = false;
};

void PrintTo(const Visit& visit, std::ostream* out) { *out << visit.scene; }

const Visit kVisits[] = {
    {kFeaturedScene},
    {kMoreScene},
    {kNewsScene},
    {kAboutScene},
    {kInfoScene},
    {kCategoriesScene},
    {kOlderVersionsScene},
    {kFavouritesScene},
    {kUserUploadsScene},
    {kContactScene},
    {kSearchScene, std::nullopt, true},
    // The newest seed's page, with its screenshots, rating, favourite and comments.
    {kSeedScene, Point{160, 140}},
};

class IdleScreens : public ::testing::TestWithParam<Visit> {};

TEST_P(IdleScreens, HaveNothingToWakeForOnceSettled)
{
    AppHarness harness;
    ASSERT_TRUE(harness.runUntilText("Sort by:", 5000));
    const Visit& visit = GetParam();
    if (visit.tapFromFeatured)
        harness.tap(visit.tapFromFeatured->x, visit.tapFromFeatured->y);
    else if (visit.scene != kFeaturedScene)
        harness.stagehand().changeScene(visit.scene, SceneEffect::MoveFromRight);
    Engine& engine = harness.engine();
    ASSERT_TRUE(engine.runUntil(
        [&] {
            return harness.stagehand().getCurrScene() == visit.scene && !harness.stagehand().isChangingScene() &&
                engine.transport().pendingCount() == 0;
        },
        10'000));
    if (visit.putKeyboardAway)
        harness.key(Key::Return);
    // Glides, fades and delayed loads come to rest; work on threads of its own (the search index) ends in
    // real time and is handed to the loop when it has.
    engine.advance(5000);
    for (int look = 0; look < 200 && engine.nextWakeMs(); ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        engine.advance(300);
    }
    auto wake = engine.nextWakeMs();
    EXPECT_FALSE(wake) << "wakes at " << *wake << " ms, " << *wake - engine.now() << " ms from now";
}

INSTANTIATE_TEST_SUITE_P(Screens, IdleScreens, ::testing::ValuesIn(kVisits),
                         [](const auto& instance) { return std::string(instance.param.scene.text()); });

} // namespace
} // namespace wk
