/*
 * Drives a real gallery inside a scroll view with simulated touches and a clock the tests advance,
 * and checks where the pictures lie, which one is current and what the counter says. A test puts
 * picture files on disk, calls build(), sends touches through the screen and then calls settle()
 * to let a slide finish before reading positions. AppState is shared with the gallery:
 * organizeImages tells it that the scene change has ended, and the gallery clears it when it has
 * laid its pictures out.
 */
#include "screens/seed/swipeGallery.hpp"

#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/widgets/ScrollView.hpp"
#include "scenes/stagehand.hpp"
#include "state/AppState.hpp"
#include "tests/widgets/TestScreen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace wk {
namespace {

// Centres of pictures 320 points wide on a screen as wide. At 500 a picture starts at x 340, and
// at -180 it ends at x -20, so a waiting picture lies 20 points outside the view on either side.
constexpr float kInView = 160;
constexpr float kOnRight = 500;
constexpr float kOnLeft = -180;
constexpr float kGalleryTop = 64;

// A seed page's scroll view with a gallery at the top of its content and more page below it.
class SwipeGalleryTest : public ::testing::Test {
protected:
    // The platform must match the prefix that onDisk() gives its files. The tall rectangle makes
    // the content higher than the 372 points in view, so that the page can scroll.
    SwipeGalleryTest()
    {
        state.platform = "PC";
        scroll = &screen.engine().stage().add<ScrollView>(screen.engine(), Box{0, kGalleryTop, 320, 372});
        scroll->content().add<Rect>(320, 900, Color{10, 10, 10, 255});
    }

    // Screenshot files on disk for these names (any picture will do; the gallery draws it at 320 x 212).
    void onDisk(const std::vector<std::string>& names)
    {
        for (const auto& name : names)
            std::filesystem::copy_file(std::filesystem::path(WORLDKEYS_RESOURCE_DIR) / "brand/logoMark.png",
                                       screen.documents() / ("PC-" + name + ".jpg"));
    }

    // The file names and state.images must agree, so the count is taken from the names. Both state
    // fields are set before the gallery is made, because its constructor decides by them whether
    // to lay out at once.
    SwipeGallery& build(const std::vector<std::string>& names, bool changeHasEnded = true, GalleryInsets insets = {})
    {
        state.images = static_cast<int>(names.size());
        state.organizeImages = changeHasEnded;
        gallery = &scroll->content().add<SwipeGallery>(screen.engine(), state, names, *scroll, insets);
        return *gallery;
    }

    // Walks the gallery depth first and returns the pictures in the order of the children, so the
    // last one lies in front. The width of 320 tells them from other images, and it holds for a
    // picture that is scaled down too.
    std::vector<Image*> pictures() const
    {
        std::vector<Image*> found;
        std::function<void(DisplayObject&)> visit = [&](DisplayObject& object) {
            if (auto* image = dynamic_cast<Image*>(&object); image && image->width() == 320)
                found.push_back(image);
            if (auto* group = dynamic_cast<Group*>(&object))
                for (const auto& child : group->children())
                    visit(*child);
        };
        visit(*gallery);
        return found;
    }
    // Where each picture's centre is, in the gallery's points, in the order of their names.
    std::vector<float> centres() const
    {
        auto shown = pictures();
        // Sorting by file name undoes the stacking order. It matches the picture order only if the
        // names sort that way, as a1, a2, a3 do.
        std::sort(shown.begin(), shown.end(), [](Image* a, Image* b) { return a->source().name < b->source().name; });
        std::vector<float> xs;
        // Rounded to whole points, so that the lists can be compared exactly with the constants
        // above.
        for (Image* image : shown)
            xs.push_back(std::round(image->x));
        return xs;
    }
    // Advances a little past the slide's duration, so that its last step has surely run.
    void settle() { screen.engine().advance(SwipeGallery::kSlideMs + 50); }
    // A finger that lands on the gallery and moves across it by dx, lifted there.
    void swipe(float dx)
    {
        // The gallery covers y 64 to 276 while the page is not scrolled, so a touch at y 150 lands
        // on it.
        screen.drag({160, 150}, {160 + dx, 150});
        settle();
    }
    bool counterShows(const std::string& text) { return screen.findText(text) != nullptr; }

    wk::testing::TestScreen screen;
    AppState state;
    ScrollView* scroll = nullptr;
    SwipeGallery* gallery = nullptr;
};

TEST_F(SwipeGalleryTest, BuiltAfterTheChangeEndedLaysOutAtOnce)
{
    onDisk({"shot1", "shot2", "shot3"});
    build({"shot1", "shot2", "shot3"});
    EXPECT_EQ(centres(), (std::vector<float>{kInView, kOnRight, kOnRight}));
    EXPECT_FALSE(state.organizeImages);
    EXPECT_TRUE(counterShows("1/3"));
    // Laid out at once, the gallery has no reason to wait for the event and must not leave a
    // listener behind.
    EXPECT_EQ(screen.engine().events().listenerCount(Stagehand::kOrganizeImagesEvent), 0u);
}

TEST_F(SwipeGalleryTest, BuiltDuringTheChangeStaysStackedUntilItEndsAndListensOnce)
{
    onDisk({"shot1", "shot2", "shot3"});
    build({"shot1", "shot2", "shot3"}, false);
    EXPECT_EQ(centres(), (std::vector<float>{kInView, kInView, kInView}));
    // Picture 1 lies in front while they are stacked.
    auto shown = pictures();
    EXPECT_EQ(shown.back()->source().name, "PC-shot1.jpg");

    // The flag is set before the event is sent, so the gallery finds it set when it handles the
    // event.
    auto changeEnds = [this] {
        state.organizeImages = true;
        screen.engine().events().dispatch(RuntimeEvent{Stagehand::kOrganizeImagesEvent, {}});
    };
    changeEnds();
    EXPECT_EQ(centres(), (std::vector<float>{kInView, kOnRight, kOnRight}));
    EXPECT_FALSE(state.organizeImages);

    swipe(-100);
    ASSERT_EQ(gallery->currentIndex(), 2);
    // A second end of a change must not go back to the first picture: number 2 stays in view and
    // its neighbours stay on their sides.
    changeEnds();
    EXPECT_EQ(centres(), (std::vector<float>{kOnLeft, kInView, kOnRight}));
    EXPECT_TRUE(counterShows("2/3"));
}

// One swipe: its distance, negative to the left, the picture it starts from and the picture that
// must be current afterwards.
struct SwipeCase {
    float dx;
    int startAt;
    int endsAt;
};

class SwipeThresholdTest : public SwipeGalleryTest, public ::testing::WithParamInterface<SwipeCase> {};

TEST_P(SwipeThresholdTest, OnlyASwipeBeyondFortyPointsTurnsThePage)
{
    const SwipeCase& swipeCase = GetParam();
    onDisk({"a1", "a2", "a3"});
    build({"a1", "a2", "a3"});
    // Each long swipe to the left turns one page, so startAt - 1 of them lead to the wanted
    // picture.
    for (int i = 1; i < swipeCase.startAt; ++i)
        swipe(-100);
    ASSERT_EQ(gallery->currentIndex(), swipeCase.startAt);
    swipe(swipeCase.dx);
    EXPECT_EQ(gallery->currentIndex(), swipeCase.endsAt);
    EXPECT_TRUE(counterShows(std::to_string(swipeCase.endsAt) + "/3"));
    // Whatever happened, exactly the current picture is in view and its neighbours wait at their places.
    std::vector<float> expected;
    // For endsAt 2 this gives -180, 160, 500.
    for (int i = 1; i <= 3; ++i)
        expected.push_back(i < swipeCase.endsAt ? kOnLeft : i == swipeCase.endsAt ? kInView : kOnRight);
    EXPECT_EQ(centres(), expected);
}

// Exactly 40 points must not turn the page and 41 must, in both directions. The last two cases
// swipe far beyond the first and the last picture, where there is nothing to turn to.
INSTANTIATE_TEST_SUITE_P(Swipes, SwipeThresholdTest,
                         ::testing::Values(SwipeCase{-40, 1, 1}, SwipeCase{-41, 1, 2}, SwipeCase{40, 2, 2},
                                           SwipeCase{41, 2, 1}, SwipeCase{100, 1, 1}, SwipeCase{-100, 3, 3}),
                         [](const auto& test) {
                             // GoogleTest allows no minus sign in a test name, so the direction
                             // becomes a word: -41 from picture 1 is named left41From1.
                             const SwipeCase& c = test.param;
                             return std::string(c.dx < 0 ? "left" : "right") +
                                 std::to_string(static_cast<int>(std::abs(c.dx))) + "From" + std::to_string(c.startAt);
                         });

TEST_F(SwipeGalleryTest, AMostlyVerticalDragSnapsBackAndScrollsThePage)
{
    onDisk({"a1", "a2"});
    build({"a1", "a2"});
    scroll->scrollTo(100, Animate::No);
    auto& input = screen.engine().input();
    // The gallery's top is 100 points above the view now; y 120 is on its lower part.
    Point finger{200, 120};
    input.pointerDown(finger);
    // Six moves of 5 points take the finger 30 to the left, and the picture follows to 130. The
    // clock advances between moves, as it would with a real finger.
    for (int i = 1; i <= 6; ++i) {
        screen.engine().advance(16);
        input.pointerMove({finger.x - 5.0f * static_cast<float>(i), finger.y});
    }
    EXPECT_EQ(centres()[0], kInView - 30);
    // Then 102 points downwards with x held at -30, which makes the whole drag mostly vertical.
    for (int i = 1; i <= 10; ++i) {
        screen.engine().advance(16);
        input.pointerMove({finger.x - 30, finger.y + 10.2f * static_cast<float>(i)});
    }
    input.pointerUp({finger.x - 30, finger.y + 102});
    settle();
    EXPECT_EQ(gallery->currentIndex(), 1);
    EXPECT_EQ(centres(), (std::vector<float>{kInView, kOnRight}));
    // Dragging down moves the page back towards its top, so the offset must have fallen well below
    // the 100 it started from.
    EXPECT_LT(scroll->contentOffset(), 80);
}

TEST_F(SwipeGalleryTest, OnePictureFollowsTheFingerAndAlwaysSnapsBack)
{
    onDisk({"only1"});
    build({"only1"});
    EXPECT_TRUE(counterShows("1/1"));
    // The last argument leaves the finger down, so the picture's place can be read while it is
    // held; the lift follows below.
    screen.drag({200, 150}, {100, 150}, 10, 200, false);
    EXPECT_EQ(centres()[0], kInView - 100);
    screen.engine().input().pointerUp({100, 150});
    settle();
    EXPECT_EQ(centres()[0], kInView);
    EXPECT_EQ(gallery->currentIndex(), 1);
}

TEST_F(SwipeGalleryTest, AMissingFileShowsTheFallbackPictureAndStillCounts)
{
    onDisk({"here1"});
    // Only here1 has a file. The other two names, one of them with a path in it, must each give
    // the fallback picture.
    build({"here1", "gone2", "../evil3"});
    auto shown = pictures();
    // Missing files must not shorten the gallery: three names make three pictures.
    ASSERT_EQ(shown.size(), 3u);
    int fallbacks = 0;
    for (Image* image : shown) {
        EXPECT_TRUE(image->isLoaded());
        if (image->source().name == SwipeGallery::kFallbackPicture)
            ++fallbacks;
        else
            EXPECT_EQ(image->source().name, "PC-here1.jpg");
    }
    EXPECT_EQ(fallbacks, 2);
    EXPECT_TRUE(counterShows("1/3"));
}

TEST_F(SwipeGalleryTest, APictureShrinksToTheRoomItHasButIsNeverScaledUp)
{
    onDisk({"a1"});
    build({"a1"});
    EXPECT_EQ(pictures()[0]->xScale, 1.0f);
    // The first gallery is removed before another is built, so that the new one is measured
    // without the old one in the same content.
    scroll->content().remove(*gallery);
    // 480 - 200 - 174 leaves 106 points of height: half the picture's.
    build({"a1"}, true, GalleryInsets{200, 174});
    // 106 / 212 = 0.5, and both scales must be equal so that the picture keeps its shape.
    EXPECT_FLOAT_EQ(pictures()[0]->yScale, 0.5f);
    EXPECT_FLOAT_EQ(pictures()[0]->xScale, 0.5f);
}

TEST_F(SwipeGalleryTest, ANewTouchStopsASlideWhereItIs)
{
    onDisk({"a1", "a2"});
    build({"a1", "a2"});
    screen.drag({200, 150}, {100, 150});
    // 60 ms after the lift the second picture is still on its way from the right to the middle,
    // which the two checks below make sure of.
    screen.engine().advance(60);
    float midway = centres()[1];
    ASSERT_GT(midway, kInView);
    ASSERT_LT(midway, kOnRight);
    auto& input = screen.engine().input();
    input.pointerDown({160, 150});
    input.pointerMove({161, 150});
    // Long enough for the slide to move on visibly if the touch had not stopped it. The picture
    // may differ from where it was caught only by the one point the finger moved.
    screen.engine().advance(200);
    EXPECT_NEAR(centres()[1], midway + 1, 0.6);
    input.pointerUp({161, 150});
    settle();
    // The first swipe had already turned the page, and one point is too short to turn it again, so
    // after the lift the second picture comes to rest in the middle.
    EXPECT_EQ(centres(), (std::vector<float>{kOnLeft, kInView}));
}

} // namespace
} // namespace wk
