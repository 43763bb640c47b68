/*
 * Exercises editable fields through the same routes a user has: tapping keys on the on-screen
 * keyboard, physical key events and text input. All of these act on the field that holds the
 * focus, and the edits come out as events that Recorder turns into strings. Hints, line breaks and
 * the removal of a field along with its page are covered as well.
 */
#include "platform/native/TextField.hpp"
#include "platform/native/KeyboardPanel.hpp"
#include "platform/native/OverlayItem.hpp"
#include "platform/native/TextBox.hpp"

#include "tests/widgets/TestScreen.hpp"

#include <gtest/gtest.h>

namespace wk {
namespace {

struct Recorder {
    std::vector<std::string> events;
    void operator()(const EditEvent& e)
    {
        // Indexed by the numeric value of the phase, so the order here has to match the order of
        // the enumerators.
        const char* names[] = {"began", "editing", "submitted", "ended"};
        events.push_back(std::string(names[static_cast<int>(e.phase)]) + ":" + e.text);
    }
};

TEST(TextField, KeysAndPhysicalTypingEditAndReturnSubmits)
{
    testing::TestScreen screen;
    auto& field = screen.engine().stage().add<TextField>(
        screen.engine(), EditableOptions{.frame = {10, 100, 300, 30}, .text = "Enter seed id"});
    Recorder recorder;
    // std::ref makes the field call this very recorder; a copy would collect the events out of the
    // test's reach.
    field.onEdit = std::ref(recorder);
    EXPECT_EQ(field.text(), "Enter seed id");
    EXPECT_TRUE(field.isHint());

    screen.tap({100, 115});
    ASSERT_TRUE(field.hasFocus());
    // The hint vanishes on focus, so typing starts from an empty field.
    EXPECT_EQ(field.text(), "");
    screen.engine().advance(KeyboardPanel::kSlideMs + 20);
    auto& keyboard = KeyboardPanel::of(screen.engine());
    EXPECT_TRUE(keyboard.isShown());
    EXPECT_FLOAT_EQ(keyboard.y, 480 - KeyboardPanel::kHeight);

    ASSERT_TRUE(screen.tapText("a"));
    ASSERT_TRUE(screen.tapText("b"));
    screen.engine().input().textInput("C\xC3\xA9");
    // The key labelled with the erase symbol removes a whole character: both bytes of the accented
    // letter go, and "abC" remains.
    ASSERT_TRUE(screen.tapText("\xE2\x8C\xAB"));
    EXPECT_EQ(field.text(), "abC");
    screen.engine().input().key(KeyEvent{Key::Backspace});
    screen.engine().input().textInput(" d");
    ASSERT_TRUE(screen.tapText("return"));
    // A textInput call gives one event even for several characters, and return reports the text
    // without adding a line break.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"began:", "editing:a", "editing:ab", "editing:abC\xC3\xA9", "editing:abC",
                                        "editing:ab", "editing:ab d", "submitted:ab d"}));

    field.dropFocus();
    EXPECT_EQ(recorder.events.back(), "ended:ab d");
    screen.engine().advance(KeyboardPanel::kSlideMs + 20);
    EXPECT_FALSE(keyboard.isShown());
    EXPECT_FALSE(keyboard.visible);
    // Without focus, input no longer reaches the field.
    screen.engine().input().textInput("x");
    EXPECT_EQ(field.text(), "ab d");
}

TEST(TextField, TextSetBeforeFocusIsKeptAndHintIsClearedOnlyOnce)
{
    testing::TestScreen screen;
    auto& reply = screen.engine().stage().add<TextField>(
        screen.engine(), EditableOptions{.frame = {0, 0, 300, 30}, .text = "Type in your message here"});
    reply.setText("@steve, ");
    reply.takeFocus();
    EXPECT_EQ(reply.text(), "@steve, ");

    auto& name = screen.engine().stage().add<TextField>(
        screen.engine(), EditableOptions{.frame = {0, 40, 300, 30}, .text = "Enter your name"});
    name.takeFocus();
    EXPECT_FALSE(reply.hasFocus());
    screen.engine().input().textInput("Bo");
    // Moving the focus away and back must not clear what was typed, although the first focus
    // cleared the hint.
    reply.takeFocus();
    name.takeFocus();
    EXPECT_EQ(name.text(), "Bo");
}

TEST(TextBox, ShiftReturnBreaksALineAndReturnSubmits)
{
    testing::TestScreen screen;
    // InitialText::Value makes the starting text real content, so focus keeps it where a hint
    // would be cleared.
    auto& box = screen.engine().stage().add<TextBox>(
        screen.engine(),
        EditableOptions{.frame = {10, 200, 300, 80}, .text = "Tell us", .initial = InitialText::Value});
    Recorder recorder;
    box.onEdit = std::ref(recorder);
    box.takeFocus();
    EXPECT_EQ(box.text(), "Tell us");
    screen.engine().input().key(KeyEvent{Key::Return, true});
    screen.engine().input().textInput("more");
    screen.engine().input().key(KeyEvent{Key::Return});
    EXPECT_EQ(box.text(), "Tell us\nmore");
    EXPECT_EQ(recorder.events.back(), "submitted:Tell us\nmore");
}

TEST(TextField, OverlayFieldGoesWithItsScreen)
{
    testing::TestScreen screen;
    auto& page = screen.engine().stage().add<Group>();
    auto& field =
        addToOverlay<TextField>(screen.engine(), page, screen.engine(), EditableOptions{.frame = {0, 0, 300, 30}});
    field.takeFocus();
    std::size_t before = screen.engine().overlay().count();
    screen.engine().stage().remove(page);
    // The overlay loses one item, the field, and the focus must not go on pointing at it.
    EXPECT_EQ(screen.engine().overlay().count(), before - 1);
    EXPECT_EQ(screen.engine().input().keyboardFocus(), nullptr);
}

} // namespace
} // namespace wk
