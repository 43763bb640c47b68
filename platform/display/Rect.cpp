#include "platform/display/Rect.hpp"

#include "platform/display/Painter.hpp"

namespace wk {
namespace {
Color faded(Color c, float alpha) { return {c.r, c.g, c.b, static_cast<std::uint8_t>(c.a * alpha)}; }
} // namespace

void Rect::draw(Painter& painter, const DrawState& state) const
{
    DrawState own = childState(state);
    Box box = own.transform.apply(Box{0, 0, width, height});
    if (gradient)
        painter.fillGradient(box, faded(gradient->top, own.alpha), faded(gradient->bottom, own.alpha));
    else if (fill.a > 0)
        painter.fillRect(box, faded(fill, own.alpha));
    if (strokeColor)
        painter.strokeRect(box, faded(*strokeColor, own.alpha), strokeWidth * std::abs(own.transform.scaleX));
}

} // namespace wk
