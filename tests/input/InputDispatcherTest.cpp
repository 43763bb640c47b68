/*
 * Feeds made-up pointer, key and text input to a dispatcher and compares the order in which
 * listeners hear it. The fixture owns two groups, the dispatcher over them and a shared log; its
 * helper makes rectangles that write to that log, and tests swap in other listeners where needed.
 * Touch phases go through hit testing unless a listener captures the touch, after which they go to
 * its holder. A tap is a separate step after the lift, with its own hit test. Keys and text follow
 * the keyboard focus instead of a position.
 */
#include "platform/input/InputDispatcher.hpp"
#include "platform/display/Rect.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wk {
namespace {

const char* phaseName(TouchPhase phase)
{
    switch (phase) {
    case TouchPhase::Began: return "began";
    case TouchPhase::Moved: return "moved";
    case TouchPhase::Ended: return "ended";
    case TouchPhase::Cancelled: return "cancelled";
    }
    return "?";
}

class InputTest : public ::testing::Test {
protected:
    // Records every touch phase and tap the object sees; `takes` says whether it consumes touches.
    Rect& watched(Group& parent, const std::string& name, Box box, bool takes = true)
    {
        Rect& rect = parent.add<Rect>(box.width, box.height);
        rect.setPosition(box.x, box.y);
        rect.onTouch = [this, name, takes](const TouchEvent& e) {
            log.push_back(name + " " + phaseName(e.phase));
            return takes;
        };
        // Taps are accepted even when takes is false, so an object can let touches pass through
        // and still win the tap.
        rect.onTap = [this, name](const TapEvent&) {
            log.push_back(name + " tap");
            return true;
        };
        return rect;
    }

    Group overlay;
    Group stage;
    double now = 0;
    // The groups are listed topmost first. Members are built in declaration order, so overlay and
    // stage must stay above this line, and they then also outlive the dispatcher.
    InputDispatcher input{{&overlay, &stage}, [this] { return now; }};
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(InputTest, TopmostTakerGetsTheTouchAndOverlayIsAboveStage)
{
    watched(stage, "back", {0, 0, 100, 100});
    watched(stage, "passer", {0, 0, 100, 100}, false);
    input.pointerDown({50, 50});
    input.pointerUp({50, 50});
    // The sibling added last is asked first. passer returns false, so the phase goes on to back,
    // and without a capture the lift repeats that walk. The tap starts again from the top and
    // stops at passer, whose tap listener returns true.
    EXPECT_EQ(log, (Log{"passer began", "back began", "passer ended", "back ended", "passer tap"}));

    log.clear();
    watched(overlay, "alert", {0, 0, 320, 480});
    input.pointerDown({50, 50});
    input.pointerUp({50, 50});
    EXPECT_EQ(log, (Log{"alert began", "alert ended", "alert tap"}));
}

TEST_F(InputTest, UncapturedTouchIsHitTestedEveryPhase)
{
    watched(stage, "left", {0, 0, 100, 100});
    watched(stage, "right", {200, 0, 100, 100});
    input.pointerDown({50, 50});
    input.pointerMove({250, 50});
    input.pointerUp({250, 50});
    // x = 250 lies outside left (0 to 100) and inside right (200 to 300). Returning true takes one
    // phase but does not capture the touch, so right hears a move without a beginning.
    EXPECT_EQ(log, (Log{"left began", "right moved", "right ended"}));
}

TEST_F(InputTest, CaptureSendsEveryLaterPhaseToTheHolderUntilReleased)
{
    Rect& left = watched(stage, "left", {0, 0, 100, 100});
    watched(stage, "right", {200, 0, 100, 100});
    left.onTouch = [&](const TouchEvent& e) {
        log.push_back(std::string("left ") + phaseName(e.phase));
        if (e.phase == TouchPhase::Began)
            input.setFocus(left);
        return true;
    };
    input.pointerDown({50, 50});
    EXPECT_EQ(input.focusOf(), &left);
    input.pointerMove({250, 50});
    // y = 400 is below both rectangles, which end at 100, so only the capture can bring this move
    // to left.
    input.pointerMove({250, 400});
    input.releaseFocus();
    input.pointerMove({250, 50});
    input.pointerUp({250, 50});
    EXPECT_EQ(log, (Log{"left began", "left moved", "left moved", "right moved", "right ended"}));
    EXPECT_FALSE(input.isTouching());
}

TEST_F(InputTest, HandOverCancelsTheOldHolderAndBeginsTheNewAtTheCurrentPoint)
{
    Rect& gallery = watched(stage, "gallery", {0, 0, 320, 200});
    Rect& scroller = watched(stage, "scroller", {0, 200, 320, 280});
    std::vector<TouchEvent> scrollerEvents;
    scroller.onTouch = [&](const TouchEvent& e) {
        log.push_back(std::string("scroller ") + phaseName(e.phase));
        scrollerEvents.push_back(e);
        return true;
    };
    // The touch starts at y = 100. The move to 130 differs by 30, more than 20, so the hand-over
    // happens inside this listener while the gallery holds the touch. The gallery then hears no
    // later move, so the condition is met just once.
    gallery.onTouch = [&](const TouchEvent& e) {
        log.push_back(std::string("gallery ") + phaseName(e.phase));
        if (e.phase == TouchPhase::Began)
            input.setFocus(gallery);
        // A mostly vertical drag belongs to the scroll view.
        if (e.phase == TouchPhase::Moved && std::abs(e.position.y - e.start.y) > 20)
            input.handOver(scroller);
        return true;
    };
    input.pointerDown({100, 100});
    input.pointerMove({102, 130});
    input.pointerMove({104, 160});
    input.pointerUp({104, 160});

    EXPECT_EQ(log,
              (Log{"gallery began", "gallery moved", "gallery cancelled", "scroller began", "scroller moved",
                   "scroller ended"}));
    ASSERT_EQ(scrollerEvents.size(), 3u);
    // The new holder's touch starts afresh: start is 130, the point of the hand-over, not 100.
    // That point is above the scroller's box (200 to 480), so delivery does not depend on hitting
    // it.
    EXPECT_FLOAT_EQ(scrollerEvents[0].position.y, 130);
    EXPECT_FLOAT_EQ(scrollerEvents[0].start.y, 130);
    EXPECT_EQ(scrollerEvents[0].target, &scroller);
    EXPECT_FLOAT_EQ(scrollerEvents[1].position.y, 160);
}

struct TapCase {
    const char* name;
    std::vector<Point> moves;
    Point end;
    bool taps;
};

TEST_F(InputTest, TapOnlyWhenTheTouchStaysWithinTheSlop)
{
    // Distance is measured from where the touch began, and the furthest point counts. Lifting at x
    // = 60 is 10 away and still taps; 61 is 11 away and does not. The trip to y = 90 is 40 away
    // and rules the tap out even though the finger comes back.
    const TapCase cases[] = {
        {"still", {}, {50, 50}, true},
        {"jitter", {{55, 53}, {47, 48}}, {52, 52}, true},
        {"at the slop", {}, {60, 50}, true},
        {"past the slop", {}, {61, 50}, false},
        {"dragged and came back", {{50, 90}}, {50, 50}, false},
    };
    watched(stage, "button", {0, 0, 100, 100});
    for (const auto& c : cases) {
        log.clear();
        input.pointerDown({50, 50});
        for (Point p : c.moves)
            input.pointerMove(p);
        input.pointerUp(c.end);
        // The tap is logged after the end of the touch, so the last entry decides; the empty check
        // keeps back() off an empty vector.
        bool tapped = !log.empty() && log.back() == "button tap";
        EXPECT_EQ(tapped, c.taps) << c.name;
    }
}

TEST_F(InputTest, TapGoesToTheTopmostObjectWhoseTapListenerTakesIt)
{
    Rect& row = watched(stage, "row", {0, 0, 320, 50});
    Rect& label = watched(stage, "label", {0, 0, 100, 50});
    Rect& hidden = watched(stage, "hidden", {0, 0, 320, 50});
    hidden.visible = false;
    // Only the tap is declined. label keeps the touch listener that watched gave it and takes both
    // phases, so row first hears of the finger through the tap.
    label.onTap = [&](const TapEvent&) {
        log.push_back("label declines");
        return false;
    };
    row.onTap = [&](const TapEvent& e) {
        log.push_back(e.target == &row ? "row tap" : "wrong target");
        return true;
    };
    input.pointerDown({20, 20});
    input.pointerUp({20, 20});
    EXPECT_EQ(log, (Log{"label began", "label ended", "label declines", "row tap"}));
}

TEST_F(InputTest, ListenerThatDestroysObjectsMidDispatchIsSafe)
{
    watched(stage, "below", {0, 0, 100, 100});
    Rect& middle = watched(stage, "middle", {0, 0, 100, 100}, false);
    Rect& top = watched(stage, "top", {0, 0, 100, 100}, false);
    // Three rectangles lie under the point when this phase is sent. middle is removed before its
    // turn and must be skipped, and the false returned by the removed top must still carry the
    // phase on to below.
    top.onTouch = [&](const TouchEvent& e) {
        log.push_back(std::string("top ") + phaseName(e.phase));
        if (e.phase == TouchPhase::Began) {
            stage.remove(middle);
            stage.remove(top);
        }
        return false;
    };
    input.pointerDown({50, 50});
    input.pointerUp({50, 50});
    EXPECT_EQ(log, (Log{"top began", "below began", "below ended", "below tap"}));
    EXPECT_EQ(stage.count(), 1u);
}

TEST_F(InputTest, DestroyedHolderSwallowsTheRestOfItsTouch)
{
    watched(stage, "below", {0, 0, 100, 100});
    Rect& button = watched(stage, "button", {0, 0, 100, 100});
    button.onTouch = [&](const TouchEvent& e) {
        log.push_back(std::string("button ") + phaseName(e.phase));
        input.setFocus(button);
        return true;
    };
    button.onTap = [&](const TapEvent&) {
        log.push_back("button tap");
        stage.remove(button);
        return true;
    };
    input.pointerDown({50, 50});
    stage.remove(button);
    // below lies under this point and would take the move, but the touch still belongs to the
    // destroyed holder, so it is dropped and not hit-tested again.
    input.pointerMove({52, 50});
    input.pointerUp({52, 50});
    EXPECT_EQ(input.focusOf(), nullptr);
    // Nothing below sees the end of a touch it never saw begin, though the tap still lands where the finger lifts.
    EXPECT_EQ(log, (Log{"button began", "below tap"}));
}

TEST_F(InputTest, CancelAllEndsEveryTouchAsCancelled)
{
    watched(stage, "left", {0, 0, 100, 100});
    watched(stage, "right", {200, 0, 100, 100});
    // Separate ids keep two touches down at once; their cancellations follow in the order in which
    // they went down.
    input.pointerDown({50, 50}, 1);
    input.pointerDown({250, 50}, 2);
    input.cancelAll();
    input.pointerUp({50, 50}, 1);
    EXPECT_EQ(log, (Log{"left began", "right began", "left cancelled", "right cancelled"}));
    EXPECT_FALSE(input.isTouching());
}

TEST_F(InputTest, KeysAndTextGoToTheKeyboardFocusOnly)
{
    Rect& field = stage.add<Rect>(100, 30);
    Rect& other = stage.add<Rect>(100, 30);
    std::string typed;
    std::vector<Key> keys;
    field.onTextInput = [&](const std::string& text) { typed += text; };
    field.onKey = [&](const KeyEvent& e) {
        keys.push_back(e.key);
        return true;
    };
    other.onTextInput = [&](const std::string& text) { typed += "[other:" + text + "]"; };

    input.textInput("lost");
    input.setKeyboardFocus(&field);
    input.textInput("Se");
    input.textInput("é");
    input.key({Key::Return});
    EXPECT_EQ(input.keyboardFocus(), &field);
    // Destroying the focused field clears the focus, so the text and key below have nowhere to go.
    stage.remove(field);
    EXPECT_EQ(input.keyboardFocus(), nullptr);
    input.textInput("gone");
    input.key({Key::Backspace});
    EXPECT_EQ(typed, "Seé");
    EXPECT_EQ(keys, std::vector<Key>{Key::Return});
}

} // namespace
} // namespace wk
