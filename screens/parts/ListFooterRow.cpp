#include "screens/parts/ListFooterRow.hpp"

#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/widgets/ActivityIndicator.hpp"

namespace wk {

namespace {

constexpr float kSpinnerGap = 8;
constexpr float kSideMargin = 10;

} // namespace

ListFooterRow::ListFooterRow(Engine& engine, std::string text, float width, Busy busy)
    : ListRow(engine, Size{width, kHeight})
{
    auto& label = add<Text>(engine.fonts(), std::move(text), TextStyle{{kSystemFontBold, 14}, look::kText});
    float spinnerRoom = busy == Busy::Yes ? kSpinnerSize + kSpinnerGap : 0;
    // A long note is drawn smaller rather than cut at the row's edges.
    float room = width - 2 * kSideMargin - spinnerRoom;
    if (label.width() > room)
        label.xScale = label.yScale = room / label.width();
    // The spinner and the text are centred together.
    float left = (width - label.width() * label.xScale - spinnerRoom) / 2;
    label.setPosition(left + spinnerRoom, (kHeight - label.height() * label.yScale) / 2);
    if (busy == Busy::Yes)
        add<ActivityIndicator>(engine, kSpinnerSize).setPosition(left, (kHeight - kSpinnerSize) / 2);
}

} // namespace wk
