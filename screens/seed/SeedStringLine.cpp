#include "screens/seed/SeedStringLine.hpp"

#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"

namespace wk {

namespace {

constexpr float kFontSize = 15;
constexpr float kLabelGap = 5;

} // namespace

SeedStringLine::SeedStringLine(Engine& engine, const std::string& seed, float width)
{
    auto& label = add<Text>(engine.fonts(), "Seed:", TextStyle{{kSystemFont, kFontSize}, look::kText});
    label.hitTestable = false;
    float seedLeft = label.width() + kLabelGap;
    auto& value =
        add<Text>(engine.fonts(), seed, TextStyle{{kSystemFontBold, kFontSize}, look::kText, width - seedLeft});
    value.setPosition(seedLeft, 0);
    value.hitTestable = false;
    // The whole line takes the tap, so a short seed string is as easy to hit as a long one.
    auto& target = add<Rect>(width, value.height(), Color{0, 0, 0, 0});
    target.onTap = [this](const TapEvent&) {
        if (auto copy = onCopy)
            copy();
        return true;
    };
}

} // namespace wk
