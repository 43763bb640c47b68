/*
 * Runs scene changes on a real Stagehand with a clock the tests move by hand through
 * engine.advance. The usual path is to register screens, make the stagehand, settle on a first
 * scene, start a change, and then stop partway or run past its end. The probe records which
 * modules were made, built, cleaned and destroyed and which screens were tapped, so the tests can
 * tell a dropped change from one carried out.
 */
#include "TestScreens.hpp"

namespace wk::testing {
namespace {

TEST_F(StagehandFixture, StartsWithEverySlotEmpty)
{
    makeStagehand();
    // The name "main" stands for an empty slot, which is why a change to it is ignored in a later
    // test.
    EXPECT_EQ(stagehand->getCurrScene(), "main"_scene);
    EXPECT_EQ(stagehand->getPrevScene(), "main"_scene);
    EXPECT_EQ(stagehand->getNextScene(), "main"_scene);
    EXPECT_FALSE(stagehand->isChangingScene());
    // The times used in later tests build on these two values: 320 ms for an effect and 50 ms for
    // a change without one.
    EXPECT_EQ(stagehand->fxTime(), 320);
    EXPECT_EQ(stagehand->safeDelay(), 50);
}

TEST_F(StagehandFixture, ASecondChangeDuringAChangeIsDroppedAndReturnsTrue)
{
    registerScreens({"alpha"_scene, "beta"_scene, "gamma"_scene});
    makeStagehand();
    changeAndSettle("alpha"_scene);
    ASSERT_TRUE(stagehand->changeScene("beta"_scene, SceneEffect::MoveFromRight));
    // 100 ms is well within the 320 ms slide, so the next two calls arrive during the change.
    engine.advance(100);
    // True does not mean the change was accepted. That gamma was dropped shows only in its build
    // count of 0 below.
    EXPECT_TRUE(stagehand->changeScene("gamma"_scene));
    EXPECT_TRUE(stagehand->changeScene("gamma"_scene, SceneEffect::MoveFromLeft));
    engine.advance(1000);
    EXPECT_EQ(stagehand->getCurrScene(), "beta"_scene);
    EXPECT_EQ(probe.buildsOf("gamma"), 0);
    EXPECT_FALSE(stagehand->isChangingScene());
}

TEST_F(StagehandFixture, AChangeToMainDoesNothing)
{
    registerScreens({"alpha"_scene});
    makeStagehand();
    changeAndSettle("alpha"_scene);
    EXPECT_TRUE(stagehand->changeScene(kNoScene, SceneEffect::MoveFromRight));
    EXPECT_FALSE(stagehand->isChangingScene());
    engine.advance(1000);
    EXPECT_EQ(stagehand->getCurrScene(), "alpha"_scene);
    EXPECT_NE(screenOf("alpha"), nullptr);
    // Still one build, so the screen was left alone and not replaced by a fresh copy.
    EXPECT_EQ(probe.buildsOf("alpha"), 1);
}

TEST_F(StagehandFixture, EveryChangeEndsWithOrganizeImagesAndOneEventPerListener)
{
    registerScreens({"alpha"_scene, "beta"_scene, "gamma"_scene});
    makeStagehand();
    Owner listeners;
    int first = 0;
    int second = 0;
    bool changingDuringEvent = false;
    bool droppedChangeAnswer = false;
    engine.events().addListener(listeners, "organizeImages", [&](const RuntimeEvent&) {
        ++first;
        // Read inside the event, because the change is over by the time changeAndSettle returns.
        changingDuringEvent = stagehand->isChangingScene();
        // A listener that asks for a scene during the event is turned down, as the change still
        // counts as running. The build count at the end confirms it.
        droppedChangeAnswer = stagehand->changeScene("gamma"_scene);
    });
    engine.events().addListener(listeners, "organizeImages", [&](const RuntimeEvent&) { ++second; });

    int changes = 0;
    // Covers a change without an effect, one to another scene and one to the scene already shown.
    for (auto [scene, effect] : {std::pair{"alpha"_scene, SceneEffect::None},
                                 {"beta"_scene, SceneEffect::MoveFromRight},
                                 {"beta"_scene, SceneEffect::Crossfade}}) {
        // Reset on each pass, so a true value afterwards has to come from the change that just
        // ran.
        organizeImages = false; // as a screen does on entry
        changeAndSettle(scene, effect);
        ++changes;
        EXPECT_TRUE(organizeImages) << scene;
        EXPECT_EQ(first, changes);
        EXPECT_EQ(second, changes);
    }
    EXPECT_TRUE(changingDuringEvent);
    EXPECT_TRUE(droppedChangeAnswer);
    engine.advance(1000);
    EXPECT_EQ(probe.buildsOf("gamma"), 0);
    EXPECT_EQ(stagehand->getCurrScene(), "beta"_scene);
}

TEST_F(StagehandFixture, TheSameSceneKeepsItsModuleAndAnotherSceneDiscardsIt)
{
    registerScreens({"seed"_scene, "featured"_scene});
    makeStagehand();
    changeAndSettle("seed"_scene);
    changeAndSettle("seed"_scene, SceneEffect::MoveFromRight);
    EXPECT_EQ(probe.modulesMade["seed"], 1);
    // moduleBuild counts the builds made by one module object: 2 means the object was reused, 1
    // that it was new.
    EXPECT_EQ(probe.builds.back().moduleBuild, 2) << "rebuilt by the same module object";

    changeAndSettle("featured"_scene, SceneEffect::MoveFromLeft);
    EXPECT_EQ(probe.modulesCleaned["seed"], 1);
    changeAndSettle("seed"_scene, SceneEffect::MoveFromRight);
    EXPECT_EQ(probe.modulesMade["seed"], 2);
    EXPECT_EQ(probe.builds.back().scene, "seed");
    EXPECT_EQ(probe.builds.back().moduleBuild, 1) << "a module loaded afresh keeps nothing of its earlier use";
}

// A change without an effect runs no transition, yet the app is busy until it has ended.
TEST_F(StagehandFixture, AChangeUnderWayKeepsTheAppBusy)
{
    registerScreens({"alpha"_scene, "beta"_scene});
    makeStagehand();
    changeAndSettle("alpha"_scene);
    EXPECT_TRUE(engine.isIdle());
    ASSERT_TRUE(stagehand->changeScene("beta"_scene));
    // 25 ms is half of the 50 ms delay, so the change is still pending. No animation runs, so the
    // animator alone could not tell that the app is busy.
    engine.advance(25);
    EXPECT_EQ(engine.animator().runningCount(), 0u);
    EXPECT_FALSE(engine.isIdle());
    engine.advance(50);
    EXPECT_EQ(stagehand->getCurrScene(), "beta"_scene);
    EXPECT_TRUE(engine.isIdle());
}

// What a visit started is dropped the moment a change away begins, while the old screen still slides out;
// a change to the same scene ends the old page's visit too.
TEST_F(StagehandFixture, LeavingAScreenEndsItsVisit)
{
    registerScreens({"alpha"_scene, "beta"_scene});
    makeStagehand();
    // The second pass starts on beta, goes back to alpha and then changes from alpha to itself.
    for (SceneName next : {"beta"_scene, "alpha"_scene}) {
        SCOPED_TRACE(next.str());
        changeAndSettle("alpha"_scene);
        auto* screen = dynamic_cast<ScreenGroup*>(screenOf("alpha"));
        ASSERT_NE(screen, nullptr);
        int visitFired = 0;
        int groupFired = 0;
        // Both timers are due at 100 ms and differ only in their owner: the visit, which ends when
        // the change begins, or the group, which lives until the slide is over.
        engine.timers().after(screen->visit(), 100, [&] { ++visitFired; });
        engine.timers().after(*screen, 100, [&] { ++groupFired; });
        ASSERT_TRUE(stagehand->changeScene(next, SceneEffect::MoveFromRight));
        // 150 ms is past both timers but short of the 320 ms slide.
        engine.advance(150);
        ASSERT_TRUE(stagehand->isChangingScene());
        EXPECT_EQ(visitFired, 0);
        EXPECT_EQ(groupFired, 1) << "the old screen is still there while it slides away";

        int lateFired = 0;
        // Started 150 ms into the change, this timer would fire at 450 ms, after the old group has
        // gone.
        engine.timers().after(screen->visit(), 300, [&] { ++lateFired; });
        engine.advance(1000);
        EXPECT_EQ(lateFired, 0) << "work started while sliding away goes with the group";
    }
}

TEST_F(StagehandFixture, ADiscardedModuleIsReleasedOneEffectTimeLater)
{
    registerScreens({"seed"_scene, "featured"_scene});
    makeStagehand();
    changeAndSettle("seed"_scene);
    ASSERT_TRUE(stagehand->changeScene("featured"_scene));
    // 50 ms completes a change without an effect, and the release time counts from here.
    engine.advance(50);
    ASSERT_EQ(stagehand->getCurrScene(), "featured"_scene);
    EXPECT_EQ(probe.modulesDestroyed["seed"], 0);
    // 319 ms is one short of the effect time, and the 2 ms after it cross the limit.
    engine.advance(319);
    EXPECT_EQ(probe.modulesDestroyed["seed"], 0);
    engine.advance(2);
    EXPECT_EQ(probe.modulesDestroyed["seed"], 1);
}

TEST_F(StagehandFixture, ParametersReachTheNewScreen)
{
    registerScreens({"alpha"_scene});
    makeStagehand();
    SceneParams params{{"id", "42"}};
    ASSERT_TRUE(stagehand->changeScene(params, "alpha"_scene, SceneEffect::MoveFromRight));
    // The clock has not moved yet, so the screen was built within changeScene itself. The
    // assertion also guards the index below.
    ASSERT_EQ(probe.builds.size(), 1u);
    EXPECT_EQ(probe.builds[0].params, params);
}

TEST_F(StagehandFixture, AnObjectPutOnTheStageLeavesWithItsScreen)
{
    registerScreens({"alpha"_scene, "beta"_scene});
    // Added before the stagehand exists. The first change marks it as belonging to "main", so it
    // stays on the stage when alpha leaves.
    auto& splash = engine.stage().add<Rect>(320, 480);
    makeStagehand();
    changeAndSettle("alpha"_scene);
    EXPECT_EQ(splash.stagehandId, "main");

    auto& stray = engine.stage().add<Rect>(10, 10);
    // The stray object is destroyed along with alpha's screen. The plain reference must not be
    // used after that, so the weak one does the last check.
    WeakRef<DisplayObject> strayRef(&stray);
    ASSERT_TRUE(stagehand->changeScene("beta"_scene, SceneEffect::MoveFromRight));
    // Checked before the clock moves: the adoption happens as the change starts, while the object
    // still exists.
    EXPECT_EQ(stray.stagehandId, "alpha");
    EXPECT_EQ(stray.parent(), screenOf("alpha")) << "adopted by the screen on show";
    // 400 ms covers the 320 ms effect with the 50 ms delay added.
    engine.advance(400);
    EXPECT_EQ(strayRef.get(), nullptr);
    EXPECT_EQ(splash.parent(), &engine.stage()) << "what lay under the first screen stays";
}

TEST_F(StagehandFixture, AnObjectTheNewScreenPutsOnTheStageSlidesInWithIt)
{
    registerScreens({"alpha"_scene});
    registry.add("beta"_scene, [this] {
        struct StageUser : SceneModule {
            explicit StageUser(Engine& e)
                : engine(e)
            {}
            std::unique_ptr<DisplayObject> newScreen(const SceneParams&) override
            {
                // Goes onto the stage directly and not into the returned group, which is the
                // situation under test.
                engine.stage().add<Rect>(10, 10).setPosition(5, 5);
                return std::make_unique<Group>();
            }
            Engine& engine;
        };
        return std::make_unique<StageUser>(engine);
    });
    makeStagehand();
    changeAndSettle("alpha"_scene);
    std::size_t before = engine.stage().count();
    ASSERT_TRUE(stagehand->changeScene("beta"_scene, SceneEffect::MoveFromRight));
    // An object left loose on the stage would raise this count. The same check at the end shows
    // that nothing stays behind once beta has gone.
    EXPECT_EQ(engine.stage().count(), before);
    engine.advance(400);
    changeAndSettle("alpha"_scene);
    EXPECT_EQ(engine.stage().count(), before);
}

// A tap at `point` in the middle of a change of `effect`, `atMs` after it began.
struct TouchCase {
    SceneEffect effect;
    Point point;
    const char* reached; // "" when no screen may see it
    // Half of the 320 ms effect, when a sliding screen is partway across.
    double atMs = 160;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of TouchCase.
// Otherwise a failure would print the raw bytes of the row.
void PrintTo(const TouchCase& c, std::ostream* out)
{
    *out << '"' << effectName(c.effect) << "\" touch at " << c.point.x << "," << c.point.y << " after " << c.atMs
         << " ms";
}

class TouchesDuringAChange : public StagehandFixture, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(TouchesDuringAChange, ReachOnlyTheOldScreenWhileItSlidesAway)
{
    const TouchCase& row = GetParam();
    registerScreens({"alpha"_scene, "beta"_scene, "gamma"_scene});
    makeStagehand();
    changeAndSettle("alpha"_scene);
    bool droppedAnswer = false;
    // The tapped screen asks for a change of its own, as a button would, and that request has to
    // be dropped while the first change runs.
    probe.onScreenTap = [&](const std::string&) { droppedAnswer = stagehand->changeScene("gamma"_scene); };

    ASSERT_TRUE(stagehand->changeScene("beta"_scene, row.effect));
    engine.advance(row.atMs);
    tap(row.point);
    // An empty text means that no tap may be recorded, so its first character decides which check
    // applies.
    if (*row.reached) {
        ASSERT_EQ(probe.taps, std::vector<std::string>{row.reached});
        EXPECT_TRUE(droppedAnswer);
    } else {
        EXPECT_TRUE(probe.taps.empty());
    }
    engine.advance(1000);
    EXPECT_EQ(stagehand->getCurrScene(), "beta"_scene);
    EXPECT_EQ(probe.buildsOf("gamma"), 0);

    // Clears the hook, so that the last tap only records its screen and does not start a change to
    // gamma.
    probe.onScreenTap = {};
    tap({160, 240});
    EXPECT_EQ(probe.taps.back(), "beta") << "touches reach the new screen after the change";
}

// Under ToRight the old screen has moved right by 160 ms: x 300 still hits it, x 60 lies where it
// has already left. ToBottom does the same with y 460 and y 100. While a new screen moves in,
// neither screen gets the touch.
INSTANTIATE_TEST_SUITE_P(Effects, TouchesDuringAChange,
                         ::testing::Values(TouchCase{SceneEffect::MoveFromRight, {60, 240}, ""},
                                           TouchCase{SceneEffect::MoveFromRight, {260, 240}, ""},
                                           TouchCase{SceneEffect::None, {160, 240}, "", 25},
                                           TouchCase{SceneEffect::OverFromBottom, {160, 100}, ""},
                                           TouchCase{SceneEffect::ToRight, {300, 240}, "alpha"},
                                           TouchCase{SceneEffect::ToRight, {60, 240}, ""},
                                           TouchCase{SceneEffect::ToBottom, {160, 460}, "alpha"},
                                           TouchCase{SceneEffect::ToBottom, {160, 100}, ""}),
                         [](const ::testing::TestParamInfo<TouchCase>& testCase) {
                             // Test names have to be unique and several rows share an effect, so
                             // the row's index is added.
                             return std::string(effectName(testCase.param.effect)) + "_" +
                                 std::to_string(testCase.index);
                         });

} // namespace
} // namespace wk::testing
