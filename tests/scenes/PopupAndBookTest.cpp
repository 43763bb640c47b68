/*
 * Exercises the manager's two other ways of showing screens: a popup above the current scene, and
 * a book whose pages turn by drag or by call. The popup test follows touches, module loads and the
 * close callback through several openings. The book fixture switches the mode, hands over four
 * pages and offers one check of page number, neighbours and position, which its tests repeat after
 * each turn once the slide has had time to end.
 */
#include "TestScreens.hpp"

#include "platform/driver/Gestures.hpp"

#include <algorithm>

namespace wk::testing {
namespace {

TEST_F(StagehandFixture, APopupTakesEveryTouchUntilItCloses)
{
    registerScreens({"alpha"_scene, "popup"_scene});
    makeStagehand();
    changeAndSettle("alpha"_scene);
    int closed = 0;
    // The callback is tied to this object's lifetime and is dropped if the owner is destroyed
    // first, as the last part of the test shows.
    Owner opener;
    // Both refusals return false without stopping the manager, or the valid popup after them could
    // not open.
    EXPECT_FALSE(stagehand->openPopUp("alpha"_scene)) << "the screen on show cannot be its own popup";
    EXPECT_FALSE(stagehand->openPopUp(kNoScene));
    ASSERT_TRUE(stagehand->openPopUp("popup"_scene, Stagehand::PopupClose{opener, [&] { ++closed; }}));
    EXPECT_TRUE(stagehand->isPopUpOpen());

    // The point lies inside both full-screen rectangles, so a tap passing through the popup would
    // also record "alpha".
    tap({160, 240});
    EXPECT_EQ(probe.taps, std::vector<std::string>{"popup"});
    EXPECT_EQ(probe.modulesMade["popup"], 1);

    EXPECT_TRUE(stagehand->closePopUp());
    // The callback has run by the time closePopUp returns; the screen itself is given one more
    // millisecond to go.
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(stagehand->isPopUpOpen());
    engine.advance(1);
    EXPECT_EQ(screenOf("popup"), nullptr);
    tap({160, 240});
    EXPECT_EQ(probe.taps.back(), "alpha");
    // Closing with no popup open still reports success.
    EXPECT_TRUE(stagehand->closePopUp());
    EXPECT_EQ(closed, 1) << "closing again calls nothing";

    ASSERT_TRUE(stagehand->openPopUp("popup"_scene));
    EXPECT_EQ(probe.modulesMade["popup"], 2) << "every popup loads its module afresh";
    EXPECT_TRUE(stagehand->closePopUp());

    auto gone = std::make_unique<Owner>();
    ASSERT_TRUE(stagehand->openPopUp("popup"_scene, Stagehand::PopupClose{*gone, [&] { ++closed; }}));
    // The owner goes while the popup is open, so closing must work and leave the count at 1.
    gone.reset();
    EXPECT_TRUE(stagehand->closePopUp());
    EXPECT_FALSE(stagehand->isPopUpOpen());
    EXPECT_EQ(closed, 1) << "the close callback of an owner that has gone is not called";
}

TEST_F(StagehandFixture, AChangeIsIgnoredInBookMode)
{
    registerScreens({"alpha"_scene, "beta"_scene});
    makeStagehand();
    changeAndSettle("alpha"_scene);
    stagehand->turnToBook();
    EXPECT_TRUE(stagehand->isBook());
    // The call reports success although nothing happens, so callers cannot tell from the result
    // that the change was ignored.
    EXPECT_TRUE(stagehand->changeScene("beta"_scene, SceneEffect::MoveFromRight));
    EXPECT_FALSE(stagehand->isChangingScene());
    engine.advance(500);
    EXPECT_EQ(probe.buildsOf("beta"), 0);
    stagehand->turnToScenes();
    EXPECT_FALSE(stagehand->isBook());
}

// Starts its tests on page one of four. Book mode is entered before the pages are handed over, and
// the last page carries parameters so that a mix-up between pages would show.
class BookFixture : public StagehandFixture {
protected:
    void SetUp() override
    {
        registerScreens({"one"_scene, "two"_scene, "three"_scene, "four"_scene});
        makeStagehand();
        stagehand->turnToBook();
        ASSERT_TRUE(stagehand->newBookPages(
            {{"one"_scene, {}}, {"two"_scene, {}}, {"three"_scene, {}}, {"four"_scene, {{"last", "yes"}}}}));
    }

    // A missing neighbour reads as "main", before the first page as well as after the last. The
    // position check needs the slide to be over, so callers advance the clock first.
    void expectPages(int page, const char* previous, const char* current, const char* next)
    {
        EXPECT_EQ(stagehand->getCurrBookPageNum(), page);
        EXPECT_EQ(stagehand->getPrevScene().text(), previous);
        EXPECT_EQ(stagehand->getCurrScene().text(), current);
        EXPECT_EQ(stagehand->getNextScene().text(), next);
        ASSERT_NE(screenOf(current), nullptr);
        EXPECT_EQ(screenOf(current)->stagePosition().x, 0);
    }
};

TEST_F(BookFixture, NewPagesShowTheFirstWithTheSecondReady)
{
    EXPECT_EQ(stagehand->getBookPageCount(), 4);
    expectPages(1, "main", "one", "two");
    // The second page waits one screen width to the right, built but out of sight.
    EXPECT_EQ(screenOf("two")->stagePosition().x, 320);
    EXPECT_EQ(probe.starts["one"], 1);
    ASSERT_NE(stagehand->getCurrBookPage(), nullptr);
    EXPECT_EQ(stagehand->getCurrBookPage()->page, "one"_scene);
}

// A drag of 50 points slides back and one of 150 turns the page. The waits of 400 ms outlast the
// 320 ms slide.
TEST_F(BookFixture, ADragTurnsThePageAndAShortOneSlidesBack)
{
    drag(engine, {250, 240}, {200, 240}, 100);
    engine.advance(400);
    expectPages(1, "main", "one", "two");

    drag(engine, {250, 240}, {100, 240}, 100);
    engine.advance(400);
    expectPages(2, "one", "two", "three");
    EXPECT_EQ(probe.starts["two"], 1);

    drag(engine, {50, 240}, {250, 240}, 100);
    engine.advance(400);
    expectPages(1, "main", "one", "two");

    // The same drag on the first page has nowhere to go and must leave the book as it was.
    drag(engine, {50, 240}, {250, 240}, 100);
    engine.advance(400);
    expectPages(1, "main", "one", "two");
    // Page three was built as a neighbour of page two and is dropped once page one is current
    // again.
    EXPECT_EQ(screenOf("three"), nullptr);
}

TEST_F(BookFixture, ChangeBookPageSlidesOverOneEffectTime)
{
    ASSERT_TRUE(stagehand->changeBookPage("next"));
    engine.advance(160);
    // Out-quadratic easing gives 1 - 0.5 * 0.5 = 0.75 at half time, so the page should be near
    // -240; a linear slide would be just at -160.
    EXPECT_LT(screenOf("one")->stagePosition().x, -160) << "out-quadratic: more than half way at half time";
    engine.advance(161);
    expectPages(2, "one", "two", "three");

    // A number beyond the end is clamped to the last page, here 4.
    ASSERT_TRUE(stagehand->changeBookPage(99));
    engine.advance(400);
    expectPages(4, "three", "four", "main");
    // Finds the first recorded build of page four, whose parameters are compared.
    auto four = std::find_if(probe.builds.begin(), probe.builds.end(), [](auto& b) { return b.scene == "four"; });
    ASSERT_NE(four, probe.builds.end());
    EXPECT_EQ(four->params, (SceneParams{{"last", "yes"}})) << "each page gets its own parameters";

    ASSERT_TRUE(stagehand->changeBookPage("prev"));
    engine.advance(400);
    expectPages(3, "two", "three", "four");
    EXPECT_FALSE(stagehand->changeBookPage("sideways"));

    ASSERT_TRUE(stagehand->goToPage(1, BookFade::Yes));
    engine.advance(700);
    expectPages(1, "main", "one", "two");
    // Page four stayed loaded as a neighbour of page three and is let go by the jump to page one,
    // hence exactly one destruction.
    EXPECT_EQ(probe.modulesDestroyed["four"], 1) << "pages out of reach let go of their modules";
}

} // namespace
} // namespace wk::testing
