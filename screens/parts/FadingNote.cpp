/*
 * Builds a panel sized to its text, then starts a single delayed fade whose completion removes the
 * note.
 */
#include "screens/parts/FadingNote.hpp"

#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"

namespace wk {

namespace {

constexpr float kPaddingX = 12;
constexpr float kPaddingY = 5;

} // namespace

FadingNote::FadingNote(Engine& engine, std::string text, Point centre)
{
    hitTestable = false;
    // Serves for measuring only: the panel needs the text's size, yet is added first so that the
    // shown text lies on top. A text 60 wide gives a panel 84 wide.
    Text label(engine.fonts(), text, TextStyle{{kSystemFontBold, 14}, look::kText});
    float width = label.width() + 2 * kPaddingX;
    float height = label.height() + 2 * kPaddingY;
    auto& panel = add<Rect>(width, height, 6, Color::rgb(0x1B2430, 235));
    panel.strokeColor = Color::rgb(0x3A4759);
    panel.hitTestable = false;
    auto& shown = add<Text>(engine.fonts(), std::move(text), label.style());
    shown.setPosition(kPaddingX, kPaddingY);
    shown.hitTestable = false;
    setPosition(centre.x - width / 2, centre.y - height / 2);
    TransitionSpec fade;
    fade.alpha = 0.0f;
    fade.durationMs = kFadeMs;
    fade.delayMs = kShowMs;
    fade.onComplete = [this, &engine] {
        // Taken from the parent now but destroyed later, as this callback belongs to the note's
        // own animation.
        if (Group* holder = parent())
            engine.destroyLater(holder->take(*this));
    };
    engine.animator().start(*this, fade);
}

} // namespace wk
