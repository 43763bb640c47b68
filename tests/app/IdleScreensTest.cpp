// A screen the user only looks at costs no wake-ups: once what it loads has come and what it moves has
// stopped, the event loop has nothing to wake for but input.

#include "tests/harness/AppHarness.hpp"

#include "scenes/stagehand.hpp"

#include <gtest/gtest.h>

namespace wk {
namespace {

struct Visit {
    const char* scene;
    // Reached from the featured list: by the scene manager, or by a tap where the screen needs a choice.
    std::optional<Point> tapFromFeatured = std::nullopt;
};

void PrintTo(const Visit& visit, std::ostream* out) { *out << visit.scene; }

const Visit kVisits[] = {
    {"featured"},
    {"more"},
    {"news"},
    {"about"},
    {"info"},
    {"categories"},
    {"olderversions"},
    {"favourites"},
    {"userUploads"},
    {"contact"},
    // The newest seed's page, with its screenshots, rating, favourite and comments.
    {"seed", Point{160, 140}},
};

class IdleScreens : public ::testing::TestWithParam<Visit> {};

TEST_P(IdleScreens, HaveNothingToWakeForOnceSettled)
{
    AppHarness harness;
    ASSERT_TRUE(harness.runUntilText("Sort by:", 5000));
    const Visit& visit = GetParam();
    if (visit.tapFromFeatured)
        harness.tap(visit.tapFromFeatured->x, visit.tapFromFeatured->y);
    else if (visit.scene != std::string("featured"))
        harness.stagehand().changeScene(visit.scene, "moveFromRight");
    Engine& engine = harness.engine();
    ASSERT_TRUE(engine.runUntil(
        [&] {
            return harness.stagehand().getCurrScene() == visit.scene && !harness.stagehand().isChangingScene() &&
                engine.transport().pendingCount() == 0;
        },
        10'000));
    // Glides, fades and delayed loads come to rest.
    engine.advance(5000);
    auto wake = engine.nextWakeMs();
    EXPECT_FALSE(wake) << "wakes at " << *wake << " ms, " << *wake - engine.now() << " ms from now";
}

INSTANTIATE_TEST_SUITE_P(Screens, IdleScreens, ::testing::ValuesIn(kVisits),
                         [](const auto& instance) { return std::string(instance.param.scene); });

} // namespace
} // namespace wk
