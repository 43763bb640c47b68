/*
 * Shows one state at a time by emptying the group and building the next state's objects from
 * scratch. No pointers to them are kept, so each show method has to start with clear(). Positions
 * are worked out back from the right end and around the middle given at construction.
 */
#include "screens/contact/SeedStatus.hpp"

#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/widgets/ActivityIndicator.hpp"

namespace wk {

namespace {

constexpr float kInset = 4;
constexpr float kSpinnerBacking = 20;
constexpr Color kExists = Color::rgb(0xD9363E);
constexpr Color kAvailable = Color::rgb(0x2F9444);

} // namespace

SeedStatus::SeedStatus(Engine& engine, float right, float middle)
    : m_engine(engine)
    , m_right(right)
    , m_middle(middle)
{
    hitTestable = false;
}

void SeedStatus::clearStatus() { clear(); }

void SeedStatus::showChecking()
{
    clear();
    // The spinner's spokes are white, so it turns on a dark chip inside the white field.
    float left = m_right - kInset - kSpinnerBacking;
    // With a right end of 300 and a middle of 50, the chip spans 276 to 296 across and 40 to 60
    // down.
    float top = m_middle - kSpinnerBacking / 2;
    auto& chip = add<Rect>(kSpinnerBacking, kSpinnerBacking, look::kCornerRadius, Color::rgb(0x1B2430));
    chip.setPosition(left, top);
    chip.hitTestable = false;
    // At 0.8 of the chip's 20 points the spinner is 16 wide, and the 0.1 offset leaves 2 points on
    // each side.
    auto& spinner = add<ActivityIndicator>(m_engine, kSpinnerBacking * 0.8f);
    spinner.setPosition(left + kSpinnerBacking * 0.1f, top + kSpinnerBacking * 0.1f);
}

void SeedStatus::showVerdict(seedscript::SeedExists verdict)
{
    clear();
    bool taken = verdict == seedscript::SeedExists::Taken;
    auto& label = add<Text>(m_engine.fonts(), taken ? "Exists" : "Available",
                            TextStyle{{kSystemFontBold, 11}, taken ? kExists : kAvailable});
    // Placed by its measured width, so both words end at the same inset although their lengths
    // differ.
    label.setPosition(m_right - kInset - label.width(), m_middle - label.height() / 2);
    label.hitTestable = false;
}

} // namespace wk
