/*
 * Checks that the engine draws a frame when what it shows has changed and stays idle otherwise.
 * The tests advance the virtual clock and compare framesDrawn before and after, first letting the
 * new scene settle so that its opening frames are not counted. Single changes come from a table,
 * while separate tests cover a running motion and work queued with afterNextFrame.
 */
#include "platform/display/Rect.hpp"
#include "platform/display/SpriteSheet.hpp"
#include "platform/display/Text.hpp"

#include "tests/render/RenderScene.hpp"

#include <gtest/gtest.h>

namespace wk {
namespace {

constexpr Color kRed{255, 0, 0, 255};
constexpr Color kBlue{0, 0, 255, 255};

// A small screen with one object of each kind, one of them hidden.
struct Screen {
    // The references are bound in the order the members are declared; group has to be first
    // because the other objects are added to it. They refer to objects in the scene's stage, so
    // the scene must outlive this struct.
    explicit Screen(test::RenderScene& scene)
        : group(scene.stage().add<Group>())
        , box(group.add<Rect>(40, 40, kRed))
        , label(group.add<Text>(scene.engine.fonts(), "Featured"))
        , sprite(group.add<SpriteSheet>(scene.engine.images(), SheetLayout{{"missing.png"}, {10, 10}, 4}, Size{10, 10}))
        , hidden(group.add<Rect>(20, 20, kBlue))
    {
        label.y = 50;
        hidden.visible = false;
    }
    Group& group;
    Rect& box;
    Text& label;
    SpriteSheet& sprite;
    Rect& hidden;
};

struct Change {
    const char* name;
    std::function<void(test::RenderScene&, Screen&)> apply;
    bool draws;
};

// GoogleTest finds this overload through the argument's namespace and prints the name in place of
// the raw bytes of the struct.
void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

// What counts is the visible result, not that a setter ran: setting the same text or moving a
// hidden object draws nothing. Removing a child does draw, even though the one removed here is
// hidden.
const Change kChanges[] = {
    {"nothing", [](auto&, Screen&) {}, false},
    {"fill", [](auto&, Screen& s) { s.box.fill = kBlue; }, true},
    {"position", [](auto&, Screen& s) { s.box.x = 5; }, true},
    {"size", [](auto&, Screen& s) { s.box.width = 41; }, true},
    {"groupAlpha", [](auto&, Screen& s) { s.group.alpha = 0.5f; }, true},
    {"clip",
     [](auto&, Screen& s) {
         s.group.clip = Box{0, 0, 10, 10};
     },
     true},
    {"text", [](auto&, Screen& s) { s.label.setText("Newest"); }, true},
    {"sameText", [](auto&, Screen& s) { s.label.setText("Featured"); }, false},
    {"spriteFrame", [](auto&, Screen& s) { s.sprite.setFrame(2); }, true},
    {"hiddenMoves", [](auto&, Screen& s) { s.hidden.x = 100; }, false},
    {"hiddenShown", [](auto&, Screen& s) { s.hidden.visible = true; }, true},
    {"childAdded", [](auto&, Screen& s) { s.group.add<Rect>(1, 1); }, true},
    {"childRemoved", [](auto&, Screen& s) { s.group.remove(s.hidden); }, true},
    {"restacked", [](auto&, Screen& s) { s.group.toFront(s.box); }, true},
    {"overlay", [](test::RenderScene& scene, Screen&) { scene.engine.overlay().add<Rect>(5, 5); }, true},
    {"statusBar", [](test::RenderScene& scene, Screen&) { scene.engine.display().statusBar = StatusBarStyle::Dark; },
     true},
};

class RedrawOnChange : public ::testing::TestWithParam<Change> {};

TEST_P(RedrawOnChange, DrawsAFrameOnlyWhenWhatItShowsChanged)
{
    test::RenderScene scene(test::displayAt(1));
    Screen screen(scene);
    scene.engine.advance(100);
    auto before = scene.engine.framesDrawn();
    ASSERT_GE(before, 1u);
    // A second stretch without changes shows that the scene is idle, so a frame counted later
    // comes from the change.
    scene.engine.advance(100);
    ASSERT_EQ(scene.engine.framesDrawn(), before) << "an unchanged screen was drawn again";

    GetParam().apply(scene, screen);
    scene.engine.advance(100);
    EXPECT_EQ(scene.engine.framesDrawn(), before + (GetParam().draws ? 1 : 0));
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Changes, RedrawOnChange, ::testing::ValuesIn(kChanges),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST(RedrawOnChange, AMotionDrawsEveryFrameAndTheLastFrameIsCurrent)
{
    test::RenderScene scene(test::displayAt(1));
    Screen screen(scene);
    scene.engine.advance(Engine::kFrameMs);
    auto before = scene.engine.framesDrawn();

    TransitionSpec slide;
    slide.x = 200;
    slide.durationMs = 10 * Engine::kFrameMs;
    scene.engine.animator().start(screen.box, slide);
    // The motion lasts exactly ten frame lengths, so ten frames are drawn. The box, 40 wide, ends
    // at x 200 to 240, which puts x = 220 inside it and leaves x = 20 bare. The colours are read
    // with pixel(), because at() would draw a frame of its own and upset the count.
    scene.engine.advance(10 * Engine::kFrameMs);
    EXPECT_EQ(scene.engine.framesDrawn(), before + 10);
    EXPECT_TRUE(test::near(scene.pixel(220, 20), kRed));
    EXPECT_FALSE(test::near(scene.pixel(20, 20), kRed));

    scene.engine.advance(1000);
    EXPECT_EQ(scene.engine.framesDrawn(), before + 10);
}

TEST(RedrawOnChange, WorkAfterTheNextFrameWaitsForAFrameThatIsDrawn)
{
    test::RenderScene scene(test::displayAt(1));
    Screen screen(scene);
    scene.engine.advance(100);
    std::vector<std::uint64_t> ranAfterFrames;
    // Notes the frame count at the moment the work runs, which shows which frame it followed.
    auto note = [&] { ranAfterFrames.push_back(scene.engine.framesDrawn()); };
    auto drawn = scene.engine.framesDrawn();
    scene.engine.afterNextFrame(scene.engine.scope(), [&] {
        note();
        // Asked for from that work, it waits for the frame after.
        scene.engine.afterNextFrame(scene.engine.scope(), note);
    });
    {
        // This owner goes at the end of the block, before a frame is drawn, and its queued work
        // must go with it.
        Owner gone;
        scene.engine.afterNextFrame(gone, [&] { ADD_FAILURE() << "the work of an owner that went ran"; });
    }

    scene.engine.advance(100);
    EXPECT_TRUE(ranAfterFrames.empty()) << "it ran though nothing was drawn";
    // This change draws frame drawn + 1 and releases the first work, which queues itself a
    // successor; the next change draws drawn + 2 and releases that. The last advance changes
    // nothing and must add no entry.
    screen.box.x = 5;
    scene.engine.advance(100);
    screen.box.x = 6;
    scene.engine.advance(100);
    scene.engine.advance(100);
    EXPECT_EQ(ranAfterFrames, (std::vector<std::uint64_t>{drawn + 1, drawn + 2}));
}

} // namespace
} // namespace wk
