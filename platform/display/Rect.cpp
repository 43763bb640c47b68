/*
 * Draws a rectangle with square or rounded corners. draw() sends square shapes straight to the
 * painter and leaves a positive cornerRadius to drawRounded(), which has fillRounded() build the
 * shape from thin rows, since the painter has no rounded fill. Rounded shapes are worked out in
 * local points and mapped by the transform from childState() just before painting. The alpha from
 * childState() reaches the painter inside the colours, through faded().
 */
#include "platform/display/Rect.hpp"

#include "platform/display/DrawnState.hpp"
#include "platform/display/Painter.hpp"

#include <algorithm>
#include <cmath>

namespace wk {
namespace {

Color faded(Color c, float alpha) { return {c.r, c.g, c.b, static_cast<std::uint8_t>(c.a * alpha)}; }

// Corners are drawn as thin rows; half a point is one pixel on a 2x screen.
constexpr float kRowStep = 0.5f;

Color mix(Color a, Color b, float t)
{
    // Clamping t keeps the result between the two colours, and the subtraction is done in int, so
    // a channel can fall as well as rise: from 200 to 100 at t 0.25 gives 175.
    auto lerp = [t](std::uint8_t from, std::uint8_t to) {
        return static_cast<std::uint8_t>(std::lround(from + (to - from) * std::clamp(t, 0.0f, 1.0f)));
    };
    return {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a)};
}

// Fills `box` (local points) with rounded corners; colours run from `top` to `bottom` over `span`.
void fillRounded(Painter& painter, const Transform& transform, Box box, float r, Color top, Color bottom, Box span)
{
    // A radius over half the shorter side would make the corners overlap, and the inside of a
    // stroked shape can ask for a negative one, which becomes 0.
    r = std::clamp(r, 0.0f, std::min(box.width, box.height) / 2);
    auto colourAt = [&](float y) { return mix(top, bottom, span.height > 0 ? (y - span.y) / span.height : 0); };
    auto row = [&](float y0, float inset) {
        Box line{box.x + inset, y0, box.width - 2 * inset, std::min(kRowStep, box.bottom() - y0)};
        painter.fillRect(transform.apply(line), colourAt(y0 + kRowStep / 2));
    };
    int cornerRows = static_cast<int>(std::ceil(r / kRowStep));
    for (int i = 0; i < cornerRows; ++i) {
        float offset = static_cast<float>(i) * kRowStep;
        // Measured at the middle of the row: with r 2 the first row is 1.75 from the arc's centre,
        // so it is inset by 2 - sqrt(4 - 3.0625), about 1.03.
        float fromCentre = r - (offset + kRowStep / 2);
        float inset = r - std::sqrt(std::max(0.0f, r * r - fromCentre * fromCentre));
        row(box.y + offset, inset);
        row(box.bottom() - offset - kRowStep, inset);
    }
    float cornerHeight = static_cast<float>(cornerRows) * kRowStep;
    Box middle{box.x, box.y + cornerHeight, box.width, box.height - 2 * cornerHeight};
    if (middle.isEmpty())
        return;
    Color middleTop = colourAt(middle.y);
    Color middleBottom = colourAt(middle.bottom());
    if (middleTop == middleBottom)
        painter.fillRect(transform.apply(middle), middleTop);
    else
        painter.fillGradient(transform.apply(middle), middleTop, middleBottom);
}

} // namespace

void Rect::draw(Painter& painter, const DrawState& state) const
{
    if (cornerRadius > 0) {
        drawRounded(painter, state);
        return;
    }
    DrawState own = childState(state);
    Box box = own.transform.apply(Box{0, 0, width, height});
    if (gradient)
        painter.fillGradient(box, faded(gradient->top, own.alpha), faded(gradient->bottom, own.alpha));
    else if (fill.a > 0)
        painter.fillRect(box, faded(fill, own.alpha));
    // The box is already transformed, so the width has to be scaled on its own; abs keeps it
    // positive when scaleX mirrors.
    if (strokeColor)
        painter.strokeRect(box, faded(*strokeColor, own.alpha), strokeWidth * std::abs(own.transform.scaleX));
}

void Rect::drawRounded(Painter& painter, const DrawState& state) const
{
    DrawState own = childState(state);
    Box box{0, 0, width, height};
    Color top = faded(gradient ? gradient->top : fill, own.alpha);
    Color bottom = faded(gradient ? gradient->bottom : fill, own.alpha);
    if (strokeColor && strokeWidth > 0) {
        // The edge is the outer shape showing round a smaller inner one.
        Color edge = faded(*strokeColor, own.alpha);
        fillRounded(painter, own.transform, box, cornerRadius, edge, edge, box);
        // A stroke of 4 on a radius of 3 asks for an inner radius of -1, which ends as square
        // corners. The gradient still spans the outer box, so a thicker stroke does not shift its
        // colours.
        Box inner{strokeWidth, strokeWidth, width - 2 * strokeWidth, height - 2 * strokeWidth};
        if (!inner.isEmpty())
            fillRounded(painter, own.transform, inner, cornerRadius - strokeWidth, top, bottom, box);
        return;
    }
    if (top.a > 0 || bottom.a > 0)
        fillRounded(painter, own.transform, box, cornerRadius, top, bottom, box);
}

void Rect::addOwnDrawnState(DrawnState& state) const
{
    for (float value : {width, height, cornerRadius, strokeWidth})
        state.add(value);
    state.add(fill);
    state.add(gradient.has_value());
    if (gradient) {
        state.add(gradient->top);
        state.add(gradient->bottom);
    }
    state.add(strokeColor);
}

} // namespace wk
